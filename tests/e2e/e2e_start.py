#!/usr/bin/env python3
"""Starts the built Zelvano on a private Xvfb display in a session without a message bus (no
DBUS_SESSION_BUS_ADDRESS, an empty runtime folder), with an empty home and, first on PATH, a
stand-in for the bus's launcher (dbus-launch) that records every call. Checks that by the window's
first paint the program has mapped no image decoder (those load with the About box), and that
once it has run for a while nothing asked for a bus and the home is still empty.

libdbus runs /usr/bin/dbus-launch itself and searches PATH only where that file is missing, so
the stand-in is reached only on a machine without dbus-x11, as the test machines are. Where
dbus-x11 is installed, a program that asked for a bus would get a real one: the launcher check
would not see it, the empty-home check still would (dbus-launch writes ~/.dbus), and a bus started
from the session fails the test too. Such a bus outlives the program, so the test ends every
dbus-daemon and dbus-launch started from its session, found by the session's home in their
environment: the daemon leaves its parent at once, but keeps the environment it was started with.

Usage: e2e_start.py <path to Zelvano> <folder for screenshots>

Exit status: 0 passed, 1 failed, 77 skipped (no X server could be started here).
"""

import os
import signal
import stat
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
# Found through the path set above, hence after it.
from e2e_play import (POLL, WINDOW_GRAY, Failure, Session,  # noqa: E402
                      run_from_command_line, step, wait_for)

# Long enough for what follows the first frame: the window icon, the banner's start, and the
# accessibility bridge's own look at the bus.
SETTLE_S = 2.0
IMAGE_DECODERS = "/imageformats/"
BUS_PROGRAMS = ("dbus-daemon", "dbus-launch")
# How long a bus process ended at the end may take to go before it is killed.
BUS_END_S = 5.0


class StartSession(Session):
    launcher_calls = None

    def add_bus_launcher_stand_in(self):
        """A dbus-launch that only writes down that it was run, and fails."""
        tools = os.path.join(self.tmp, "tools")
        os.makedirs(tools)
        self.launcher_calls = os.path.join(self.tmp, "dbus-launch-calls")
        launcher = os.path.join(tools, "dbus-launch")
        with open(launcher, "w") as f:
            f.write(f"#!/bin/sh\necho \"$*\" >>'{self.launcher_calls}'\nexit 1\n")
        os.chmod(launcher, stat.S_IRWXU)
        self.env["PATH"] = tools + os.pathsep + self.env.get("PATH", "/usr/bin:/bin")

    def bus_processes(self):
        """The bus processes started from this session, as (pid, name)."""
        if not self.env:
            return []
        home = f"HOME={self.env['HOME']}".encode()
        found = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/comm") as f:
                    name = f.read().strip()
                if name not in BUS_PROGRAMS:
                    continue
                with open(f"/proc/{entry}/environ", "rb") as f:
                    environment = f.read().split(b"\0")
            except OSError:  # gone meanwhile, or another user's
                continue
            if home in environment:
                found.append((int(entry), name))
        return found

    def stop(self):
        left = self.bus_processes()
        super().stop()
        for pid, _ in left:
            end_process(pid)

    def mapped_files(self):
        with open(f"/proc/{self.app.pid}/maps") as maps:
            return {line.split(None, 5)[5].strip() for line in maps
                    if len(line.split(None, 5)) == 6}


def end_process(pid):
    """Ends a process that is not this one's child: asks, then kills it if it is still there."""
    for sig in (signal.SIGTERM, signal.SIGKILL):
        try:
            os.kill(pid, sig)
        except ProcessLookupError:
            return
        deadline = time.monotonic() + BUS_END_S
        while time.monotonic() < deadline:
            try:
                os.kill(pid, 0)
            except ProcessLookupError:
                return
            time.sleep(POLL)


def first_paint(s):
    """Waits until the board's gray shows between its boxes."""
    gap = s.origin[0] + 182, s.origin[1] + 30
    wait_for("the window's first paint", lambda: s.screenshot().pixel(*gap) == WINDOW_GRAY)
    step("the window is painted")


def scenario(s):
    s.start_x()
    home = s.env["HOME"]
    if os.listdir(home):
        raise Failure(f"the home {home} is not empty before the start")
    s.add_bus_launcher_stand_in()
    s.start_program(read_menus=False)
    first_paint(s)

    decoders = sorted(f for f in s.mapped_files() if IMAGE_DECODERS in f)
    if decoders:
        raise Failure(f"image decoders mapped by the first paint: {', '.join(decoders)}")
    step("no image decoder is mapped")

    time.sleep(SETTLE_S)
    s.check_alive()
    if os.path.exists(s.launcher_calls):
        with open(s.launcher_calls) as f:
            raise Failure(f"something asked dbus-launch for a bus: {f.read().strip()!r}")
    buses = s.bus_processes()
    if buses:
        raise Failure(f"a message bus was started: {buses}")
    step("nothing asked for a message bus")
    left = sorted(os.listdir(home))
    if left:
        raise Failure(f"the program left {left} in the player's home")
    step("the home is still empty")


def main():
    return run_from_command_line(StartSession, scenario, __doc__)


if __name__ == "__main__":
    sys.exit(main())
