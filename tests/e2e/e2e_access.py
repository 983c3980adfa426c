#!/usr/bin/env python3
"""Plays the built Zelvano as a screen reader would: through the accessibility bus (AT-SPI) on a
private D-Bus session, with no mouse and no keyboard. File > New, a cell's "Press" action opens
the answer popup beside the cell, "7" is chosen and shows in gray; a cell's "ShowMenu" action opens
the notes popup and a note is chosen.

Usage: e2e_access.py <path to Zelvano> <folder for screenshots> [--wayland=sway|--wayland=weston]

--wayland=...: on that compositor's headless back end with Qt's Wayland platform, where xdotool
cannot reach; otherwise on a private Xvfb. No input event reaches the program before its popups
open: a Wayland compositor places a popup that grabs only for an input event, and the first thing a
screen reader's player does may well come through the accessibility bus. Under sway, which places
dialogs itself, the About box is also seen in the middle of the screen.

Exit status: 0 passed, 1 failed, 77 skipped (no display server could be started here).
"""

import os
import pwd
import shutil
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
# Found through the path set above, hence after it.
from e2e_play import (CELL, WAIT, WINDOW_GRAY, Failure, Image, Session, Skip,  # noqa: E402
                      is_answer_gray_ink, run, step, wait_for)

IN_BUS = "--in-private-bus"
SCREEN = (1280, 1024)
ANSWER = 7
NOTE = 3
# Within the frame sway draws around a window that fills the screen: a title bar and a border.
FRAME_INSIDE = (8, 40, SCREEN[0] - 16, SCREEN[1] - 48)
TITLE_BAR = 30


def require(*tools):
    for tool in tools:
        if shutil.which(tool) is None:
            raise Failure(f"{tool} is not installed (scripts/setup installs it)")


class AccessSession(Session):
    """The program on a private display server and accessibility bus, played through the bus
    alone."""

    TMP_PREFIX = "zelvano-access-"

    def __init__(self, program, outdir, wayland):
        super().__init__(program, outdir, screen=f"{SCREEN[0]}x{SCREEN[1]}")
        self.wayland = wayland
        self.events = []

    # ---- Display servers ---------------------------------------------------------------------

    def start_display(self):
        # The session's bus stays: it is the private one this test runs in.
        self.env = self.private_env()
        if self.wayland == "sway":
            self.start_sway()
        elif self.wayland == "weston":
            self.start_weston()
        else:
            require("Xvfb", "import", "convert")
            self.env["DISPLAY"] = self.start_xvfb()

    def compositor_home(self):
        """A folder of the compositor's own and its runtime folder. Compositors refuse to run as
        root: as root, one runs as nobody, and the program and the tools, still root, reach it
        through its socket's full path."""
        home = tempfile.mkdtemp(dir=self.tmp)
        os.chmod(self.tmp, 0o755)
        os.chmod(home, 0o755)
        runtime = os.path.join(home, "runtime")
        os.mkdir(runtime, 0o700)
        if os.getuid() == 0:
            nobody = pwd.getpwnam("nobody")
            os.chown(runtime, nobody.pw_uid, nobody.pw_gid)
        return home, runtime

    def as_compositor_user(self, command):
        if os.getuid() != 0:
            return command
        nobody = pwd.getpwnam("nobody")
        return ["setpriv", f"--reuid={nobody.pw_uid}", f"--regid={nobody.pw_gid}",
                "--clear-groups", *command]

    def start_compositor(self, name, command, home, runtime, env):
        log = os.path.join(self.tmp, f"{name}.log")
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home,
               "XDG_RUNTIME_DIR": runtime, **env}
        with open(log, "wb") as out:
            self.xvfb = subprocess.Popen(self.as_compositor_user(command), env=env, cwd=home,
                                         stdout=out, stderr=subprocess.STDOUT)

        def wayland_socket():
            if self.xvfb.poll() is not None:
                return "ended"
            names = [n for n in os.listdir(runtime) if n.startswith("wayland-") and
                     not n.endswith(".lock")] if os.access(runtime, os.R_OK) else []
            return names and os.path.join(runtime, names[0])
        # A compositor that ended could not start here; one that runs without a socket is a fault.
        path = wait_for(f"{name}'s socket", wayland_socket)
        if path == "ended":
            with open(log, errors="replace") as f:
                raise Skip(f"{name} could not start here: {f.read().strip()[-800:]}")
        self.env.update({"WAYLAND_DISPLAY": path, "QT_QPA_PLATFORM": "wayland"})
        step(f"{name} runs headless on {path}")

    def start_sway(self):
        require("sway", "grim")
        home, runtime = self.compositor_home()
        with open(os.path.join(home, "config"), "w") as f:
            f.write(f"output HEADLESS-1 resolution {SCREEN[0]}x{SCREEN[1]}\nxwayland disable\n")
        self.start_compositor("sway", ["sway", "-c", os.path.join(home, "config")], home, runtime,
                              {"WLR_BACKENDS": "headless", "WLR_LIBINPUT_NO_DEVICES": "1",
                               "WLR_RENDERER": "pixman"})

    def start_weston(self):
        require("weston", "weston-screenshooter")
        home, runtime = self.compositor_home()
        # The pixman renderer draws the screen, which headless weston otherwise leaves undrawn;
        # the debug extension lets its screenshooter take it.
        self.start_compositor("weston", [
            "weston", "--backend=headless-backend.so", "--use-pixman", f"--width={SCREEN[0]}",
            f"--height={SCREEN[1]}", "--socket=wayland-zelvano", "--debug", "--idle-time=0"],
            home, runtime, {})

    def screenshot_png(self):
        """A screenshot of the whole screen as a PNG file of its own."""
        folder = tempfile.mkdtemp(dir=self.tmp)
        path = os.path.join(folder, "screen.png")
        if self.wayland == "weston":
            # The screenshooter names its file itself, in the folder it runs in.
            subprocess.run(["weston-screenshooter"], env=self.env, cwd=folder, check=True,
                           capture_output=True, timeout=WAIT)
            shutil.move(os.path.join(folder, os.listdir(folder)[0]), path)
            return path
        command = ["grim", path] if self.wayland == "sway" else ["import", "-silent", "-window",
                                                                 "root", path]
        subprocess.run(command, env=self.env, check=True, capture_output=True, timeout=WAIT)
        return path

    def screenshot(self):
        self.check_alive()
        return Image(subprocess.run(["convert", self.screenshot_png(), "-depth", "8", "ppm:-"],
                                    capture_output=True, check=True, timeout=WAIT).stdout)

    def settled_screenshot(self, what):
        """A screenshot once the screen has stopped changing and shows the window's gray."""
        shots = [self.screenshot()]

        def settled():
            shots.append(self.screenshot())
            earlier, latest = shots[-2:]
            return latest if latest.pixels == earlier.pixels and bytes(WINDOW_GRAY) in \
                latest.pixels else None
        return wait_for(what, settled)

    def save_png(self, _window, name):
        path = os.path.join(self.outdir, name)
        shutil.copy(self.screenshot_png(), path)
        return path

    # ---- The program and its accessibility -------------------------------------------------

    def start_program(self):
        # As a screen reader does: the desktop's accessibility is switched on before the
        # program starts, which then brings up its side of the bus by itself.
        subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                        "/org/a11y/bus", "org.freedesktop.DBus.Properties.Set",
                        "string:org.a11y.Status", "string:IsEnabled", "variant:boolean:true"],
                       check=True, capture_output=True, timeout=WAIT)
        try:
            import pyatspi  # noqa: E402 (only once the accessibility bus is up)
        except ImportError:
            raise Failure("pyatspi is not installed (scripts/setup installs python3-pyatspi)")
        self.atspi = pyatspi
        pyatspi.Registry.registerEventListener(self.events.append,
                                               "object:state-changed:showing")
        self.app_log = os.path.join(self.tmp, "zelvano.log")
        with open(self.app_log, "wb") as log:
            self.app = subprocess.Popen([self.program], env=self.env, cwd=self.tmp,
                                        stdout=log, stderr=subprocess.STDOUT)
        self.main = wait_for("Zelvano on the accessibility bus", self.find_program)
        step("Zelvano is on the accessibility bus")

    def find_program(self):
        self.check_alive()
        desktop = self.atspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == "Zelvano" and app.childCount:
                return app
        return None

    def pump(self):
        """Delivers the bus's events that have arrived."""
        from gi.repository import GLib
        context = GLib.MainContext.default()
        while context.iteration(False):
            pass

    def find(self, node, predicate, depth=0):
        if predicate(node):
            return node
        if depth > 6:
            return None
        for i in range(node.childCount):
            child = node.getChildAtIndex(i)
            found = child is not None and self.find(child, predicate, depth + 1)
            if found:
                return found
        return None

    def name(self, node):
        """What the cell shows, as a screen reader reads it."""
        self.pump()
        return node.name

    def role(self, node):
        return node.getRoleName()

    def act(self, node, action):
        actions = node.queryAction()
        names = [actions.getName(i) for i in range(actions.nActions)]
        if action not in names:
            raise Failure(f"{node.name!r} offers {names}, not {action!r}")
        step(f"{action} on {node.name!r}")
        actions.doAction(names.index(action))

    def opened_popup(self, name, opener):
        """Runs opener and returns the popup named `name` that it showed, as a screen reader
        learns of it: from the bus's event."""
        self.pump()
        self.events.clear()
        opener()

        def shown():
            self.check_alive()
            self.pump()
            for event in self.events:
                source = event.source
                if event.detail1 and source is not None and self.role(source) == "popup menu":
                    return source
            return None
        popup = wait_for(f"the {name} popup to be shown", shown)
        if popup.name != name:
            raise Failure(f"the popup is named {popup.name!r}, not {name!r}")
        return popup

    def choose(self, popup, caption):
        for i in range(popup.childCount):
            item = popup.getChildAtIndex(i)
            if item.name == caption:
                self.act(item, "Press")
                return
        raise Failure(f"the {popup.name} popup has no item {caption!r}")


def changed_area(before, after, inside=None):
    """The box around the pixels that differ, as (x, y, w, h), or None; only within the inside box
    when one is given."""
    left, top, width, height = inside or (0, 0, before.width, before.height)
    xs, ys = [], []
    for y in range(top, top + height):
        row = 3 * before.width * y
        a = before.pixels[row + 3 * left:row + 3 * (left + width)]
        b = after.pixels[row + 3 * left:row + 3 * (left + width)]
        if a == b:
            continue
        changed = [left + x for x in range(width) if a[3 * x:3 * x + 3] != b[3 * x:3 * x + 3]]
        ys.append(y)
        xs.extend(changed)
    if not ys:
        return None
    return min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1


def play(s):
    s.start_display()
    s.start_program()
    board = wait_for("the board as a table", lambda: s.find(s.main, lambda n: s.role(n) == "table"))
    table = board.queryTable()
    if (table.nRows, table.nColumns, board.childCount) != (9, 9, 81):
        raise Failure(f"the board is a {table.nRows} x {table.nColumns} table of "
                      f"{board.childCount} cells")
    cells = [board.getChildAtIndex(i) for i in range(81)]

    new = s.find(s.main, lambda n: s.role(n) == "menu item" and n.name == "New")
    if new is None:
        raise Failure("no menu item New")
    s.act(new, "Press")
    givens = wait_for("New to fill the board with 45 givens", lambda: (
        lambda g: g if len(g) == 45 else None)(
            [c for c in cells if len(s.name(c)) == 1 and s.name(c).isdigit()]))
    step(f"New shows {len(givens)} givens")

    cell = next(c for c in cells if c.name == "empty")
    row, column = table.getRowAtIndex(cells.index(cell)), table.getColumnAtIndex(cells.index(cell))
    if cell.description != f"Row {row + 1}, column {column + 1}":
        raise Failure(f"the cell at row {row}, column {column} (from 0) is described as "
                      f"{cell.description!r}")
    before = s.settled_screenshot("the new game to be drawn")
    popup = s.opened_popup("Answer", lambda: s.act(cell, "Press"))
    menu = wait_for("the answer popup on screen", lambda: popup_area(before, s.screenshot()))
    step(f"the answer popup is on screen at {menu[:2]}, {menu[2]} x {menu[3]}")

    s.choose(popup, str(ANSWER))
    wait_for(f"the cell's name to read \"answer {ANSWER}\"",
             lambda: s.name(cell) == f"answer {ANSWER}")

    def gray_digit():
        after = s.screenshot()
        area = changed_area(before, after)
        if area is None or area[2] > 60 or area[3] > 60:
            return None
        x, y, w, h = area
        inked = sum(1 for pixel in after.region(x, y, w, h) if is_answer_gray_ink(pixel))
        return area if inked > 20 else None
    x, y, w, h = wait_for(f"{ANSWER} to show in gray, and nothing else to change", gray_digit)
    step(f"{cell.description}: {cell.name!r}, drawn in gray at ({x},{y}) {w} x {h}")
    # The digit sits in the middle of its cell, which places the whole board.
    board_x = x + w // 2 - CELL // 2 - cell_offset(column)
    board_y = y + h // 2 - CELL // 2 - cell_offset(row)
    expect_beside(menu, board_x, board_y, row, column)

    # The second popup, still before any input.
    other = next(c for c in cells if c.name == "empty")
    index = cells.index(other)
    before = s.settled_screenshot("the answer to be drawn")
    popup = s.opened_popup("Note", lambda: s.act(other, "ShowMenu"))
    menu = wait_for("the notes popup on screen", lambda: popup_area(before, s.screenshot()))
    expect_beside(menu, board_x, board_y, index // 9, index % 9)
    s.choose(popup, str(NOTE))
    wait_for(f"the name to read \"notes {NOTE}\"", lambda: s.name(other) == f"notes {NOTE}")
    step(f"{other.description}: {other.name!r}")
    if s.wayland == "sway":
        about_in_the_middle(s)
    s.check_alive()


def cell_offset(line):
    """Where the cell of this row or column starts on the board: cells of one box touch, and a
    gap of five pixels lies between boxes."""
    return CELL * line + 5 * (line // 3)


def popup_area(before, after):
    """The box of what changed, when it has the size of a popup of ten items."""
    area = changed_area(before, after)
    return area if area and 150 < area[3] < 400 and area[2] < 300 else None


def expect_beside(menu, board_x, board_y, row, column):
    """A popup opens just right of its cell at its middle's height, as a release of the mouse
    over the cell's middle would have opened it."""
    cell_x, cell_y = board_x + cell_offset(column), board_y + cell_offset(row)
    if not (abs(menu[0] - (cell_x + CELL)) <= 8 and abs(menu[1] - (cell_y + CELL // 2)) <= 8):
        raise Failure(f"the popup opened at {menu[:2]}, not beside the cell at "
                      f"({cell_x},{cell_y})")
    step(f"the popup opened at {menu[:2]}, beside the cell at ({cell_x},{cell_y})")


def about_in_the_middle(s):
    """The About box, opened through the menu item's action, in the middle of the screen."""
    about = s.find(s.main, lambda n: s.role(n) == "menu item" and n.name == "About" and
                   s.role(n.parent) != "menu bar")
    if about is None:
        raise Failure("no menu item About")
    before = s.settled_screenshot("the notes to be drawn")
    # The action's answer comes only once the modal box has closed, which it does not here.
    threading.Thread(target=lambda: s.act(about, "Press"), daemon=True).start()

    def box():
        # Sway draws the game window's frame anew once the box has the focus; inside the frame,
        # only the box changes.
        area = changed_area(before, s.screenshot(), inside=FRAME_INSIDE)
        return area if area and area[2] > 200 and area[3] > 150 else None
    x, y, w, h = wait_for("the About box on screen", box)
    off = (x + w // 2 - SCREEN[0] // 2, y + h // 2 - SCREEN[1] // 2)
    # On Wayland the compositor places windows; sway centres a dialog's client area, which puts
    # the box with its title bar half a title bar above the middle.
    if abs(off[0]) > 2 or abs(off[1]) > TITLE_BAR:
        raise Failure(f"the About box is at ({x},{y}) {w} x {h}, {off} from the middle")
    step(f"the About box is in the middle of the screen: ({x},{y}) {w} x {h}")


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    wayland = next((a.split("=", 1)[1] for a in sys.argv if a.startswith("--wayland=")), None)
    if IN_BUS not in sys.argv:
        # Everything runs on a session bus of its own, which ends with the test.
        if shutil.which("dbus-run-session") is None:
            print("FAILED: dbus-run-session is not installed (scripts/setup installs dbus)")
            return 1
        # The accessibility bus that the session starts listens in the session's runtime folder:
        # one of the test's own, so that tests running side by side never share one, nor leave
        # it in the home of whoever runs them.
        runtime = tempfile.mkdtemp(prefix="zelvano-access-bus-")
        try:
            return subprocess.run(["dbus-run-session", "--", sys.executable, *sys.argv, IN_BUS],
                                  env=dict(os.environ, XDG_RUNTIME_DIR=runtime),
                                  timeout=4 * WAIT).returncode
        finally:
            shutil.rmtree(runtime, ignore_errors=True)
    session = AccessSession(sys.argv[1], sys.argv[2], wayland)
    return run(session, play)


if __name__ == "__main__":
    sys.exit(main())
