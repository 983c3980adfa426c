#!/usr/bin/env python3
"""Plays a long game of the built Zelvano on a private Xvfb display, with real X input only, and
prints how its resident memory grows.

Usage: longgame.py <path to Zelvano> [--warm-up N] [--actions N] [--seed N] [--every N]
                   [--mix KIND:WEIGHT,...] [--verbose] [--screenshot PNG] [--wrap COMMAND ...]

The actions are what a player does: File > New, answers and notes through the cell popups,
Tools > Check, and saves and loads through the real file dialogs (typing the path, saying yes to
replacing a game), in a mix drawn from a generator seeded with --seed, so a seed always makes the
same moves. The first --warm-up actions (200) fill the toolkit's one-off caches (fonts, the first
file dialog, icons); the resident memory (VmRSS) after them is the base, and the growth over the
next --actions (3000) is the figure. Every --every actions (500) it prints the memory so far, so
a one-off step can be told from a steady climb. --mix plays only some kinds, to see which grows.

--wrap runs the program under a tool, every word after it being the tool's command, e.g.
  --wrap heaptrack -o /tmp/long
The memory is still the program's own process, found through its window, and at the end the
program is killed at once so the tool records what it held then, not what exit handlers left.
Two such runs, one with --actions 0, compare with heaptrack_print --diff.

The input goes through the X test extension from this process (ctypes on libX11 and libXtst,
which xdotool brings): one request an event instead of one xdotool process, so thousands of
actions take a minute or two. The X server, the program's start and the menu titles come from
the end-to-end test's session (tests/e2e/e2e_play.py).

Prints one line "long-game: key=value ..." at the end. Exit status: 0 measured, 1 failed,
77 skipped (no X server could be started here).
"""

import argparse
import ctypes
import functools
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# The test's folder gets no bytecode cache from a benchmark run.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
# Found through the path set above, hence after it.
from e2e_play import (FILE, FILE_LOAD, FILE_NEW, FILE_SAVE, SKIP, TOOLS,  # noqa: E402
                      TOOLS_CHECK, Failure, Session, Skip, step, wait_for)

# An action that does not finish in this long has gone wrong; the slowest, a file dialog on a
# busy machine, takes about a second.
ACTION_WAIT = 20.0
POLL = 0.003
# Time for deferred deletions and the file dialog's worker to finish before memory is read.
SETTLE = 2.0
# Time a tool around the program (--wrap) may take to write its record once the program ends.
WRAP_WAIT = 600

# How often each kind of action is drawn; roughly a player's mix, with a file dialog about every
# eight actions.
MIX = (("answer", 40), ("note", 28), ("check", 10), ("new", 8), ("save", 7), ("load", 7))
# Kinds only --mix asks for: loading a file that is no game, which the game refuses in a box.
EXTRA = (("refused", 0),)
GAME_NAMES = ("one", "two", "three", "four")

# Typing a path: the keysym and whether Shift is held, for the characters temporary paths use.
KEYSYMS = {"/": ("slash", False), ".": ("period", False), "-": ("minus", False),
           "_": ("underscore", True)}


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("border_width", ctypes.c_int),
                ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("c_class", ctypes.c_int),
                ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
                ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
                ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


IS_VIEWABLE = 2
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)


class X:
    """The few Xlib and XTest calls the game needs: which top-level windows are shown, where,
    which has the focus, and pointer and key events."""

    def __init__(self, display):
        self.xlib = xlib = ctypes.CDLL("libX11.so.6")
        self.xtst = xtst = ctypes.CDLL("libXtst.so.6")
        xlib.XOpenDisplay.restype = ctypes.c_void_p
        xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        xlib.XDefaultRootWindow.restype = ctypes.c_ulong
        xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        xlib.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                    ctypes.POINTER(ctypes.c_ulong),
                                    ctypes.POINTER(ctypes.c_ulong),
                                    ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                    ctypes.POINTER(ctypes.c_uint)]
        xlib.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                              ctypes.POINTER(XWindowAttributes)]
        xlib.XGetInputFocus.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_ulong),
                                        ctypes.POINTER(ctypes.c_int)]
        xlib.XFree.argtypes = [ctypes.c_void_p]
        xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        xlib.XStringToKeysym.restype = ctypes.c_ulong
        xlib.XStringToKeysym.argtypes = [ctypes.c_char_p]
        xlib.XKeysymToKeycode.restype = ctypes.c_ubyte
        xlib.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                              ctypes.c_int, ctypes.c_ulong]
        xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                              ctypes.c_ulong]
        xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                           ctypes.c_ulong]
        # A window may vanish between listing it and asking about it; Xlib's default handler
        # would end this process over that.
        self.ignore_errors = ERROR_HANDLER(lambda display, event: 0)
        xlib.XSetErrorHandler(self.ignore_errors)
        self.display = xlib.XOpenDisplay(display.encode())
        if not self.display:
            raise Failure(f"cannot open X display {display}")
        self.root = xlib.XDefaultRootWindow(self.display)
        self.keycodes = {}

    def close(self):
        self.xlib.XCloseDisplay(self.display)

    def shown(self):
        """The top-level windows on screen, bottom first; only the game runs on this display."""
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children = ctypes.POINTER(ctypes.c_ulong)()
        count = ctypes.c_uint()
        if not self.xlib.XQueryTree(self.display, self.root, ctypes.byref(root),
                                    ctypes.byref(parent), ctypes.byref(children),
                                    ctypes.byref(count)):
            return []
        windows = [children[i] for i in range(count.value)]
        if children:
            self.xlib.XFree(children)
        return [w for w in windows if self.viewable(w)]

    def viewable(self, window):
        attributes = XWindowAttributes()
        return (self.xlib.XGetWindowAttributes(self.display, window, ctypes.byref(attributes))
                and attributes.map_state == IS_VIEWABLE)

    def focus(self):
        window, revert = ctypes.c_ulong(), ctypes.c_int()
        self.xlib.XGetInputFocus(self.display, ctypes.byref(window), ctypes.byref(revert))
        return window.value

    def click(self, x, y, button):
        self.xtst.XTestFakeMotionEvent(self.display, -1, x, y, 0)
        self.xtst.XTestFakeButtonEvent(self.display, button, 1, 0)
        self.xtst.XTestFakeButtonEvent(self.display, button, 0, 0)
        self.xlib.XSync(self.display, 0)

    def keycode(self, name):
        if name not in self.keycodes:
            code = self.xlib.XKeysymToKeycode(self.display, self.xlib.XStringToKeysym(name.encode()))
            if not code:
                raise Failure(f"the X server has no key for {name}")
            self.keycodes[name] = code
        return self.keycodes[name]

    def key(self, name, shift=False):
        if shift:
            self.xtst.XTestFakeKeyEvent(self.display, self.keycode("Shift_L"), 1, 0)
        self.xtst.XTestFakeKeyEvent(self.display, self.keycode(name), 1, 0)
        self.xtst.XTestFakeKeyEvent(self.display, self.keycode(name), 0, 0)
        if shift:
            self.xtst.XTestFakeKeyEvent(self.display, self.keycode("Shift_L"), 0, 0)
        self.xlib.XSync(self.display, 0)

    def type(self, text):
        for char in text:
            if char.isascii() and char.isalnum():
                self.key(char.lower(), shift=char.isupper())
            elif char in KEYSYMS:
                self.key(*KEYSYMS[char])
            else:
                raise Failure(f"cannot type {char!r} (in {text!r})")


# The end-to-end test's wait, at the pace of a long game.
wait = functools.partial(wait_for, timeout=ACTION_WAIT, poll=POLL)


def vm_kib(pid, key):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    raise Failure(f"/proc/{pid}/status has no {key}")


class LongGame:
    def __init__(self, session, x, rng, mix=MIX):
        self.mix = mix
        self.s = session
        self.x = x
        self.rng = rng
        self.games = os.path.join(session.tmp, "games")
        os.makedirs(self.games)
        self.saved = []
        self.counts = {kind: 0 for kind, _ in MIX + EXTRA}
        self.verbose = False

    # ---- Windows and input ---------------------------------------------------------------

    def others(self):
        return [w for w in self.x.shown() if w != self.s.main]

    def open_window(self, what, opener):
        """Runs opener and returns the window it brought up."""
        wait("every other window to close", lambda: not self.others())
        opener()
        return wait(what, self.others)[-1]

    def pick(self, popup, downs, what):
        # Keyboard navigation skips the popups' disabled title and separator.
        for _ in range(downs):
            self.x.key("Down")
        self.x.key("Return")
        wait(f"{what} to close", lambda: popup not in self.x.shown())

    def menu(self, title, downs, what):
        popup = self.open_window(f"the menu of {what}",
                                 lambda: self.x.click(*self.s.menu_titles[title], 1))
        self.pick(popup, downs, what)

    def cell_popup(self, index, button, downs, what):
        popup = self.open_window(f"the {what} popup of cell {index}",
                                 lambda: self.x.click(*self.s.cell_center(index), button))
        self.pick(popup, downs, f"the {what} popup")

    def file_dialog(self, downs, path, what):
        self.menu(FILE, downs, what)
        dialog = wait("the file dialog to appear", self.others)[-1]
        # The name field has the focus once the dialog has it.
        wait("the file dialog to take the keyboard focus", lambda: self.x.focus() == dialog)
        self.x.type(path)
        self.x.key("Return")
        # A completion list that is open takes a Return for itself; saving over a game asks
        # first (its box answers to Y).
        deadline = time.monotonic() + ACTION_WAIT
        pressed = time.monotonic()
        while dialog in self.x.shown():
            if time.monotonic() > deadline:
                raise Failure(f"the file dialog of {what} did not close")
            asking = [w for w in self.others() if w != dialog]
            if asking and self.x.focus() == asking[-1]:
                self.x.key("y")
                wait("the question to close", lambda: asking[-1] not in self.x.shown())
                pressed = time.monotonic()
            elif time.monotonic() - pressed > 2.0:
                self.x.key("Return")
                pressed = time.monotonic()
            time.sleep(POLL)

    # ---- The player's actions ------------------------------------------------------------

    def act(self):
        kinds, weights = zip(*self.mix)
        kind = self.rng.choices(kinds, weights)[0]
        if kind == "load" and not self.saved:
            kind = "save"
        self.counts[kind] += 1
        if self.verbose:
            step(kind)
        getattr(self, kind)()

    def new(self):
        self.menu(FILE, FILE_NEW, "File > New")

    def answer(self):
        # Digit 0 is the popup's "empty".
        digit = self.rng.randrange(10)
        self.cell_popup(self.rng.randrange(81), 1, 1 + digit, "answer")

    def note(self):
        # Note 0 is the popup's "Clear".
        note = self.rng.choice((0,) + (1, 2, 3, 4, 5, 6, 7, 8, 9) * 3)
        self.cell_popup(self.rng.randrange(81), 3, 1 + note, "notes")

    def check(self):
        self.menu(TOOLS, TOOLS_CHECK, "Tools > Check")
        # A finished board would say "Good Job!" in a box; a random one never is, but a box
        # must not stop the game.
        for box in self.others():
            self.x.key("Return")
            wait("the box to close", lambda: box not in self.x.shown())

    def save(self):
        name = self.rng.choice(GAME_NAMES)
        path = os.path.join(self.games, name + ".SDO")
        before = os.stat(path).st_mtime_ns if os.path.exists(path) else None
        self.file_dialog(FILE_SAVE, path, "File > Save as...")
        wait(f"{path} to be written with 405 bytes", lambda: os.path.exists(path) and (
            lambda stat: stat.st_mtime_ns != before and stat.st_size == 405)(os.stat(path)))
        if path not in self.saved:
            self.saved.append(path)

    def load(self):
        self.file_dialog(FILE_LOAD, self.rng.choice(self.saved), "File > Load")

    def refused(self):
        path = os.path.join(self.games, "short.SDO")
        with open(path, "wb") as f:
            f.write(bytes(10))
        self.file_dialog(FILE_LOAD, path, "File > Load of a file too short")
        # The box takes the keyboard; other windows of the dialog may still be on their way out.
        box = wait("the box saying why the load was refused",
                   lambda: (lambda focus: focus if focus in self.others() else None)(self.x.focus()))
        self.x.key("Return")
        wait("the box to close", lambda: box not in self.x.shown())

    def play(self, actions):
        for _ in range(actions):
            self.act()
            self.s.check_alive()


def settled_memory(pid):
    time.sleep(SETTLE)
    return {key: vm_kib(pid, key) for key in ("VmRSS", "RssAnon", "RssFile")}


def program_pid(session):
    """The game's own process, which a --wrap tool may have started as its child."""
    pid = session.run("xdotool", "getwindowpid", str(session.main)).decode().strip()
    return int(pid)


def parse_mix(text):
    kinds = dict(MIX + EXTRA)
    mix = []
    for part in text.split(","):
        kind, _, weight = part.partition(":")
        if kind not in kinds or not weight.isdigit():
            raise argparse.ArgumentTypeError(f"{part!r} is not kind:weight")
        mix.append((kind, int(weight)))
    return tuple(mix)


def end_wrapped(session, pid):
    """Ends the program at once, so that a tool around it records what it held at this moment
    rather than what is left after the C library's exit handlers; then lets the tool finish."""
    try:
        os.kill(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    try:
        session.app.wait(timeout=WRAP_WAIT)
    except subprocess.TimeoutExpired:
        step(f"the tool around the program did not finish in {WRAP_WAIT} s")


def measure(game, pid, options):
    """Plays the warm-up, then the actions in chunks of --every, and returns the memory after the
    warm-up and after the last action."""
    game.play(options.warm_up)
    base = settled_memory(pid)
    step(f"after the warm-up of {options.warm_up} actions: VmRSS {base['VmRSS']} KiB "
         f"(anonymous {base['RssAnon']}, files {base['RssFile']})")
    now, done = base, 0
    while done < options.actions:
        chunk = min(options.every, options.actions - done)
        game.play(chunk)
        done += chunk
        now = settled_memory(pid)
        step(f"after {done} more actions: VmRSS {now['VmRSS']} KiB "
             f"(+{now['VmRSS'] - base['VmRSS']} KiB; anonymous {now['RssAnon']}, "
             f"files {now['RssFile']})")
    return base["VmRSS"], now["VmRSS"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program")
    parser.add_argument("--warm-up", type=int, default=200)
    parser.add_argument("--actions", type=int, default=3000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--every", type=int, default=500)
    parser.add_argument("--mix", type=parse_mix, default=MIX,
                        help="kind:weight,... out of "
                        + ",".join(kind for kind, _ in MIX + EXTRA))
    parser.add_argument("--verbose", action="store_true", help="name each action")
    parser.add_argument("--screenshot", help="where to save a picture of the screen at the end")
    parser.add_argument("--wrap", nargs=argparse.REMAINDER, default=[])
    options = parser.parse_args()

    program = os.path.abspath(options.program)
    command = options.wrap + [program]
    session = Session(command[0], tempfile.gettempdir(), args=command[1:])
    x = None
    pid = None
    status = 1
    try:
        session.start_x()
        session.start_program()
        pid = program_pid(session)
        x = X(session.env["DISPLAY"])
        game = LongGame(session, x, random.Random(options.seed), options.mix)
        game.verbose = options.verbose
        started = time.monotonic()
        base, end = measure(game, pid, options)
        per_action = (end - base) * 1024 / options.actions if options.actions else 0
        mix = ",".join(f"{kind}:{count}" for kind, count in game.counts.items() if count)
        print(f"long-game: warm_up={options.warm_up} actions={options.actions} "
              f"base_rss_kib={base} end_rss_kib={end} growth_kib={end - base} "
              f"per_action_bytes={per_action:.0f} seconds={time.monotonic() - started:.0f} "
              f"mix={mix}", flush=True)
        if options.screenshot:
            session.save_png(0, os.path.abspath(options.screenshot))
        status = 0
    except Skip as why:
        print(f"SKIPPED: {why}", flush=True)
        status = SKIP
    except Failure as why:
        print(f"FAILED: {why}", flush=True)
        if session.main is not None and session.xvfb.poll() is None:
            print(f"screenshot at failure: {session.save_png(0, 'longgame-failure.png')}",
                  flush=True)
    finally:
        if x is not None:
            x.close()
        if options.wrap and pid is not None:
            end_wrapped(session, pid)
        session.stop()
        shutil.rmtree(session.tmp, ignore_errors=True)
    return status


if __name__ == "__main__":
    sys.exit(main())
