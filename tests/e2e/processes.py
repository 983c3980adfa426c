"""What the end-to-end tests read of running processes from /proc, and how they end the ones
they did not start themselves."""

import os
import signal
import time

# How long a process is given to end when asked, before it is killed.
END_S = 5.0
POLL = 0.1


def mapped_files(pid):
    """The files a process has mapped: its program, libraries and modules."""
    with open(f"/proc/{pid}/maps") as maps:
        return {line.split(None, 5)[5].strip() for line in maps if len(line.split(None, 5)) == 6}


def each_process():
    """The ids of every process there is now."""
    return (int(entry) for entry in os.listdir("/proc") if entry.isdigit())


def started_with_home(names, home):
    """The processes of these names (as the kernel shortens them) whose environment has this
    HOME: what a session with a home of its own started, as (pid, name)."""
    marker = f"HOME={home}".encode()
    found = []
    for pid in each_process():
        try:
            with open(f"/proc/{pid}/comm") as f:
                name = f.read().strip()
            if name not in names:
                continue
            with open(f"/proc/{pid}/environ", "rb") as f:
                environment = f.read().split(b"\0")
        except OSError:  # gone meanwhile, or another user's
            continue
        if marker in environment:
            found.append((pid, name))
    return found


def children_running(parent, program):
    """The children of a process whose command line names this program."""
    found = []
    for pid in each_process():
        try:
            with open(f"/proc/{pid}/stat") as f:
                ppid = int(f.read().rpartition(")")[2].split()[1])
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                command = f.read()
        except (OSError, ValueError, IndexError):
            continue
        if ppid == parent and program.encode() in command:
            found.append(pid)
    return found


def end_process(pid):
    """Ends a process that is not this one's child: asks, then kills it if it is still there."""
    for sig in (signal.SIGTERM, signal.SIGKILL):
        try:
            os.kill(pid, sig)
        except ProcessLookupError:
            return
        deadline = time.monotonic() + END_S
        while time.monotonic() < deadline:
            try:
                os.kill(pid, 0)
            except ProcessLookupError:
                return
            time.sleep(POLL)
