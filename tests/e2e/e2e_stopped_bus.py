#!/usr/bin/env python3
"""Starts the built Zelvano on a private Xvfb display in a session whose message bus is a
dbus-daemon of the test's own, in a private runtime folder, with accessibility switched on (the
session's at-spi-bus-launcher runs, as for a player with a screen reader). First with the bus
answering: the window is painted, its File menu opens, assistive technology finds the game and
its board, and a click on the donation button starts the desktop's opener (a stand-in, first on
PATH) with the player's own environment. Then with the bus daemon stopped (SIGSTOP), as in a
frozen session or behind a stuck desktop service: it still takes connections, and never answers
them. The window must be painted and the File menu must open all the same, and the opener must
get the player's environment, bus address and all. Last, the bus is let go on (SIGCONT), and the
game must still answer. Assistive technology is not asked for that game: Qt 6.4's accessibility
bridge looks for the bus once, as the window is built, so a game started while the bus kept
silent stays out of its reach for that run.

Prints, for the closing figures, how long after its start each program painted its window and
opened its File menu (the window's pixels read straight from the X server, every few
milliseconds), and the bus variables the opener got. Every process the session started (the bus,
its launcher and the accessibility bus and registry these start) is ended, however the test ends.

Usage: e2e_stopped_bus.py <path to Zelvano> <folder for screenshots>

Exit status: 0 passed, 1 failed, 77 skipped (no X server could be started here).
"""

import importlib.util
import os
import shutil
import signal
import socket
import struct
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
# Found through the path set above, hence after it.
from e2e_play import (WAIT, WINDOW_GRAY, Failure, run_from_command_line, step,  # noqa: E402
                      wait_for)
from e2e_start import StartSession, donation_opens_with_players_environment  # noqa: E402
from processes import end_process, started_with_home  # noqa: E402

# What a session with accessibility starts, by the names the kernel keeps (15 characters).
SESSION_PROGRAMS = ("dbus-daemon", "dbus-launch", "at-spi-bus-laun", "at-spi2-registr")
# A point of the gap between the board's first and second column of boxes, below any menu bar:
# the window's gray shows there once the window is painted. The window's place is the designed
# one on this large screen.
DESIGNED_ORIGIN = (244, 150)
GAP = (DESIGNED_ORIGIN[0] + 182, DESIGNED_ORIGIN[1] + 100)
# The File menu's title, at the menu bar's left end.
FILE_TITLE_X = 20
PIXEL_POLL = 0.005

# Run by a second interpreter with the session's bus and display: the game and its board as
# assistive technology sees them, once it finds them.
FIND_THE_GAME = """
import sys, time
import pyatspi

def find(node, depth=0):
    if node is None:
        return None
    if node.getRoleName() == "table":
        return node
    if depth < 6:
        for i in range(node.childCount):
            found = find(node.getChildAtIndex(i), depth + 1)
            if found:
                return found
    return None

deadline = time.monotonic() + float(sys.argv[1])
while time.monotonic() < deadline:
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == "Zelvano":
            board = find(app)
            if board is not None:
                table = board.queryTable()
                print(f"Zelvano: a table of {table.nRows} x {table.nColumns}, "
                      f"{board.childCount} cells")
                sys.exit(0)
    time.sleep(0.2)
print("Zelvano was not found on the accessibility bus")
sys.exit(1)
"""


class ScreenPixels:
    """Reads single pixels of an X display's root window, speaking the X protocol on the
    display's socket: a screenshot program takes a good part of a second, this a fraction of a
    millisecond."""

    def __init__(self, display):
        number = display.rpartition(":")[2].partition(".")[0]
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.settimeout(WAIT)
        self.sock.connect(f"/tmp/.X11-unix/X{number}")
        # Little-endian, protocol 11.0, no authorization (Xvfb's local connections need none).
        self.sock.sendall(struct.pack("<BxHHHHxx", 0x6C, 11, 0, 0, 0))
        status, _, _, _, length = struct.unpack("<BBHHH", self.receive(8))
        setup = self.receive(4 * length)
        if status != 1:
            raise Failure("the X server refused the pixel reader's connection")
        vendor_length, = struct.unpack_from("<H", setup, 16)
        formats, = struct.unpack_from("<B", setup, 21)
        screen = 32 + (vendor_length + 3) // 4 * 4 + 8 * formats
        self.root, = struct.unpack_from("<I", setup, screen)
        self.lock = threading.Lock()

    def receive(self, size):
        data = b""
        while len(data) < size:
            chunk = self.sock.recv(size - len(data))
            if not chunk:
                raise Failure("the X server closed the pixel reader's connection")
            data += chunk
        return data

    def pixel(self, x, y):
        with self.lock:
            # GetImage (73) of one pixel, as ZPixmap (2), all planes.
            self.sock.sendall(struct.pack("<BBHIhhHHI", 73, 2, 5, self.root, x, y, 1, 1,
                                          0xFFFFFFFF))
            header = self.receive(32)
            # Events go to every client unasked (a changed keyboard mapping, when xdotool types a
            # key the keyboard lacks): passed over.
            while header[0] > 1:
                header = self.receive(32)
            if header[0] != 1:
                raise Failure(f"the X server refused to read the pixel at ({x},{y})")
            length, = struct.unpack_from("<I", header, 4)
            data = self.receive(4 * length)
        blue, green, red = data[0], data[1], data[2]  # 24 bits kept in 32, low byte first
        return red, green, blue

    def close(self):
        self.sock.close()


class BusSession(StartSession):
    bus = None
    bus_address = None
    pixels = None

    def start_bus(self):
        """The session's bus, and accessibility switched on, which starts the launcher."""
        for tool in ("dbus-daemon", "dbus-send"):
            if shutil.which(tool) is None:
                raise Failure(f"{tool} is not installed (scripts/setup installs dbus)")
        bus_socket = os.path.join(self.env["XDG_RUNTIME_DIR"], "bus")
        self.bus = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--print-address",
             f"--address=unix:path={bus_socket}"],
            env=self.env, cwd=self.tmp, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.bus_address = self.bus.stdout.readline().decode().strip()
        if not self.bus_address:
            raise Failure("the session's dbus-daemon did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        self.run("dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                 "/org/a11y/bus", "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status",
                 "string:IsEnabled", "variant:boolean:true")
        # As a screen reader does first: asks where the accessibility bus is, which starts it.
        self.run("dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                 "/org/a11y/bus", "org.a11y.Bus.GetAddress")
        step(f"the session's bus is {self.bus_address}; accessibility is on")

    def session_processes(self):
        """What the session started besides the program: the bus and what it started."""
        return started_with_home(SESSION_PROGRAMS, self.env["HOME"]) if self.env else []

    def stop(self):
        if self.pixels is not None:
            self.pixels.close()
        if self.bus is not None and self.bus.poll() is None:
            self.bus.send_signal(signal.SIGCONT)  # a stopped process acts on no other signal
            self.bus.terminate()
            try:
                self.bus.wait(timeout=WAIT)
            except subprocess.TimeoutExpired:
                self.bus.kill()
                self.bus.wait()
        left = self.session_processes()
        super().stop()
        for pid, _ in left:
            end_process(pid)

    def end_program(self):
        self.app.terminate()
        self.app.wait(timeout=WAIT)
        self.app = None
        # The X server takes the window down once it sees the program's connection go.
        wait_for("the ended program's window to go",
                 lambda: self.pixels.pixel(*GAP) != WINDOW_GRAY)
        self.main = None
        if os.path.exists(self.opener_record):
            os.remove(self.opener_record)


def timed_start(s, what):
    """Starts the program; returns the seconds from its start until its window was painted and
    until its File menu was open."""
    painted = []

    def watch_for_paint():
        deadline = time.monotonic() + WAIT
        while time.monotonic() < deadline:
            if s.pixels.pixel(*GAP) == WINDOW_GRAY:
                painted.append(time.monotonic())
                return
            time.sleep(PIXEL_POLL)

    if s.pixels.pixel(*GAP) == WINDOW_GRAY:
        raise Failure("the window's gray is on the screen before the program has started")
    watcher = threading.Thread(target=watch_for_paint)
    started = time.monotonic()
    watcher.start()
    try:
        s.start_program(read_menus=False)
    finally:
        watcher.join()
    if not painted:
        raise Failure(f"{what}: the window was not painted within {WAIT:.0f} s")
    if s.window_origin != DESIGNED_ORIGIN:
        raise Failure(f"the window is at {s.window_origin}, not at {DESIGNED_ORIGIN}")
    title = (s.window_origin[0] + FILE_TITLE_X, s.window_origin[1] + s.menubar_height // 2)
    menu = s.open_popup("the File menu", lambda: s.xdo("mousemove", *title, "click", "1"))
    menu_open = time.monotonic() - started
    s.xdo("key", "Escape")
    wait_for("the File menu to close", lambda: menu not in s.visible_windows())
    paint = painted[0] - started
    step(f"{what}: painted {paint:.2f} s after the start, File menu open after {menu_open:.2f} s")
    return paint, menu_open


def assistive_technology_finds_the_game(s):
    result = subprocess.run([sys.executable, "-c", FIND_THE_GAME, str(WAIT)], env=s.env,
                            capture_output=True, timeout=2 * WAIT)
    out = (result.stdout + result.stderr).decode(errors="replace").strip()
    if result.returncode != 0:
        raise Failure(f"assistive technology did not find the game: {out}")
    step(f"assistive technology finds {out}")


def scenario(s):
    s.start_x()
    if importlib.util.find_spec("pyatspi") is None:
        raise Failure("pyatspi is not installed (scripts/setup installs python3-pyatspi)")
    s.pixels = ScreenPixels(s.env["DISPLAY"])
    s.env["PWD"] = s.tmp  # the folder the program and the opener run in
    s.add_opener_stand_in()
    s.start_bus()

    answering = timed_start(s, "bus answering")
    assistive_technology_finds_the_game(s)
    donation_opens_with_players_environment(s, "bus answering")
    s.end_program()

    s.bus.send_signal(signal.SIGSTOP)
    step("the session's bus daemon is stopped: it takes connections and answers none")
    stopped = timed_start(s, "bus stopped")
    donation_opens_with_players_environment(s, "bus stopped")

    s.bus.send_signal(signal.SIGCONT)
    step("the session's bus daemon goes on")
    title = (s.window_origin[0] + FILE_TITLE_X, s.window_origin[1] + s.menubar_height // 2)
    menu = s.open_popup("the File menu", lambda: s.xdo("mousemove", *title, "click", "1"))
    s.xdo("key", "Escape")
    wait_for("the File menu to close", lambda: menu not in s.visible_windows())
    step("the game still answers")
    s.check_alive()
    print(f"FIGURES: first paint {answering[0]:.2f} s, File menu {answering[1]:.2f} s with the "
          f"bus answering; {stopped[0]:.2f} s and {stopped[1]:.2f} s with it stopped", flush=True)


def main():
    return run_from_command_line(BusSession, scenario, __doc__)


if __name__ == "__main__":
    sys.exit(main())
