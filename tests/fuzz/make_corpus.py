#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets into corpus/gamefile and corpus/userhints.

Run it from anywhere; it rewrites the files it owns and leaves others alone. The seeds are
small on purpose: each one shows the fuzzer a corner of the format it would be slow to find.
"""
from pathlib import Path

HERE = Path(__file__).resolve().parent
CELLS, SLOTS = 81, 4
GIVEN, ANSWER = 0x10, 0x40


def solution(r, c):
    """A valid solved grid: each row shifts the last by three, each band by one more."""
    return (r * 3 + r // 3 + c) % 9 + 1


def game(board, notes=None):
    notes = notes or [[0] * SLOTS for _ in range(CELLS)]
    assert len(board) == CELLS and len(notes) == CELLS
    return bytes(board) + bytes(b for cell in notes for b in cell)


def plain_puzzle():
    """A game as a new puzzle leaves it: givens, hidden digits, a few answers and notes."""
    board, notes = [], [[0] * SLOTS for _ in range(CELLS)]
    for i in range(CELLS):
        digit = solution(i // 9, i % 9)
        if i % 3 == 1:
            board.append(GIVEN | digit)
        elif i % 7 == 0 and i:
            board.append(ANSWER | digit)
        else:
            board.append(digit)  # hidden
    notes[2] = [3, 7, 0, 0]
    notes[5] = [0, 0, 5, 0]
    notes[8] = [9, 1, 4, 2]
    return game(board, notes)


def odd_bits():
    """Bits the program never sets itself, alone and together, and every low nibble."""
    odd = [0x85, 0x25, 0x50, 0x5A, 0xFF, 0x80, 0x20, 0x10, 0x40, 0xD0, 0x2F, 0x8F, 0x1F, 0x4E]
    board = [odd[i % len(odd)] if i < 2 * len(odd) else (i * 37) & 0xFF for i in range(CELLS)]
    return game(board)


def duplicate_notes():
    notes = [[(i % 9) + 1] * (1 + i % 4) + [0] * (3 - i % 4) for i in range(CELLS)]
    notes[0] = [4, 4, 4, 4]
    notes[1] = [0, 6, 0, 6]
    board = [GIVEN | solution(i // 9, i % 9) if i % 2 else 0 for i in range(CELLS)]
    return game(board, notes)


def big_notes():
    """Note bytes above 9 sort as text, so "12" comes before "3"."""
    values = [10, 12, 3, 255, 99, 100, 15, 0, 9, 1, 0x80, 0x7F]
    notes = [[values[(i + s) % len(values)] for s in range(SLOTS)] for i in range(CELLS)]
    notes[0] = [12, 3, 0, 0]
    notes[1] = [255, 255, 10, 1]
    board = [ANSWER | solution(i // 9, i % 9) for i in range(CELLS)]
    return game(board, notes)


def main():
    full = plain_puzzle()
    gamefiles = {
        "new_puzzle.sdo": full,
        "odd_bits.sdo": odd_bits(),
        "duplicate_notes.sdo": duplicate_notes(),
        "notes_above_9.sdo": big_notes(),
        "all_zero.sdo": bytes(405),
        "all_ff.sdo": bytes([0xFF]) * 405,
        "short_100.sdo": full[:100],
        "short_404.sdo": full[:404],
        "empty.sdo": b"",
        "long_500.sdo": full + bytes((i * 7) & 0xFF for i in range(95)),
    }
    texts = {
        "plain_45": "45",
        "spaces_minus_5": "  -5",
        "plus_25": "+25",
        "letters_abc": "abc",
        "trailing_space_30": "30 ",
        "decimal_point": "4.5",
        "empty": "",
        "above_int32_max": "2147483648",
        "int32_max": "2147483647",
        "int32_min": "-2147483648",
        "below_int32_min": "-2147483649",
        "hex_0x1F": "0x1F",
        "dollar_hex": "$1F",
        "leading_zeros": "0000000000000000000045",
        "minus_zero": "-0",
        "sign_only": "-",
        "space_after_sign": "- 5",
        "tab_before": "\t30",
        "twenty_digits": "99999999999999999999",
        "nul_inside": "4\x005",
    }
    for folder, files in (("gamefile", gamefiles),
                          ("userhints", {k: v.encode("latin-1") for k, v in texts.items()})):
        out = HERE / "corpus" / folder
        out.mkdir(parents=True, exist_ok=True)
        for name, data in files.items():
            (out / name).write_bytes(data)
        print(f"{out.relative_to(HERE)}: {len(files)} files")


if __name__ == "__main__":
    main()
