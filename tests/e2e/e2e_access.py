#!/usr/bin/env python3
"""Plays the built Zelvano as a screen reader would: through the accessibility bus (AT-SPI) on a
private D-Bus session, with no mouse and no keyboard. File > New, a cell's "Press" action opens
the answer popup, "7" is chosen and shows in gray; on X11 a note is also played through the
cell's "ShowMenu" action.

Usage: e2e_access.py <path to Zelvano> <folder for screenshots> [--wayland]

--wayland: on sway's headless back end with Qt's Wayland platform, where xdotool cannot reach;
otherwise on a private Xvfb. A Wayland popup belongs to an input event: a player always has a
mouse or a keyboard, and here a virtual pointer of sway's clicks the window's bare gray beside
the board, before the first popup opens.

Exit status: 0 passed, 1 failed, 77 skipped (no display server could be started here).
"""

import os
import pwd
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
# Found through the path set above, hence after it.
from e2e_play import (ANSWER_GRAY, CELL, WAIT, WINDOW_GRAY, Failure, Image, Skip, run,  # noqa: E402
                      step, wait_for)

IN_BUS = "--in-private-bus"
SCREEN = (1280, 1024)
ANSWER = 7
NOTE = 3


def require(*tools):
    for tool in tools:
        if shutil.which(tool) is None:
            raise Failure(f"{tool} is not installed (scripts/setup installs it)")


class AccessSession:
    """A display server, a private accessibility bus and the program, with the hooks run()
    expects of a session."""

    def __init__(self, program, outdir, wayland):
        self.program = program
        self.outdir = outdir
        self.wayland = wayland
        self.tmp = tempfile.mkdtemp(prefix="zelvano-access-")
        self.server = None
        self.xvfb = None  # what run() looks at to decide on a screenshot at failure
        self.app = None
        self.app_log = None
        self.main = None
        self.env = None
        self.events = []
        self.pointer = None
        self.pointer_area = None

    # ---- Display servers ---------------------------------------------------------------------

    def base_env(self):
        runtime = os.path.join(self.tmp, "runtime")
        home = os.path.join(self.tmp, "home")
        os.makedirs(runtime, mode=0o700)
        os.makedirs(home)
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("QT_", "XDG_", "WAYLAND_")) and k != "DISPLAY"}
        env.update({"HOME": home, "XDG_RUNTIME_DIR": runtime,
                    "XDG_CONFIG_HOME": os.path.join(home, ".config"),
                    "XDG_CACHE_HOME": os.path.join(home, ".cache"),
                    "ASAN_OPTIONS": "detect_leaks=0", "LC_ALL": "C.UTF-8",
                    "LIBGL_ALWAYS_SOFTWARE": "1"})
        return env

    def start_display(self):
        self.env = self.base_env()
        if self.wayland:
            self.start_sway()
        else:
            self.start_xvfb()
        self.xvfb = self.server

    def start_sway(self):
        require("sway", "grim")
        # Sway refuses to run as root: as root, it runs as nobody in a folder of its own, and
        # the program and the tools, still root, reach it through its socket's full path.
        home = tempfile.mkdtemp(dir=self.tmp)
        os.chmod(self.tmp, 0o755)
        os.chmod(home, 0o755)
        runtime = os.path.join(home, "runtime")
        os.mkdir(runtime, 0o700)
        command = ["sway", "-c", os.path.join(home, "config")]
        if os.getuid() == 0:
            nobody = pwd.getpwnam("nobody")
            os.chown(runtime, nobody.pw_uid, nobody.pw_gid)
            command = ["setpriv", f"--reuid={nobody.pw_uid}", f"--regid={nobody.pw_gid}",
                       "--clear-groups", *command]
        with open(os.path.join(home, "config"), "w") as f:
            f.write(f"output HEADLESS-1 resolution {SCREEN[0]}x{SCREEN[1]}\nxwayland disable\n")
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home,
               "XDG_RUNTIME_DIR": runtime, "WLR_BACKENDS": "headless",
               "WLR_LIBINPUT_NO_DEVICES": "1", "WLR_RENDERER": "pixman"}
        log = os.path.join(self.tmp, "sway.log")
        with open(log, "wb") as out:
            self.server = subprocess.Popen(command, env=env, cwd=home, stdout=out,
                                           stderr=subprocess.STDOUT)

        def wayland_socket():
            if self.server.poll() is not None:
                return "ended"
            names = [n for n in os.listdir(runtime) if n.startswith("wayland-") and
                     not n.endswith(".lock")] if os.access(runtime, os.R_OK) else []
            return names and os.path.join(runtime, names[0])
        # A sway that ended could not start here; one that runs without a socket is a fault.
        path = wait_for("sway's socket", wayland_socket)
        if path == "ended":
            with open(log, errors="replace") as f:
                raise Skip(f"sway could not start here: {f.read().strip()[-800:]}")
        self.env.update({"WAYLAND_DISPLAY": path, "QT_QPA_PLATFORM": "wayland"})
        step(f"sway runs headless on {path}")

    def start_xvfb(self):
        require("Xvfb", "import", "convert")
        read_fd, write_fd = os.pipe()
        with open(os.path.join(self.tmp, "xvfb.log"), "wb") as log:
            self.server = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_fd), "-screen", "0",
                 f"{SCREEN[0]}x{SCREEN[1]}x24", "-nolisten", "tcp", "-noreset"],
                pass_fds=(write_fd,), stdout=log, stderr=subprocess.STDOUT)
        os.close(write_fd)
        with os.fdopen(read_fd) as numbers:
            number = numbers.readline().strip()
        if not number.isdigit():
            raise Skip("no X server could be started here")
        self.env["DISPLAY"] = ":" + number
        step(f"Xvfb runs on display :{number}")

    def screenshot_png(self):
        """A screenshot of the whole screen as a PNG file of its own."""
        path = os.path.join(tempfile.mkdtemp(dir=self.tmp), "screen.png")
        command = ["grim", path] if self.wayland else ["import", "-silent", "-window", "root",
                                                       path]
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

    def check_alive(self):
        if self.app is not None and self.app.poll() is not None:
            raise Failure(f"Zelvano ended unexpectedly with status {self.app.returncode}")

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

    def click_beside_board(self):
        """Clicks the window's bare gray right of the board, where a click does nothing. A
        Wayland popup belongs to an input event, and a Qt window that has had none shows its
        popups as windows of their own, wherever the compositor puts them."""
        self.pointer = VirtualPointer(self.env["WAYLAND_DISPLAY"])
        # Nothing shows when the program has taken up the new pointer, or the click: a click
        # sent before it has is lost. Give it a moment each time.
        time.sleep(1)
        at = (SCREEN[0] - 100, SCREEN[1] // 3)
        self.pointer.click(*at, SCREEN)
        # Where the pointer shows, which the program does not draw.
        self.pointer_area = (at[0] - 16, at[1] - 16, 64, 64)
        time.sleep(0.5)
        step(f"a virtual pointer clicked at {at}, beside the board")

    def processes(self):
        return self.app, self.server

    def stop(self):
        if self.pointer is not None:
            self.pointer.close()
        for process in self.processes():
            if process is not None and process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()


class VirtualPointer:
    """A pointer of sway's seat, through wlroots' virtual pointer protocol, spoken on the
    Wayland socket directly: no client library is needed for four requests."""

    MANAGER = "zwlr_virtual_pointer_manager_v1"

    def __init__(self, socket_path):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.settimeout(WAIT)
        self.sock.connect(socket_path)
        self.buffer = b""
        self.send(1, 1, struct.pack("<I", 2))  # wl_display.get_registry -> 2
        self.send(1, 0, struct.pack("<I", 3))  # wl_display.sync -> 3
        manager = None
        while True:
            target, opcode, body = self.receive()
            if target == 3:  # the sync is done: every global has been announced
                break
            if target == 2 and opcode == 0:  # wl_registry.global(name, interface, version)
                name, length = struct.unpack_from("<II", body)
                interface = body[8:8 + length - 1].decode()
                if interface == self.MANAGER:
                    manager = name
        if manager is None:
            raise Failure(f"the compositor offers no {self.MANAGER}")
        # wl_registry.bind(name, interface, version 1, new id 4)
        self.send(2, 0, struct.pack("<I", manager) + self.string(self.MANAGER) +
                  struct.pack("<II", 1, 4))
        # create_virtual_pointer(the default seat, new id 5)
        self.send(4, 0, struct.pack("<II", 0, 5))

    @staticmethod
    def string(text):
        data = text.encode() + b"\0"
        return struct.pack("<I", len(data)) + data + b"\0" * (-len(data) % 4)

    def send(self, target, opcode, body):
        self.sock.sendall(struct.pack("<II", target, (8 + len(body)) << 16 | opcode) + body)

    def receive(self):
        while True:
            if len(self.buffer) >= 8:
                target, word = struct.unpack_from("<II", self.buffer)
                size = word >> 16
                if len(self.buffer) >= size:
                    body, self.buffer = self.buffer[8:size], self.buffer[size:]
                    if target == 1 and word & 0xFFFF == 0:  # wl_display.error
                        raise Failure(f"the compositor refused the virtual pointer: {body!r}")
                    return target, word & 0xFFFF, body
            chunk = self.sock.recv(4096)
            if not chunk:
                raise Failure("the compositor closed the virtual pointer's connection")
            self.buffer += chunk

    def click(self, x, y, extent):
        """Moves to (x, y) of a screen of that extent and clicks the left button there."""
        def now():
            return int(time.monotonic() * 1000) & 0xFFFFFFFF
        left = 0x110  # the kernel's BTN_LEFT
        self.send(5, 1, struct.pack("<IIIII", now(), x, y, *extent))  # motion_absolute
        self.send(5, 4, b"")  # frame
        for state in (1, 0):  # pressed, released
            self.send(5, 2, struct.pack("<III", now(), left, state))  # button
            self.send(5, 4, b"")
        self.send(1, 0, struct.pack("<I", 6))  # wl_display.sync -> 6, to know all arrived
        while self.receive()[0] != 6:
            pass

    def close(self):
        self.sock.close()


def changed_area(before, after, ignored=None):
    """The box around the pixels that differ outside the ignored box, as (x, y, w, h), or
    None."""
    ix, iy, iw, ih = ignored or (0, 0, 0, 0)
    xs, ys = [], []
    for y in range(before.height):
        row = 3 * before.width * y
        a = before.pixels[row:row + 3 * before.width]
        b = after.pixels[row:row + 3 * before.width]
        if a == b:
            continue
        changed = [x for x in range(before.width) if a[3 * x:3 * x + 3] != b[3 * x:3 * x + 3]
                   and not (ix <= x < ix + iw and iy <= y < iy + ih)]
        if changed:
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
    if s.wayland:
        s.click_beside_board()
    before = s.settled_screenshot("the new game to be drawn")
    popup = s.opened_popup("Answer", lambda: s.act(cell, "Press"))
    menu = wait_for("the answer popup on screen", lambda: (
        lambda a: a if a and 150 < a[3] < 400 and a[2] < 300 else None)(
            changed_area(before, s.screenshot(), s.pointer_area)))
    step(f"the answer popup is on screen at {menu[:2]}, {menu[2]} x {menu[3]}")

    s.choose(popup, str(ANSWER))
    wait_for(f"the cell's name to read \"answer {ANSWER}\"",
             lambda: s.name(cell) == f"answer {ANSWER}")

    def gray_digit():
        after = s.screenshot()
        area = changed_area(before, after, s.pointer_area)
        if area is None or area[2] > 60 or area[3] > 60:
            return None
        x, y, w, h = area
        return area if after.region(x, y, w, h).count(ANSWER_GRAY) > 20 else None
    x, y, w, h = wait_for(f"{ANSWER} to show in gray, and nothing else to change", gray_digit)
    step(f"{cell.description}: {cell.name!r}, drawn in gray at ({x},{y}) {w} x {h}")
    # The digit sits in the middle of its cell, and the popup opened just right of the cell at
    # its middle's height, as a release of the mouse there would have opened it.
    cell_x, cell_y = x + w // 2 - CELL // 2, y + h // 2 - CELL // 2
    if not (abs(menu[0] - (cell_x + CELL)) <= 8 and abs(menu[1] - (cell_y + CELL // 2)) <= 8):
        raise Failure(f"the popup opened at {menu[:2]}, not beside the cell at "
                      f"({cell_x},{cell_y})")

    if not s.wayland:
        other = next(c for c in cells if c.name == "empty")
        popup = s.opened_popup("Note", lambda: s.act(other, "ShowMenu"))
        s.choose(popup, str(NOTE))
        wait_for(f"the name to read \"notes {NOTE}\"", lambda: s.name(other) == f"notes {NOTE}")
        step(f"{other.description}: {other.name!r}")
    s.check_alive()


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    wayland = "--wayland" in sys.argv
    if IN_BUS not in sys.argv:
        # Everything runs on a session bus of its own, which ends with the test.
        if shutil.which("dbus-run-session") is None:
            print("FAILED: dbus-run-session is not installed (scripts/setup installs dbus)")
            return 1
        return subprocess.run(["dbus-run-session", "--", sys.executable, *sys.argv, IN_BUS],
                              timeout=4 * WAIT).returncode
    session = AccessSession(sys.argv[1], sys.argv[2], wayland)
    return run(session, play)


if __name__ == "__main__":
    sys.exit(main())
