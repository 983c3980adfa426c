#!/usr/bin/env python3
"""Plays a short game of the built Zelvano with the Orca screen reader, by Orca's own commands,
and listens to what Orca says: its speech as its debug log records it, line by line.

Orca runs on a private Xvfb under openbox, in a session bus of its own, and speaks through
speech-dispatcher into libao's null output (a machine without sound would hang the default one).
The game reaches the menu bar with Alt and F10, loads a game through File > Load and the file
dialog, is reviewed row by row (Orca's flat review), gets a note and an answer through Orca's
right and left clicks, and is checked twice: once with a repeated digit, once finished.

Usage: e2e_orca.py <path to Zelvano> <folder for screenshots>

Exit status: 0 passed, 1 failed, 77 skipped (no X server here, or Orca cannot start at all).
"""

import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
# Found through the path set above, hence after it.
from e2e_desktop import DesktopSession  # noqa: E402
from e2e_play import Failure, Skip, WAIT, run, step, wait_for  # noqa: E402

IN_BUS = "--in-private-bus"
SYSTEM_PYTHON = "/usr/bin/python3"  # Orca's own interpreter, with its modules
# A solved grid with its first cell empty: the row reads "empty 6 1 9 3 4 8 2 5" and 7 solves it.
SOLVED = "761934825354628197928157634219546378483279516576381942195762483832495761647813259"
FIRST_ROW = "empty 6 1 9 3 4 8 2 5"
GIVEN = 0x10
# A wrong answer in the first cell: 6 repeats the 6 beside it (same row and box) and the 6 at the
# foot of its column.
WRONG, RIGHT, NOTE = 6, 7, 4
# Orca writes its debug log through a buffer; this has it written line by line, so that the test
# hears each utterance as it is made.
LINE_BY_LINE = """
import builtins, runpy, sys
log = sys.argv[1]
plain_open = builtins.open
def line_by_line(file, mode="r", *args, **kwargs):
    if file == log and "w" in mode:
        return plain_open(file, mode, 1, *args[1:], **kwargs)
    return plain_open(file, mode, *args, **kwargs)
builtins.open = line_by_line
sys.argv = ["orca", "--debug-file=" + log]
runpy.run_path("/usr/bin/orca", run_name="__main__")
"""
SPOKEN = re.compile(r"SPEECH OUTPUT: '(.*?)'(?:\{| ?\[|\]|$)")


class OrcaSession(DesktopSession):
    orca = None

    def start_x(self):
        super().start_x()
        # The session's bus is the private one this test runs in.
        self.env["DBUS_SESSION_BUS_ADDRESS"] = os.environ["DBUS_SESSION_BUS_ADDRESS"]

    def processes(self):
        return self.app, self.orca, self.window_manager, self.xvfb

    def start_orca(self):
        for tool in ("orca", "speech-dispatcher", "dbus-update-activation-environment"):
            if shutil.which(tool) is None:
                raise Failure(f"{tool} is not installed (scripts/setup installs it)")
        config = self.env["XDG_CONFIG_HOME"]
        os.makedirs(os.path.join(config, "speech-dispatcher"))
        with open(os.path.join(config, "speech-dispatcher", "speechd.conf"), "w") as f:
            f.write('AudioOutputMethod "libao"\n'
                    'AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"\n'
                    'DefaultModule espeak-ng\n')
        with open(os.path.join(self.env["HOME"], ".libao"), "w") as f:
            f.write("default_driver=null\n")
        # What the bus starts (the accessibility registry, which makes Orca's clicks, and
        # speech-dispatcher) must find the display and this session's folders.
        self.run("dbus-update-activation-environment", "DISPLAY", "HOME", "XDG_RUNTIME_DIR",
                 "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME")
        self.log = os.path.join(self.tmp, "orca.log")
        self.read_so_far = 0
        self.said = []
        # Orca says on its output why it will not start (one Orca to a user: another one
        # running, the player's own or another test's, keeps this one from starting).
        with open(os.path.join(self.tmp, "orca.err"), "wb") as out:
            self.orca = subprocess.Popen([SYSTEM_PYTHON, "-c", LINE_BY_LINE, self.log],
                                         env=self.env, cwd=self.tmp, stdout=out,
                                         stderr=subprocess.STDOUT)

        def on():
            if self.orca.poll() is not None:
                with open(os.path.join(self.tmp, "orca.err"), errors="replace") as err:
                    raise Skip(f"Orca could not start here: {err.read().strip()[-800:]}")
            return self.heard("Screen reader on")
        wait_for("Orca to say it is on", on, timeout=3 * WAIT)
        step("Orca is on")

    def file_name(self):
        """What the file dialog's name field holds, as assistive technology reads it."""
        import pyatspi  # noqa: E402 (only once the accessibility bus is up)
        desktop = pyatspi.Registry.getDesktop(0)
        for app in (desktop.getChildAtIndex(i) for i in range(desktop.childCount)):
            if app is None or app.name != "Zelvano":
                continue
            field = pyatspi.findDescendant(
                app, lambda n: n.getRoleName() == "text" and n.name == "File name:")
            if field is not None:
                text = field.queryText()
                return text.getText(0, text.characterCount)
        return None

    def utterances(self):
        """What Orca has said since the last call."""
        if not os.path.exists(self.log):
            return []
        with open(self.log, errors="replace") as f:
            lines = f.read().split("\n")
        # The last piece may be a line still being written.
        fresh, self.read_so_far = lines[self.read_so_far:-1], len(lines) - 1
        return [m.group(1).strip() for m in map(SPOKEN.search, fresh) if m]

    def heard(self, pattern):
        self.said.extend(self.utterances())
        return next((s for s in self.said if re.search(pattern, s)), None)

    def press(self, keys, expect, timeout=WAIT):
        """Presses the keys as a player would and waits until Orca says something that matches
        `expect`; returns what it said."""
        self.utterances()
        self.said = []
        self.check_alive()
        self.xdo("key", "--delay", "120", *keys.split())
        try:
            said = wait_for(f"Orca to say /{expect}/ after {keys}", lambda: self.heard(expect),
                            timeout=timeout)
        except Failure as failure:
            shutil.copy(self.log, os.path.join(self.outdir, "orca-failure.log"))
            raise Failure(f"{failure}; it said: {' | '.join(self.said) or 'nothing'}") from None
        step(f"{keys:<24} Orca: {' | '.join(self.said)}")
        return said


def game_file(path):
    """A game file of the solved grid's givens with the first cell left empty."""
    cells = bytes([0] + [GIVEN | int(d) for d in SOLVED[1:]])
    with open(path, "wb") as f:
        f.write(cells + bytes(81 * 4))


def play(s):
    s.start_x()
    s.start_window_manager()
    s.start_orca()
    s.start_program(read_menus=False)
    wait_for("Orca to speak the game's window", lambda: s.heard("Zelvano frame"))

    # The menu bar, as the desktop reaches any menu bar.
    s.press("alt Down", "^New")
    s.press("Escape Escape", ".")
    s.press("F10", "^New")
    s.press("Escape Escape", ".")

    path = os.path.join(s.tmp, "almost.SDO")
    game_file(path)
    s.press("alt Down Down Down", "^Load")
    s.press("Return", "Open dialog")
    s.xdo("type", "--delay", "20", path)
    # The keys reach the field only once Orca has seen each of them; Return must come after.
    wait_for("the file name to be typed in", lambda: s.file_name() == path)
    s.press("Return", "Zelvano frame")

    # The first row, as flat review reads it, then its first cell.
    s.press("KP_Up", "^" + re.escape(FIRST_ROW) + "$")
    s.press("KP_Begin", "^empty$")
    s.press("KP_Multiply", "Note")
    s.press(" ".join(["Down"] * (NOTE + 1)), f"^{NOTE}\\.?$")
    s.press("Return", f"notes {NOTE}")
    s.press("KP_Begin", "^notes$")
    answer(s, WRONG)
    check(s, r"3 cells repeat a digit")
    s.press("KP_Up", f"^answer {WRONG}, repeated {WRONG}, repeated 1 9 3 4 8 2 5$")

    s.press("KP_Begin", "^answer$")
    answer(s, RIGHT)
    check(s, "Good Job!")
    s.press("Return", "Zelvano frame")
    s.check_alive()


def answer(s, digit):
    """Answers the cell under Orca's review with Orca's left click and the answer popup."""
    s.press("KP_Divide", "Answer")
    s.press(" ".join(["Down"] * (digit + 1)), f"^{digit}\\.?$")
    s.press("Return", f"answer {digit}")


def check(s, expect):
    """Tools > Check from the keyboard."""
    s.press("alt Right Down", "^Check")
    s.press("Return", expect)


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    if IN_BUS not in sys.argv:
        # Everything runs on a session bus of its own, which ends with the test.
        if shutil.which("dbus-run-session") is None:
            print("FAILED: dbus-run-session is not installed (scripts/setup installs dbus)")
            return 1
        return subprocess.run(["dbus-run-session", "--", sys.executable, *sys.argv, IN_BUS],
                              timeout=8 * WAIT).returncode
    session = OrcaSession(sys.argv[1], sys.argv[2])
    return run(session, play)


if __name__ == "__main__":
    sys.exit(main())
