#!/usr/bin/env python3
"""Starts the built Zelvano on a private Xvfb display in a session without a message bus (no
DBUS_SESSION_BUS_ADDRESS, an empty runtime folder), with an empty home and, first on PATH, a
stand-in for the bus's launcher (dbus-launch) that records every call, and another for the
desktop's opener (xdg-open) that records what it was given. Checks that by the window's first
paint the program has mapped no image decoder (those load with the About box); that once the
banner has looked its host up, the last thing the program does of itself after its first frame,
the player's own QT_XCB_GL_INTEGRATION is in the program's environment again; that a click on
the donation button starts the opener with the player's own environment, not the program's; and
that nothing asked for a bus and the home is still empty.

The resolver preloaded into the program (--resolver) knows no host and writes each lookup to the
program's output, with the program's values of the variables the test names.

libdbus runs /usr/bin/dbus-launch itself and searches PATH only where that file is missing, so
the stand-in is reached only on a machine without dbus-x11, as the test machines are. Where
dbus-x11 is installed, a program that asked for a bus would get a real one: the launcher check
would not see it, the empty-home check still would (dbus-launch writes ~/.dbus), and a bus started
from the session fails the test too. Such a bus outlives the program, so the test ends every
dbus-daemon and dbus-launch started from its session, found by the session's home in their
environment: the daemon leaves its parent at once, but keeps the environment it was started with.

Usage: e2e_start.py <path to Zelvano> <folder for screenshots> --resolver PATH
                    [--stale-record | --gtk-theme]

--stale-record: the home holds dbus-launch's record of a bus for the display that names a
process of the player's which is no bus (the X server's), as a bus that has gone leaves it: the
program must not take it for a bus.

--gtk-theme: under Qt's GTK platform theme, whose file dialogs are GTK's; the open and the save
dialog are each opened and cancelled, and the program's output must hold no warning of settings
that dconf could not save (it saves through the bus the session does not have). The other checks
stand, but for the home's: the dialogs keep their own state there.

Exit status: 0 passed, 1 failed, 77 skipped (no X server could be started here).
"""

import os
import stat
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
# Found through the path set above, hence after it.
from e2e_play import (FILE_LOAD, FILE_SAVE, WAIT, WINDOW_GRAY, Failure, Session,  # noqa: E402
                      Skip, run, step, wait_for)
from processes import end_process, mapped_files, started_with_home  # noqa: E402

IMAGE_DECODERS = "/imageformats/"
BUS_PROGRAMS = ("dbus-daemon", "dbus-launch")
# How long a bus process ended at the end may take to go before it is killed.
# The player's own choice of the X11 platform's GL, which the program overrides for a moment at
# start and must put back.
PLAYER_GL_INTEGRATION = "xcb_glx"
RESOLVER_LINE = "recording-resolver: asked for "
# Where the donation button is in the window's client area: inside the strip along the bottom.
DONATION_BUTTON = (520, 654)
# Where the machine's id is, in the D-Bus library's order.
MACHINE_ID_FILES = ("/var/lib/dbus/machine-id", "/etc/machine-id")
LOST_SETTING = "failed to commit changes to dconf"
# What the program may set for itself, and a program it starts must get as the player had it.
SHOWN_VARIABLES = ("DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "QT_XCB_GL_INTEGRATION")


class StartSession(Session):
    launcher_calls = None
    opener_record = None

    def add_tool(self, name, script):
        tools = os.path.join(self.tmp, "tools")
        os.makedirs(tools, exist_ok=True)
        path = os.path.join(tools, name)
        with open(path, "w") as f:
            f.write(script)
        os.chmod(path, stat.S_IRWXU)
        if not self.env["PATH"].startswith(tools + os.pathsep):
            self.env["PATH"] = tools + os.pathsep + self.env.get("PATH", "/usr/bin:/bin")

    def add_bus_launcher_stand_in(self):
        """A dbus-launch that only writes down that it was run, and fails."""
        self.launcher_calls = os.path.join(self.tmp, "dbus-launch-calls")
        self.add_tool("dbus-launch", f"#!/bin/sh\necho \"$*\" >>'{self.launcher_calls}'\nexit 1\n")

    def add_opener_stand_in(self):
        """An xdg-open that writes down its arguments and its environment, each ended by a zero
        byte, the arguments first and a line of its own between them."""
        self.opener_record = os.path.join(self.tmp, "opener-record")
        partial = self.opener_record + ".partial"
        self.add_tool("xdg-open", "#!/bin/sh\n"
                      f"{{ printf '%s\\0' \"$@\"; printf '\\n\\0'; env -0; }} >'{partial}'\n"
                      f"mv '{partial}' '{self.opener_record}'\n")

    def preload_resolver(self, resolver, shown):
        if not os.path.isfile(resolver):
            raise Failure(f"no resolver to preload at {resolver}")
        self.env["LD_PRELOAD"] = resolver
        self.env["ZELVANO_RESOLVER_SHOWS"] = ",".join(shown)
        # A sanitized program would otherwise refuse a library preloaded ahead of its runtime.
        self.env["ASAN_OPTIONS"] = "detect_leaks=0:verify_asan_link_order=0"

    def output(self):
        with open(self.app_log, errors="replace") as log:
            return log.read()

    def bus_processes(self):
        """The bus processes started from this session, as (pid, name)."""
        return started_with_home(BUS_PROGRAMS, self.env["HOME"]) if self.env else []

    def stop(self):
        left = self.bus_processes()
        super().stop()
        for pid, _ in left:
            end_process(pid)

    def mapped_files(self):
        return mapped_files(self.app.pid)


def first_paint(s):
    """Waits until the board's gray shows between its boxes."""
    gap = s.origin[0] + 182, s.origin[1] + 30
    wait_for("the window's first paint", lambda: s.screenshot().pixel(*gap) == WINDOW_GRAY)
    step("the window is painted")


def shown_values(line):
    """The variables the resolver showed in one line of its, as a dict (None where unset)."""
    values = {}
    for part in line.split("; ")[1:]:
        name, equals, value = part.partition("=")
        if equals:
            values[name] = value
        else:
            values[name.removesuffix(" unset")] = None
    return values


def banner_lookup(s):
    """Waits for the banner's host lookup and returns what the resolver showed of the program's
    environment then."""
    line = wait_for("the banner's host lookup", lambda: next(
        (line for line in s.output().splitlines() if line.startswith(RESOLVER_LINE)), None))
    step(f"the banner looked its host up: {line[len(RESOLVER_LINE):]}")
    return shown_values(line)


def read_opener_record(path):
    with open(path, "rb") as f:
        arguments, _, environment = f.read().partition(b"\n\0")
    args = [a.decode() for a in arguments.split(b"\0") if a]
    env = dict(entry.decode(errors="replace").partition("=")[::2]
               for entry in environment.split(b"\0") if entry)
    return args, env


def environment_differences(expected, got):
    """What differs between two environments, as readable lines."""
    lines = []
    for name in sorted(set(expected) | set(got)):
        if expected.get(name) != got.get(name):
            lines.append(f"{name}: the player's {expected.get(name)!r}, got {got.get(name)!r}")
    return lines


def donation_opens_with_players_environment(s, what="the donation button"):
    """Clicks the donation button and checks that the opener it starts was given the donation
    page and the player's environment, as the program was started with."""
    x, y = s.origin[0] + DONATION_BUTTON[0], s.origin[1] + DONATION_BUTTON[1]
    s.xdo("mousemove", x, y, "click", "1")
    wait_for("the donation button to start the opener", lambda: os.path.exists(s.opener_record))
    args, env = read_opener_record(s.opener_record)
    if len(args) != 1 or not args[0].startswith("https://"):
        raise Failure(f"{what}: the opener was given {args}, expected the donation page alone")
    differences = environment_differences(s.env, env)
    if differences:
        raise Failure(f"{what}: the opener did not get the player's environment:\n  " +
                      "\n  ".join(differences))
    shown = ", ".join(f"{name}={env[name]}" if name in env else f"{name} unset"
                      for name in SHOWN_VARIABLES)
    step(f"{what}: the opener got the player's environment, unchanged ({shown})")


def machine_id():
    for path in MACHINE_ID_FILES:
        try:
            with open(path) as f:
                found = f.read().strip()
        except OSError:
            continue
        if found:
            return found
    return None


def write_stale_record(s):
    """dbus-launch's record of a bus for this display, naming the X server's process."""
    machine = machine_id()
    if machine is None:
        raise Skip("this machine has no id (/etc/machine-id), under which dbus-launch would "
                   "file its record")
    display = s.env["DISPLAY"].rpartition(":")[2].partition(".")[0]
    folder = os.path.join(s.env["HOME"], ".dbus", "session-bus")
    os.makedirs(folder)
    record = os.path.join(folder, f"{machine}-{display}")
    with open(record, "w") as f:
        f.write("# This shell script was written by dbus-launch\n"
                "DBUS_SESSION_BUS_ADDRESS='unix:abstract=/tmp/dbus-zelvano-gone'\n"
                f"DBUS_SESSION_BUS_PID={s.xvfb.pid}\n"
                "DBUS_SESSION_BUS_WINDOWID=2097153\n")
    step(f"the home holds a record of a bus that has gone, naming the X server ({s.xvfb.pid})")


def home_files(s):
    """What the home holds: its files, and its folders that hold nothing, marked by a slash."""
    home = s.env["HOME"]
    return sorted(os.path.relpath(os.path.join(root, name), home)
                  for root, _, names in os.walk(home) for name in names) + \
        sorted(os.path.relpath(os.path.join(root, name), home) + "/"
               for root, names, _ in os.walk(home) for name in names
               if not os.listdir(os.path.join(root, name)))


def cancel_file_dialog(s, name, downs):
    s.menu(name, downs)
    dialog = wait_for(f"the dialog of {name} to appear", lambda: s.others())[0]
    step(f"the dialog \"{s.window_name(dialog)}\" is open; cancelling it")
    wait_for(f"the dialog of {name} to take the keyboard focus", lambda: s.run(
        "xdotool", "getwindowfocus", check=False).strip() == str(dialog).encode())
    s.xdo("key", "Escape")
    wait_for(f"the dialog of {name} to close", lambda: dialog not in s.visible_windows())


def scenario(s, resolver, stale_record, gtk_theme):
    s.start_x()
    if os.listdir(s.env["HOME"]):
        raise Failure(f"the home {s.env['HOME']} is not empty before the start")
    if stale_record:
        write_stale_record(s)
    expected_home = home_files(s)
    for proxy in ("http_proxy", "https_proxy", "all_proxy", "no_proxy"):
        s.env.pop(proxy, None)
        s.env.pop(proxy.upper(), None)
    s.env["QT_XCB_GL_INTEGRATION"] = PLAYER_GL_INTEGRATION
    # The program runs in the session's folder, as a shell there would name it; the shell that
    # runs the opener's stand-in names it so too.
    s.env["PWD"] = s.tmp
    if gtk_theme:
        s.env["QT_QPA_PLATFORMTHEME"] = "gtk3"
    s.add_bus_launcher_stand_in()
    s.add_opener_stand_in()
    s.preload_resolver(resolver, ("QT_XCB_GL_INTEGRATION", "DBUS_SESSION_BUS_ADDRESS"))
    s.start_program(read_menus=gtk_theme)
    first_paint(s)

    decoders = sorted(f for f in s.mapped_files() if IMAGE_DECODERS in f)
    if decoders:
        raise Failure(f"image decoders mapped by the first paint: {', '.join(decoders)}")
    step("no image decoder is mapped")

    inside = banner_lookup(s)
    if inside.get("QT_XCB_GL_INTEGRATION") != PLAYER_GL_INTEGRATION:
        raise Failure(f"the program's QT_XCB_GL_INTEGRATION is "
                      f"{inside.get('QT_XCB_GL_INTEGRATION')!r} after its first frame, not the "
                      f"player's {PLAYER_GL_INTEGRATION!r}")
    step(f"the player's QT_XCB_GL_INTEGRATION={PLAYER_GL_INTEGRATION} is the program's again")
    donation_opens_with_players_environment(s)

    if gtk_theme:
        cancel_file_dialog(s, "File > Load", FILE_LOAD)
        cancel_file_dialog(s, "File > Save as...", FILE_SAVE)
        # GTK saves a dialog's settings as the dialog goes; a menu opened and closed after that
        # shows that the program has dealt with the dialog's going. dconf reports on the save
        # from a thread of GLib's own straight away; nothing outside the program can see it
        # finish, so the program is ended once the menu has closed, and what it wrote is read.
        s.settle()
        s.app.terminate()
        s.app.wait(timeout=WAIT)
        lost = [line for line in s.output().splitlines() if LOST_SETTING in line]
        if lost:
            raise Failure(f"{len(lost)} warnings of settings dconf could not save, the first: "
                          f"{lost[0]}")
        step("no warning of a setting dconf could not save")
    else:
        s.check_alive()
    if os.path.exists(s.launcher_calls):
        with open(s.launcher_calls) as f:
            raise Failure(f"something asked dbus-launch for a bus: {f.read().strip()!r}")
    buses = s.bus_processes()
    if buses:
        raise Failure(f"a message bus was started: {buses}")
    step("nothing asked for a message bus")
    if gtk_theme:
        return  # file dialogs keep their own state in the home, Qt's and GTK's alike
    left = home_files(s)
    if left != expected_home:
        raise Failure(f"the home holds {left} after the game, expected {expected_home}")
    step("the home holds what it held before")


def main():
    args = sys.argv[1:]
    stale_record = "--stale-record" in args
    gtk_theme = "--gtk-theme" in args
    args = [a for a in args if a not in ("--stale-record", "--gtk-theme")]
    resolver = None
    if "--resolver" in args:
        at = args.index("--resolver")
        resolver = os.path.abspath(args[at + 1])
        del args[at:at + 2]
    if len(args) != 2 or resolver is None or (stale_record and gtk_theme):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    program, outdir = os.path.abspath(args[0]), os.path.abspath(args[1])
    os.makedirs(outdir, exist_ok=True)
    return run(StartSession(program, outdir),
               lambda s: scenario(s, resolver, stale_record, gtk_theme))


if __name__ == "__main__":
    sys.exit(main())
