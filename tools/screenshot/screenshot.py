#!/usr/bin/env python3
"""Takes the README's picture of a game in progress from the real program: starts the built
Zelvano on a private Xvfb display, loads a game through File > Load (givens in black, answers in
gray, pencil notes, and one wrong answer), asks Tools > Check, which turns the repeated digits
red, and saves the window as a PNG.

Usage: tools/screenshot/screenshot.py <path to Zelvano> <PNG to write>
       e.g. tools/screenshot/screenshot.py build/src/app/Zelvano docs/screenshot.png

Needs what the end-to-end tests need (Xvfb, xdotool, ImageMagick; scripts/setup installs them),
and uses their session (tests/e2e/e2e_play.py).
"""

import os
import shutil
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests",
                                "e2e"))
# Found through the path set above, hence after it.
from e2e_play import (FILE_LOAD, TOOLS, TOOLS_CHECK, Failure, Session, run,  # noqa: E402
                      step, wait_for)

# A solved grid of the game's bank, row by row.
SOLUTION = ("761934825" "354628197" "928157634"
            "219546378" "483279516" "576381942"
            "195762483" "832495761" "647813259")
# What each cell holds: G a given, A the player's answer, N pencil notes, W a wrong answer, and
# "." a digit still hidden, as in a game the player is in the middle of.
PLAN = ("G.AG.GA.G"
        ".GWA.N.G."
        "G.G.AG.NG"
        ".AG.G.GA."
        "GN.AGA.NG"
        ".G.G.G.A."
        "GA.GA.G.G"
        ".G.N.GAG."
        "G.GA.G..G")
# The wrong answer: a 9 where its row, column and box already show one, so that Check turns all
# four red.
WRONG = 9
NOTES = {14: (1, 2, 8), 25: (3, 7), 37: (2, 8), 43: (1, 3), 66: (4, 6, 9)}
GIVEN, ANSWER = 0x10, 0x40


def game_bytes():
    board = bytearray()
    notes = bytearray(4 * 81)
    for index, (kind, digit) in enumerate(zip(PLAN, SOLUTION)):
        digit = int(digit)
        if kind == "G":
            board.append(GIVEN | digit)
        elif kind == "A":
            board.append(ANSWER | digit)
        elif kind == "W":
            board.append(ANSWER | WRONG)
        else:
            board.append(digit)
    for index, digits in NOTES.items():
        notes[4 * index:4 * index + len(digits)] = bytes(digits)
    return bytes(board + notes)


def take(s, output):
    s.start_x()
    s.start_program()
    game = os.path.join(s.tmp, "in-progress.SDO")
    with open(game, "wb") as f:
        f.write(game_bytes())
    s.file_dialog("File > Load", FILE_LOAD, game)
    shown = sum(1 for kind in PLAN if kind in "GAW")
    wait_for(f"the loaded game's {shown} digits",
             lambda: len(s.shown_digits(s.screenshot())) == shown)
    s.menu("Tools > Check", TOOLS_CHECK, title=TOOLS)
    s.settle()
    s.check_alive()
    path = s.save_png(s.main, os.path.basename(output))
    if os.path.abspath(path) != os.path.abspath(output):
        shutil.copyfile(path, output)
    step(f"wrote {output}")


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    program, output = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    session = Session(program, os.path.dirname(output))
    if len(game_bytes()) != 405:
        raise Failure("the game is not 405 bytes")
    return run(session, lambda s: take(s, output))


if __name__ == "__main__":
    sys.exit(main())
