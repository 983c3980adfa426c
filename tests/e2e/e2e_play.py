#!/usr/bin/env python3
"""Plays one short game of the built Zelvano on a private Xvfb display, with real X input only.

Usage: e2e_play.py <path to Zelvano> <folder for screenshots>

Exit status: 0 passed, 1 failed, 77 skipped (no X server could be started here).
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77

# Generous, because a sanitized build on a busy two-core machine can take seconds to react.
WAIT = 30.0
POLL = 0.1

CLIENT_W, CLIENT_H = 551, 670
CELL = 60
WINDOW_GRAY = (160, 160, 164)
RED = (255, 0, 0)
ANSWER_GRAY = (128, 128, 128)


# The digits' inks as classes of colour: an antialiased glyph covers whole pixels in its own
# colour and mixes it with the white cell at its edges, and how many pixels it covers whole
# depends on the fonts, so the pixels are classed rather than matched exactly.
def is_red_ink(pixel):
    r, g, b = pixel
    return r >= 200 and g <= 80 and b <= 80


def is_answer_gray_ink(pixel):
    return max(pixel) - min(pixel) <= 6 and 112 <= min(pixel) and max(pixel) <= 144


def is_black_ink(pixel):
    return max(pixel) <= 48

FIRST_ANSWER = 7
NOTES = (5, 3)

# Item positions counted in Down presses from a freshly opened menu; the popups' disabled title and
# separator are skipped by keyboard navigation, so "empty"/"Clear" is one press and digit d is d+1.
FILE, TOOLS = 0, 1
FILE_NEW, FILE_SAVE, FILE_LOAD, FILE_INPUT = 1, 2, 3, 4
TOOLS_CHECK = 1


class Failure(Exception):
    pass


class Skip(Exception):
    pass


START = time.monotonic()


def step(message):
    print(f"[{time.monotonic() - START:6.1f}s] {message}", flush=True)


def wait_for(what, probe, timeout=WAIT, poll=POLL):
    """Polls probe() every poll seconds until it returns something truthy; fails naming what
    never happened."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(poll)


class Image:
    """A screenshot in memory, read from ImageMagick's binary PPM so no imaging module is needed."""

    def __init__(self, data):
        fields = []
        pos = 0
        while len(fields) < 4:
            while data[pos:pos + 1].isspace():
                pos += 1
            if data[pos:pos + 1] == b"#":
                pos = data.index(b"\n", pos)
                continue
            end = pos
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[pos:end])
            pos = end
        if fields[0] != b"P6" or int(fields[3]) != 255:
            raise Failure(f"unexpected screenshot format {fields[0]!r} maxval {fields[3]!r}")
        self.width, self.height = int(fields[1]), int(fields[2])
        self.pixels = data[pos + 1:pos + 1 + 3 * self.width * self.height]

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.pixels[i:i + 3])

    def region(self, x, y, w, h):
        return [self.pixel(x + dx, y + dy) for dy in range(h) for dx in range(w)]


class Session:
    TMP_PREFIX = "zelvano-e2e-"

    def __init__(self, program, outdir, screen="1280x1024", args=()):
        self.program = program
        self.outdir = outdir
        self.screen = screen
        self.args = list(args)
        self.tmp = tempfile.mkdtemp(prefix=self.TMP_PREFIX)
        self.xvfb = None  # the display server: Xvfb, or what a session of another kind runs
        self.app = None
        self.app_log = None
        self.env = None
        self.main = None
        self.origin = None  # screen point of the client area's top-left corner
        self.window_origin = None
        self.menubar_height = None
        self.menu_titles = None

    # ---- X server and program --------------------------------------------------------------

    def start_x(self):
        for tool in ("Xvfb", "xdotool", "xwininfo", "import"):
            if shutil.which(tool) is None:
                raise Skip(f"{tool} is not installed (scripts/setup installs it)")
        display = self.start_xvfb()
        env = self.private_env()
        env.update({"DISPLAY": display, "QTWEBENGINE_DISABLE_SANDBOX": "1"})
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        self.env = env

    def start_xvfb(self):
        """Starts Xvfb on a display number it picks itself, as self.xvfb; returns the display's
        name. Skips where no X server can start here."""
        read_fd, write_fd = os.pipe()
        with open(os.path.join(self.tmp, "xvfb.log"), "wb") as xvfb_log:
            self.xvfb = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{self.screen}x24",
                 "-nolisten", "tcp", "-noreset"],
                pass_fds=(write_fd,), stdout=xvfb_log, stderr=subprocess.STDOUT)
        os.close(write_fd)
        number = b""
        deadline = time.monotonic() + WAIT
        os.set_blocking(read_fd, False)
        while not number.endswith(b"\n"):
            try:
                chunk = os.read(read_fd, 16)
            except BlockingIOError:
                chunk = None
            if chunk == b"" or self.xvfb.poll() is not None:
                break
            if chunk:
                number += chunk
            elif time.monotonic() > deadline:
                break
            else:
                time.sleep(POLL)
        os.close(read_fd)
        if not number.strip().isdigit():
            with open(os.path.join(self.tmp, "xvfb.log"), errors="replace") as log:
                detail = log.read().strip()[-800:]
            raise Skip(f"no X server could be started here (Xvfb said: {detail or 'nothing'})")
        display = ":" + number.decode().strip()
        step(f"Xvfb runs on display {display}")
        return display

    def private_env(self):
        """The caller's environment for the program, with a home and a runtime folder of the
        session's own, and none of the caller's Qt, XDG, Wayland or X settings."""
        home = os.path.join(self.tmp, "home")
        runtime = os.path.join(self.tmp, "runtime")
        os.makedirs(home)
        os.makedirs(runtime, mode=0o700)
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("QT_", "XDG_", "WAYLAND_")) and k != "DISPLAY"}
        env.update({
            "HOME": home,
            "XDG_RUNTIME_DIR": runtime,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            "ASAN_OPTIONS": "detect_leaks=0",
            "LIBGL_ALWAYS_SOFTWARE": "1",
            "LC_ALL": "C.UTF-8",
        })
        return env

    def start_program(self, read_menus=True, designed_size=True):
        """Starts the program and finds its window; unless designed_size is false (a screen too
        small for it), the window must be at its designed size."""
        step(f"starting {self.program}")
        self.app_log = os.path.join(self.tmp, "zelvano.log")
        with open(self.app_log, "wb") as log:
            self.app = subprocess.Popen([self.program, *self.args], env=self.env, cwd=self.tmp,
                                        stdout=log, stderr=subprocess.STDOUT)

        def mapped():
            self.check_alive()
            windows = self.visible_windows()
            return windows and [w for w in windows if self.window_name(w) == "Zelvano"]
        found = wait_for("the main window titled \"Zelvano\" to be shown", mapped)
        if len(found) != 1:
            raise Failure(f"expected one visible window at start, found {len(found)}")
        self.main = found[0]
        x, y, w, h = self.geometry(self.main)
        step(f"main window 0x{self.main:x} at ({x},{y}) size {w}x{h}")
        if designed_size and (w != CLIENT_W or h <= CLIENT_H):
            raise Failure(f"main window is {w}x{h}, expected {CLIENT_W} wide and taller than "
                          f"{CLIENT_H} (client area plus menu bar)")
        self.window_origin = (x, y)
        self.menubar_height = h - CLIENT_H
        self.origin = (x, y + self.menubar_height)
        step(f"menu bar {self.menubar_height} px high; board origin at {self.origin}")
        if read_menus:
            self.find_menu_titles()

    def ignores(self, signum):
        """Whether the running program ignores the signal, as the kernel records it."""
        with open(f"/proc/{self.app.pid}/status") as status:
            mask = next(int(line.split()[1], 16) for line in status if line.startswith("SigIgn:"))
        return bool(mask >> (signum - 1) & 1)

    def find_menu_titles(self):
        """Finds the four menu titles as runs of dark columns in the menu bar, since their
        widths depend on the fonts installed."""
        x0, y0 = self.window_origin
        image = wait_for("the menu bar to be drawn", lambda: (
            lambda img: img if img.pixel(x0 + CLIENT_W - 2, y0 + 2) != (0, 0, 0) else None)(
                self.screenshot()))
        dark = [any(min(image.pixel(x0 + x, y0 + y)) < 120 for y in range(self.menubar_height))
                for x in range(CLIENT_W)]
        runs = []
        for x, ink in enumerate(dark):
            if not ink:
                continue
            if runs and x - runs[-1][1] <= 5:
                runs[-1][1] = x
            else:
                runs.append([x, x])
        if len(runs) != 4:
            raise Failure(f"expected the four menu titles File, Tools, Level, About in the menu "
                          f"bar, found {len(runs)} runs of text at {runs}")
        self.menu_titles = [(x0 + (a + b) // 2, y0 + self.menubar_height // 2) for a, b in runs]
        step(f"menu titles at {self.menu_titles}")

    def check_alive(self):
        if self.app is not None and self.app.poll() is not None:
            raise Failure(f"Zelvano ended unexpectedly with status {self.app.returncode}")

    def processes(self):
        """What this session started, in the order to end it."""
        return self.app, self.xvfb

    def stop(self):
        for process in self.processes():
            if process is not None and process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()

    # ---- X helpers -------------------------------------------------------------------------

    def run(self, *args, check=True):
        result = subprocess.run(list(args), env=self.env, capture_output=True, timeout=WAIT)
        if check and result.returncode != 0:
            raise Failure(f"{' '.join(args)} failed ({result.returncode}): "
                          f"{result.stderr.decode(errors='replace').strip()}")
        return result.stdout

    def xdo(self, *args):
        self.run("xdotool", *[str(a) for a in args])

    def visible_windows(self):
        # Popups, dialogs and the main window all carry the program's class; nothing else runs here.
        while True:
            result = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "Zelvano"],
                                    env=self.env, capture_output=True, timeout=WAIT)
            # This xdotool gives up on the whole search when a window it is looking at goes
            # meanwhile (a closing popup or dialog): that window has gone, so it looks again.
            if b"BadWindow" not in result.stderr:
                return [int(w) for w in result.stdout.split()]

    def window_name(self, window):
        return self.run("xdotool", "getwindowname", str(window), check=False).decode(
            errors="replace").strip()

    def geometry(self, window):
        out = self.run("xwininfo", "-id", str(window)).decode()
        values = {}
        for line in out.splitlines():
            key, _, value = line.strip().partition(":")
            values[key] = value.strip()
        return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
                int(values["Width"]), int(values["Height"]))

    def others(self):
        return [w for w in self.visible_windows() if w != self.main]

    def screenshot(self):
        self.check_alive()
        return Image(self.run("import", "-silent", "-window", "root", "-depth", "8", "ppm:-"))

    def save_png(self, window, name):
        path = os.path.join(self.outdir, name)
        self.run("import", "-silent", "-window", str(window) if window else "root", path)
        return path

    # ---- Board geometry and what a cell shows ----------------------------------------------

    def cell_origin(self, index):
        row, col = divmod(index, 9)
        return (self.origin[0] + CELL * col + 5 * (col // 3),
                self.origin[1] + CELL * row + 5 * (row // 3))

    def cell_center(self, index):
        x, y = self.cell_origin(index)
        return x + CELL // 2, y + CELL // 2

    def digit_pixels(self, image, index):
        # Below the notes, inside the bevels: where the large centred digit is drawn.
        x, y = self.cell_origin(index)
        return image.region(x + 8, y + 17, 44, 36)

    def note_pixels(self, image, index):
        x, y = self.cell_origin(index)
        return image.region(x + 4, y + 3, 40, 13)

    @staticmethod
    def inked(pixels):
        return sum(1 for p in pixels if min(p) < 200)

    @staticmethod
    def count(pixels, colour):
        return sum(1 for p in pixels if p == colour)

    @staticmethod
    def count_ink(pixels, ink):
        """How many pixels are of the class of colour that ink() tells."""
        return sum(1 for p in pixels if ink(p))

    def shown_digits(self, image):
        return {i for i in range(81) if self.inked(self.digit_pixels(image, i)) > 20}

    def noted_cells(self, image):
        return {i for i in range(81) if self.inked(self.note_pixels(image, i)) > 3}

    # ---- Input -----------------------------------------------------------------------------

    def wait_no_popup(self, what):
        wait_for(f"{what} to close", lambda: not self.others())

    def open_popup(self, what, opener):
        before = set(self.visible_windows())
        opener()
        found = wait_for(f"{what} to appear",
                         lambda: [w for w in self.visible_windows() if w not in before])
        return found[0]

    def choose(self, downs):
        self.xdo("key", "--delay", "60", *(["Down"] * downs), "Return")

    def menu(self, name, downs, title=FILE):
        """Opens a menu by a click on its title, which leaves no item active, then picks an item
        with the keyboard."""
        step(f"menu {name}")
        self.wait_no_popup("every popup")
        popup = self.open_popup(f"the menu of {name}", lambda: self.xdo(
            "mousemove", *self.menu_titles[title], "click", "1"))
        self.choose(downs)
        wait_for(f"the menu of {name} to close", lambda: popup not in self.visible_windows())

    def cell_popup(self, index, button, downs, what):
        x, y = self.cell_center(index)
        popup = self.open_popup(f"the {what} popup of cell {index}",
                                lambda: self.xdo("mousemove", x, y, "click", button))
        px, py, _, _ = self.geometry(popup)
        cx, _ = self.cell_origin(index)
        if px != cx + CELL or py != y:
            raise Failure(f"the {what} popup opened at ({px},{py}), expected just right of the "
                          f"cell at the pointer's height ({cx + CELL},{y})")
        self.choose(downs)
        wait_for(f"the {what} popup to close", lambda: popup not in self.visible_windows())

    def settle(self):
        """Opens and closes a menu, so everything queued before it has been handled and painted."""
        popup = self.open_popup("the File menu", lambda: self.xdo(
            "mousemove", *self.menu_titles[FILE], "click", "1"))
        self.xdo("key", "Escape")
        wait_for("the File menu to close", lambda: popup not in self.visible_windows())
        # Park the pointer on the gap between boxes, where nothing reacts to it (a tooltip
        # would count as a window the program opened).
        self.xdo("mousemove", self.origin[0] + 182, self.origin[1] + 182)
        # The board under the closed menu shows the X server's bare background until the
        # program has painted it again: wait for two screenshots alike.
        shots = [self.screenshot()]

        def repainted():
            shots.append(self.screenshot())
            return shots[-1].pixels == shots[-2].pixels
        wait_for("the board under the menu to be painted again", repainted)

    def file_dialog(self, menu_name, downs, path):
        self.menu(menu_name, downs)
        dialog = wait_for("the file dialog to appear", lambda: self.others())[0]
        step(f"file dialog \"{self.window_name(dialog)}\" is open; typing {path}")
        # The name field has the focus when the dialog opens; give it a moment to take it.
        wait_for("the file dialog to take the keyboard focus",
                 lambda: self.run("xdotool", "getwindowfocus", check=False).strip()
                 == str(dialog).encode())
        self.xdo("type", "--delay", "20", path)
        self.xdo("key", "Return")
        # A completion list that is open takes the first Return for itself.
        for _ in range(3):
            try:
                wait_for("the file dialog to close", lambda: dialog not in self.visible_windows(),
                         timeout=5)
                return
            except Failure:
                step("the dialog is still open; pressing Return again")
                self.xdo("key", "Return")
        wait_for("the file dialog to close", lambda: dialog not in self.visible_windows())


# ---- Checks on the saved file ------------------------------------------------------------------

def valid_grid(digits):
    groups = []
    for i in range(9):
        groups.append([9 * i + c for c in range(9)])
        groups.append([9 * r + i for r in range(9)])
        br, bc = 3 * (i // 3), 3 * (i % 3)
        groups.append([9 * (br + r) + bc + c for r in range(3) for c in range(3)])
    return all(sorted(digits[j] for j in g) == list(range(1, 10)) for g in groups)


def check_file(data, answered, answer_digit, noted, notes, shown_after_new):
    if len(data) != 405:
        raise Failure(f"the saved file has {len(data)} bytes, expected 405")
    board, note_bytes = data[:81], data[81:]
    step("saved board: " + " ".join(f"{b:02x}" for b in board))
    if board[answered] != 0x40 | answer_digit:
        raise Failure(f"cell {answered} holds 0x{board[answered]:02x}, expected the answer "
                      f"0x{0x40 | answer_digit:02x}")
    slots = list(note_bytes[4 * noted:4 * noted + 4])
    if slots != list(notes) + [0] * (4 - len(notes)):
        raise Failure(f"cell {noted} has note slots {slots}, expected {list(notes)} then zeros")
    other_notes = [i for i in range(81) if i != noted and any(note_bytes[4 * i:4 * i + 4])]
    if other_notes:
        raise Failure(f"cells {other_notes} have notes nobody made")
    givens = {i for i in range(81) if board[i] & 0x10}
    if len(givens) != 45:
        raise Failure(f"{len(givens)} cells are givens, expected 45 (Level 1)")
    for i in range(81):
        if i == answered:
            continue
        digit = board[i] & 0x0F
        flags = board[i] & 0xF0
        if not 1 <= digit <= 9 or flags not in (0, 0x10):
            raise Failure(f"cell {i} holds 0x{board[i]:02x}, expected a given or a hidden digit")
    if givens != shown_after_new:
        raise Failure(f"the screen showed digits in cells {sorted(shown_after_new)} after New, "
                      f"but the givens are {sorted(givens)}")
    row0 = {board[c] & 0x0F for c in range(1, 9)}
    solution = ({1, 2, 3, 4, 5, 6, 7, 8, 9} - row0)
    if len(solution) != 1:
        raise Failure(f"row 0 apart from the answered cell holds repeated digits: {sorted(row0)}")
    solution = solution.pop()
    digits = [b & 0x0F for b in board]
    digits[answered] = solution
    if not valid_grid(digits):
        raise Failure("the 81 digits (with the answered cell's solution) are not a solved Sudoku")
    return solution


# ---- The game --------------------------------------------------------------------------------

def play(s):
    s.start_x()
    s.start_program()
    # A file-size limit must end a save with an error box, not end the program.
    if not s.ignores(signal.SIGXFSZ):
        raise Failure("the program does not ignore SIGXFSZ")
    step("the program ignores SIGXFSZ")

    image = s.screenshot()
    gap = s.origin[0] + 182, s.origin[1] + 30
    if image.pixel(*gap) != WINDOW_GRAY or image.pixel(*s.cell_center(0)) != (255, 255, 255):
        raise Failure(f"the board is not where expected: gap pixel {image.pixel(*gap)}, "
                      f"first cell {image.pixel(*s.cell_center(0))}")
    if s.shown_digits(image):
        raise Failure("cells show digits before any game was started")

    s.menu("File > New", FILE_NEW)
    shown = wait_for("45 givens to be shown", lambda: (
        lambda d: d if len(d) == 45 else None)(s.shown_digits(s.screenshot())))
    step(f"New shows givens in cells {sorted(shown)}")
    if 0 in shown:
        raise Failure("the top-left cell shows a given after New")
    answered = 0
    noted = min(i for i in range(1, 81) if i not in shown)

    def answer(digit):
        step(f"answering {digit} in cell {answered} through the answer popup")
        before = s.digit_pixels(s.screenshot(), answered)
        s.cell_popup(answered, 1, 1 + digit, "answer")
        wait_for(f"cell {answered} to show {digit} in gray", lambda: (
            lambda now: now != before and s.count_ink(now, is_answer_gray_ink) > 20)(
                s.digit_pixels(s.screenshot(), answered)))

    def check():
        s.menu("Tools > Check", TOOLS_CHECK, title=TOOLS)
        s.settle()
        if s.others():
            raise Failure("Check opened a window, though the board is not finished")
        image = s.screenshot()
        red = [i for i in range(81) if s.count_ink(s.digit_pixels(image, i), is_red_ink) > 20]
        step(f"after Check the cells shown red are {red}")
        return image, red

    answer(FIRST_ANSWER)

    for note in NOTES:
        step(f"adding note {note} in cell {noted} through the notes popup")
        before = s.inked(s.note_pixels(s.screenshot(), noted))
        s.cell_popup(noted, 3, 1 + note, "notes")
        wait_for(f"the notes of cell {noted} to grow",
                 lambda: s.inked(s.note_pixels(s.screenshot(), noted)) > before)

    checked, red_cells = check()
    first_red = answered in red_cells
    answer_digit = FIRST_ANSWER
    if not first_red:
        # The first guess was the hidden solution (one game in nine); a second, different digit
        # cannot be, so the check below always has a repetition to mark.
        answer_digit = FIRST_ANSWER % 9 + 1
        step(f"{FIRST_ANSWER} went unmarked, so it should be the solution there; "
             f"answering {answer_digit} instead")
        answer(answer_digit)
        checked, red_cells = check()
        if answered not in red_cells:
            raise Failure(f"Check did not mark {answer_digit} red in cell {answered}, though "
                          f"{FIRST_ANSWER} was accepted there before")
    s.save_png(s.main, "e2e-checked.png")

    game = os.path.join(s.tmp, "games", "e2e-game.SDO")
    os.makedirs(os.path.dirname(game))
    s.file_dialog("File > Save as...", FILE_SAVE, game)
    wait_for(f"{game} to hold 405 bytes",
             lambda: os.path.exists(game) and os.path.getsize(game) == 405)
    with open(game, "rb") as f:
        data = f.read()
    step(f"saved {game} ({len(data)} bytes)")

    s.menu("File > Input (on)", FILE_INPUT)
    wait_for("the caption \"Su Doku - INPUT MODE\"",
             lambda: s.window_name(s.main) == "Su Doku - INPUT MODE")
    wait_for("the board to be emptied", lambda: (
        lambda img: not s.shown_digits(img) and not s.noted_cells(img))(s.screenshot()))
    s.menu("File > Input (off)", FILE_INPUT)
    wait_for("the caption \"Su Doku\"", lambda: s.window_name(s.main) == "Su Doku")
    s.settle()
    if s.shown_digits(s.screenshot()):
        raise Failure("leaving input mode brought digits back")

    s.file_dialog("File > Load", FILE_LOAD, game)
    expected = shown | {answered}
    wait_for("the loaded game to be shown", lambda: (
        lambda img: s.shown_digits(img) == expected and s.noted_cells(img) == {noted})(
            s.screenshot()))
    s.settle()
    loaded = s.screenshot()
    if s.window_name(s.main) != "Su Doku":
        raise Failure(f"the caption after Load is \"{s.window_name(s.main)}\"")

    # The loaded board must look as it did when saved, except that red marks come back in their
    # own colours: a red cell must show the same glyph in black (given) or gray (answer).
    for i in range(81):
        x, y = s.cell_origin(i)
        was, now = checked.region(x, y, CELL, CELL), loaded.region(x, y, CELL, CELL)
        if was == now:
            continue
        if i not in red_cells:
            raise Failure(f"cell {i} looks different after the load, and no check had marked it")
        # Compare how much of each pixel the glyph covers, judged by the green channel, which
        # red lacks as fully as black does and gray does by half.
        ink = ANSWER_GRAY if i == answered else (0, 0, 0)
        ink_class = is_answer_gray_ink if i == answered else is_black_ink
        worst = max(abs((255 - a[1]) / 255 - (255 - b[1]) / (255 - ink[1]))
                    for a, b in zip(was, now) if a != b)
        if s.count_ink(now, is_red_ink) or worst > 0.2 or s.count_ink(now, ink_class) < 20:
            raise Failure(f"cell {i}, marked red before saving, does not show the same digit in "
                          f"{'gray' if ink == ANSWER_GRAY else 'black'} after the load "
                          f"(coverage differs by up to {worst:.2f})")
        step(f"cell {i}: red before saving, its own colour after the load (coverage differs by "
             f"up to {worst:.2f})")
    if s.count_ink(s.digit_pixels(loaded, answered), is_answer_gray_ink) <= 20:
        raise Failure("the loaded answer is not gray")
    step("the loaded board looks as it did when saved (red marks back in their own colours)")

    solution = check_file(data, answered, answer_digit, noted, NOTES, shown)
    step(f"the file holds 45 givens, answer {answer_digit} in cell {answered}, notes "
         f"{list(NOTES)} in cell {noted}; the solved grid is valid with {solution} in cell "
         f"{answered}")
    if first_red == (solution == FIRST_ANSWER):
        raise Failure(f"after the first Check the answer {FIRST_ANSWER} was "
                      f"{'red' if first_red else 'not red'}, but the solution there is "
                      f"{solution}")
    step("the check marked the answer red exactly when it differs from the solution")

    s.check_alive()
    path = s.save_png(s.main, "e2e-final.png")
    step(f"final screenshot: {path}")


def run_from_command_line(session_class, scenario, usage):
    """Runs scenario on a session_class for "<program> <screenshot folder>" on the command line;
    returns the exit status (2 for a wrong command line, with usage)."""
    if len(sys.argv) != 3:
        print(usage.strip(), file=sys.stderr)
        return 2
    program, outdir = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    os.makedirs(outdir, exist_ok=True)
    return run(session_class(program, outdir), scenario)


def main():
    return run_from_command_line(Session, play, __doc__)


def run(s, scenario):
    """Runs scenario(s) and reports it; returns the exit status (0 passed, 1 failed, 77 skipped)."""
    status = 1
    try:
        scenario(s)
        status = 0
        step("PASSED")
    except Skip as why:
        print(f"SKIPPED: {why}", flush=True)
        status = SKIP
    except Failure as why:
        print(f"FAILED: {why}", flush=True)
    except Exception as why:  # the report must reach the log whatever broke
        print(f"FAILED: {type(why).__name__}: {why}", flush=True)
    if status == 1 and s.main is not None and s.xvfb.poll() is None:
        try:
            print(f"screenshot at failure: {s.save_png(0, 'e2e-failure.png')}", flush=True)
        except Exception as why:
            print(f"(no screenshot at failure: {why})", flush=True)
    s.stop()
    if s.app_log and os.path.exists(s.app_log):
        with open(s.app_log, errors="replace") as log:
            text = log.read()
        if "ERROR: AddressSanitizer" in text or "runtime error:" in text:
            print("FAILED: the sanitizers reported an error", flush=True)
            status = 1
        if text.strip() and status != 0 or "Sanitizer" in text:
            print("---- Zelvano's output ----\n" + text[-6000:], flush=True)
    if status == 0 or os.environ.get("ZELVANO_E2E_KEEP") is None:
        shutil.rmtree(s.tmp, ignore_errors=True)
    else:
        print(f"kept {s.tmp}", flush=True)
    return status


if __name__ == "__main__":
    sys.exit(main())
