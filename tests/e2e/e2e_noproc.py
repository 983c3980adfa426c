#!/usr/bin/env python3
"""Plays Zelvano where /proc is missing, as in some containers and sandboxes: the built program
runs in a mount namespace of its own, with an empty, read-only file system over /proc, on a
private Xvfb display. Through the real File menu and file dialogs, with real X input, it loads a
game, saves it over another one, loads that back, saves it as a new file and loads that back.

Usage: e2e_noproc.py <path to Zelvano> <folder for screenshots>

Exit status: 0 passed, 1 failed, 77 skipped (not root, so no mount namespace can be made, or no
X server could be started here).
"""

import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
# Found through the path set above, hence after it.
from e2e_play import (FILE_LOAD, FILE_NEW, FILE_SAVE, WAIT, Failure, Session,  # noqa: E402
                      Skip, run_from_command_line, step, wait_for)

# The game on disk: givens in every fourth cell, an answer in cell 1, hidden digits elsewhere,
# and two notes in cell 2.
GIVEN_CELLS = set(range(0, 81, 4))
ANSWERED = 1
NOTED = 2
SHOWN = GIVEN_CELLS | {ANSWERED}


def game_bytes():
    board = [0x10 | (i % 9 + 1) if i in GIVEN_CELLS else 5 for i in range(81)]
    board[ANSWERED] = 0x40 | 7
    notes = [0] * 324
    notes[4 * NOTED:4 * NOTED + 2] = [5, 3]
    return bytes(board + notes)


EMPTY_GAME = bytes(405)
# How long a window that opened instead of the expected outcome may stay before it counts as a
# message box.
BOX_STAYS_S = 1.5

# Both lay an empty, read-only file system over /proc in the program's own mount namespace.
HIDE_PROC = "mount -t tmpfs -o ro,size=4k none /proc && exec \"$@\""


class NoProcSession(Session):
    """The program started through unshare, in a mount namespace where /proc is empty."""

    def __init__(self, program, outdir):
        super().__init__(shutil.which("unshare") or "unshare", outdir,
                         args=["--mount", "--propagation", "private", "sh", "-c", HIDE_PROC,
                               "sh", program])

    def proc_as_the_program_sees_it(self):
        return os.listdir(f"/proc/{self.app.pid}/root/proc")


def run_file_dialog(s, name, downs, path):
    """Like Session.file_dialog, but where the save dialog asks before it replaces a file, the
    answer is Yes."""
    s.menu(name, downs)
    dialog = wait_for("the file dialog to appear", lambda: s.others())[0]
    title = s.window_name(dialog)
    step(f"file dialog \"{title}\" is open; typing {path}")
    wait_for("the file dialog to take the keyboard focus",
             lambda: s.run("xdotool", "getwindowfocus", check=False).strip()
             == str(dialog).encode())
    s.xdo("type", "--delay", "20", path)
    for _ in range(4):
        s.xdo("key", "Return")

        def answered():
            windows = s.others()
            if dialog not in windows:
                return "closed"
            asked = [w for w in windows if w != dialog and s.window_name(w) == title]
            return asked and asked[0]
        try:
            found = wait_for("the file dialog to close", answered, timeout=5)
        except Failure:
            step("the dialog is still open; pressing Return again")
            continue
        if found == "closed":
            return
        step("the dialog asks before it replaces the file; answering Yes")
        s.xdo("key", "alt+y")
        wait_for("the file dialog to close", lambda: dialog not in s.visible_windows())
        return
    raise Failure("the file dialog never closed")


def file_command(s, name, downs, path, outcome, what):
    """Runs File > Load or Save as... on path and waits for outcome(); a message box that opens
    instead fails the test at once."""
    run_file_dialog(s, name, downs, path)
    seen = {}

    def done():
        if outcome():
            return True
        now = time.monotonic()
        for window in s.others():
            # A box stays; the dialog's completion list may linger for a moment.
            if now - seen.setdefault(window, now) > BOX_STAYS_S:
                s.save_png(0, "e2e-noproc-box.png")
                raise Failure(f"a window \"{s.window_name(window)}\" opened after {name} on "
                              f"{path} instead ({what})")
        return False
    wait_for(what, done)
    step(what)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def scenario(s):
    if os.geteuid() != 0:
        raise Skip("needs root to make a mount namespace without /proc")
    for tool in ("unshare", "mount"):
        if shutil.which(tool) is None:
            raise Skip(f"{tool} is not installed (util-linux and mount are part of Debian)")
    # Root in a container may still be refused a namespace or a mount.
    tried = subprocess.run(["unshare", "--mount", "--propagation", "private", "sh", "-c",
                            HIDE_PROC, "sh", "test", "!", "-e", "/proc/self"],
                           capture_output=True, timeout=WAIT)
    if tried.returncode != 0:
        raise Skip("no mount namespace without /proc can be made here: "
                   f"{tried.stderr.decode(errors='replace').strip() or 'it holds /proc still'}")
    s.start_x()
    games = os.path.join(s.tmp, "games")
    os.makedirs(games)
    kept, other, fresh = (os.path.join(games, name) for name in ("kept.SDO", "other.SDO",
                                                                 "fresh.SDO"))
    game = game_bytes()
    with open(kept, "wb") as f:
        f.write(game)
    with open(other, "wb") as f:
        f.write(EMPTY_GAME)

    s.start_program()
    seen = s.proc_as_the_program_sees_it()
    if seen:
        raise Failure(f"the program sees {sorted(seen)[:5]} in /proc, expected nothing")
    step("the program runs without /proc")

    def shows_the_game():
        image = s.screenshot()
        return s.shown_digits(image) == SHOWN and s.noted_cells(image) == {NOTED}

    def new_game():
        s.menu("File > New", FILE_NEW)
        wait_for("45 givens to be shown", lambda: len(s.shown_digits(s.screenshot())) == 45)

    file_command(s, "File > Load", FILE_LOAD, kept, shows_the_game, "the kept game is shown")
    file_command(s, "File > Save as...", FILE_SAVE, other, lambda: read(other) == game,
                 "the game is saved over the other game")
    new_game()
    file_command(s, "File > Load", FILE_LOAD, other, shows_the_game,
                 "the game saved over the other is loaded back")
    file_command(s, "File > Save as...", FILE_SAVE, fresh,
                 lambda: os.path.exists(fresh) and read(fresh) == game,
                 "the game is saved as a new file")
    new_game()
    file_command(s, "File > Load", FILE_LOAD, fresh, shows_the_game,
                 "the new file is loaded back")
    if read(kept) != game:
        raise Failure("the loaded game's file changed")
    left = sorted(os.listdir(games))
    if left != ["fresh.SDO", "kept.SDO", "other.SDO"]:
        raise Failure(f"the folder of games holds {left}")
    s.check_alive()
    step(f"the folder of games holds {left} and nothing else")


def main():
    return run_from_command_line(NoProcSession, scenario, __doc__)


if __name__ == "__main__":
    sys.exit(main())
