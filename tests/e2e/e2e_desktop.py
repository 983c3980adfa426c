#!/usr/bin/env python3
"""Starts Zelvano as a desktop would, on a small private Xvfb screen, with the toolkit's own
command-line options, and checks that none of them reaches the game, that the whole window is
on the screen and that File > New shows 45 givens.

Usage: e2e_desktop.py <path to Zelvano> <folder for screenshots> [--web-module PATH]
                      [--window-manager | --small-screens]

--window-manager: instead, start the program plainly under a light window manager (openbox),
which frames the window with a title bar and borders only after it is shown, and check that the
whole frame ends up on the screen.

--small-screens: instead, under openbox on small screens (800 x 600, and 1366 x 768 at a scale of
1.25), as started and maximised, check that every row and column of the board, the strip under
it and the whole donation button are on the screen, and that nothing covers the board.

--web-module PATH: also serve the banner page from a loopback HTTPS server and check that the
program loads its web module from PATH. The server lives in private network and mount
namespaces, where the maker's host (ZELVANO_E2E_WEB_HOST) names the loopback address and the
server's own certificate is the one trusted authority; the program itself is unchanged. Needs
root; used on the installed package.

Exit status: 0 passed, 1 failed, 77 skipped (no X server could be started here).
"""

import http.server
import os
import shutil
import ssl
import subprocess
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
# Found through the path set above, hence after it.
from e2e_play import (CELL, CLIENT_H, CLIENT_W, FILE, FILE_NEW, SKIP, WAIT,  # noqa: E402
                      WINDOW_GRAY, Failure, Session, Skip, run, step, wait_for)
from processes import children_running, mapped_files  # noqa: E402

SCREEN_W, SCREEN_H = 1024, 768
DESIGNED = (244, 150)
# Options the toolkit would obey if it saw the command line: a caption, a mirrored layout and a
# style sheet that paints everything magenta.
MAGENTA = (255, 0, 255)
STYLE_SHEET = "QWidget { background: rgb(255, 0, 255); }\n"
IN_NAMESPACE = "--in-namespace"
BANNER_PATH = "/dispbanner.php"
BANNER_PAGE = b"<!doctype html><title>Banner</title><p style='background:#fd0'>Banner</p>"


class DesktopSession(Session):
    window_manager = None

    def processes(self):
        return self.app, self.window_manager, self.xvfb

    def start_window_manager(self):
        if shutil.which("openbox") is None:
            raise Skip("openbox is not installed (scripts/setup installs it)")
        # Tried a second time: now and then openbox cannot open a display that has just come up.
        for attempt in (1, 2):
            with open(os.path.join(self.tmp, "openbox.log"), "wb") as log:
                self.window_manager = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                                       cwd=self.tmp, stdout=log,
                                                       stderr=subprocess.STDOUT)
            try:
                # A window shown before the manager has taken the screen would stay unframed.
                wait_for("openbox to manage the screen", self.window_manager_ready)
                break
            except Failure:
                if attempt == 2 or self.window_manager.poll() is None:
                    raise
                step("openbox could not start; trying again")
        step("openbox manages the screen")

    def window_manager_ready(self):
        if self.window_manager.poll() is not None:
            with open(os.path.join(self.tmp, "openbox.log"), errors="replace") as log:
                raise Failure(f"openbox ended with status {self.window_manager.returncode}: "
                              f"{log.read().strip()[-800:]}")
        return b"window id #" in self.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK",
                                          check=False)

    def frame_extents(self, window):
        """The borders (left, right, top, bottom) a window manager says it put around the
        window, or None when none has."""
        out = self.run("xprop", "-id", str(window), "_NET_FRAME_EXTENTS", check=False).decode()
        values = out.partition("=")[2].split(",")
        return tuple(int(v) for v in values) if len(values) == 4 else None

    def frame(self, window):
        x, y, w, h = self.geometry(window)
        left, right, top, bottom = self.frame_extents(window) or (0, 0, 0, 0)
        return x - left, y - top, w + left + right, h + top + bottom

    def main_windows(self):
        """The visible top-level windows that look like the main window: its caption and size."""
        found = []
        for window in self.visible_windows():
            # A window may vanish while it is looked at; it is then simply not found.
            text = self.run("xwininfo", "-tree", "-stats", "-id", str(window),
                            check=False).decode(errors="replace")
            parent = text.partition("Parent window id: ")[2].partition("\n")[0]
            if ("(the root window)" in parent and f"Width: {CLIENT_W}\n" in text
                    and self.window_name(window) == "Zelvano"):
                found.append(window)
        return found


def toolkit_options(folder):
    sheet = os.path.join(folder, "magenta.qss")
    with open(sheet, "w") as f:
        f.write(STYLE_SHEET)
    return ["-qwindowtitle", "Hello", "-reverse", "-stylesheet", sheet]


def fitted_place(w, h):
    """Where a frame of this size belongs: the designed place, moved up and left just enough
    to fit the screen, and never off its top-left."""
    return max(0, min(DESIGNED[0], SCREEN_W - w)), max(0, min(DESIGNED[1], SCREEN_H - h))


def check_window_fits(s, framed=False):
    """Checks the whole frame is at its fitted place. Without a window manager the frame is the
    window itself; with one, the frame grows once the window is shown, and the window must
    still move to fit."""
    if framed:
        extents = wait_for("the window manager to frame the window",
                           lambda: s.frame_extents(s.main))
        step(f"frame extents (left, right, top, bottom): {extents}")
    try:
        x, y, w, h = wait_for("the frame to reach its fitted place", lambda: (
            lambda f: f if f[:2] == fitted_place(*f[2:]) else None)(s.frame(s.main)),
            timeout=WAIT if framed else 0)
    except Failure:
        x, y, w, h = s.frame(s.main)
        raise Failure(f"the frame ({w}x{h}) is at ({x},{y}); expected {fitted_place(w, h)}, the "
                      f"designed place moved up just enough to fit the screen") from None
    step(f"frame at ({x},{y}), {w}x{h}, on a {SCREEN_W}x{SCREEN_H} screen")
    cx, cy, _, _ = s.geometry(s.main)
    s.window_origin = (cx, cy)
    s.origin = (cx, cy + s.menubar_height)
    last_cell = s.cell_origin(80)
    if last_cell[1] + CELL > SCREEN_H or s.origin[1] + CLIENT_H > SCREEN_H:
        raise Failure("the board's last row or the donation strip is below the screen's edge")


def check_toolkit_options_ignored(s):
    gap = s.origin[0] + 182, s.origin[1] + 30
    image = wait_for("the window's background between the boxes to be the designed gray (not "
                     "the command line's style sheet)",
                     lambda: (lambda img: img if img.pixel(*gap) == WINDOW_GRAY else None)(
                         s.screenshot()))
    if s.count(image.region(*s.window_origin, CLIENT_W, SCREEN_H - s.window_origin[1]),
               MAGENTA):
        raise Failure("something in the window is painted with the command line's style sheet")
    # The caption was checked when the window was found; a mirrored menu bar would put "About"
    # where "File" belongs, and New would never be reached below.


def new_game(s):
    s.menu("File > New", FILE_NEW, title=FILE)
    shown = wait_for("45 givens to be shown", lambda: (
        lambda d: d if len(d) == 45 else None)(s.shown_digits(s.screenshot())))
    step(f"New shows {len(shown)} givens")


# ---- Small screens ---------------------------------------------------------------------------

SMALL_SCREENS = (("800x600", None), ("1366x768", "1.25"))
# The donation button's gold, as a class of colours rather than exact pixels.
DONATION_PICTURE = (62, 31)


def is_gold(pixel):
    r, g, b = pixel
    return r >= 200 and 100 <= g <= 230 and b <= 140 and r > g > b


def runs(values, least):
    """The (start, end) of each run of true values at least `least` long."""
    found, start = [], None
    for i, value in enumerate(list(values) + [False]):
        if value and start is None:
            start = i
        elif not value and start is not None:
            if i - start >= least:
                found.append((start, i - 1))
            start = None
    return found


def check_whole_game_visible(s, screen_w, screen_h, scale):
    """Checks from a screenshot that the frame is on the screen, that the board shows nine rows
    and nine columns of white cells with nothing over them, and that the strip under the board
    and the whole donation button are on the screen."""
    x, y, w, h = s.frame(s.main)
    if x < 0 or y < 0 or x + w > screen_w or y + h > screen_h:
        raise Failure(f"the frame ({w}x{h} at {x},{y}) does not fit the {screen_w}x{screen_h} "
                      f"screen")
    cx, cy, cw, ch = s.geometry(s.main)
    image = s.screenshot()
    white = (255, 255, 255)
    # Down the first column of cells and across the first row: the cells' white faces, split by
    # their bevels' shadow and the gaps between boxes.
    column_x = cx + round(8 * scale)
    rows = runs((image.pixel(column_x, yy) == white for yy in range(cy, cy + ch)),
                round(12 * scale))
    if len(rows) != 9:
        raise Failure(f"down the first column, {len(rows)} white cells show, not 9: {rows}")
    row_y = cy + (rows[0][0] + rows[0][1]) // 2
    columns = runs((image.pixel(xx, row_y) == white for xx in range(cx, cx + cw)),
                   round(12 * scale))
    if len(columns) < 9:
        raise Failure(f"across the first row, {len(columns)} white cells show, not 9")
    board_bottom = cy + rows[-1][1]
    gold = [(xx, yy) for yy in range(board_bottom, cy + ch) for xx in range(cx, cx + cw)
            if is_gold(image.pixel(xx, yy))]
    if not gold:
        raise Failure("the donation button is not on the screen below the board")
    left, right = min(p[0] for p in gold), max(p[0] for p in gold)
    top, bottom = min(p[1] for p in gold), max(p[1] for p in gold)
    least_w, least_h = (round(0.9 * n * scale) for n in DONATION_PICTURE)
    if right - left + 1 < least_w or bottom - top + 1 < least_h:
        raise Failure(f"only {right - left + 1}x{bottom - top + 1} of the donation button "
                      f"shows at ({left},{top})")
    step(f"nine rows of cells down to y={board_bottom}, the donation button at "
         f"({left},{top}) {right - left + 1}x{bottom - top + 1}, all on the screen")


def small_screen_scenario(screen, scale, maximise):
    def scenario(s):
        if scale:
            s.start_x()
            s.env["QT_SCALE_FACTOR"] = scale
        else:
            s.start_x()
        s.start_window_manager()
        s.start_program(read_menus=False, designed_size=False)
        wait_for("the window manager to frame the window", lambda: s.frame_extents(s.main))
        screen_w, screen_h = (int(n) for n in screen.split("x"))
        if maximise:
            if shutil.which("wmctrl") is None:
                raise Skip("wmctrl is not installed (scripts/setup installs it)")
            s.run("wmctrl", "-i", "-r", str(s.main), "-b", "add,maximized_vert,maximized_horz")
            wait_for("the window to be maximised", lambda: b"_NET_WM_STATE_MAXIMIZED_VERT" in s.run(
                "xprop", "-id", str(s.main), "_NET_WM_STATE", check=False))
            step(f"maximised: {s.geometry(s.main)}")

        def visible():
            try:
                check_whole_game_visible(s, screen_w, screen_h, float(scale or 1))
                return True
            except Failure as why:
                visible.last = why
                return False
        visible.last = None
        try:
            wait_for("the whole game to show", visible)
        except Failure:
            raise visible.last or Failure("the whole game never showed") from None
        s.save_png(0, f"e2e-small-{screen}{'-maximised' if maximise else ''}.png")
    return scenario


def run_small_screens(program, outdir):
    status = 0
    for screen, scale in SMALL_SCREENS:
        for maximise in (False, True):
            step(f"---- {screen}{' at scale ' + scale if scale else ''}"
                 f"{', maximised' if maximise else ''}")
            s = DesktopSession(program, outdir, screen=screen)
            result = run(s, small_screen_scenario(screen, scale, maximise))
            if result == SKIP:
                return SKIP
            status = status or result
    return status


# ---- The banner and the web module -----------------------------------------------------------

class BannerServer(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, certificate, key):
        self.requests = []
        # The page is held back until the window has been looked at, so that the window checks
        # see the program before any of its banner.
        self.release = threading.Event()
        super().__init__(("127.0.0.1", 443), BannerHandler)
        tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        tls.load_cert_chain(certificate, key)
        self.socket = tls.wrap_socket(self.socket, server_side=True)


class BannerHandler(http.server.BaseHTTPRequestHandler):
    # The program checks the page with HEAD before its web view fetches it with GET.
    def do_HEAD(self):
        self.answer(with_body=False)

    def do_GET(self):
        self.answer(with_body=True)

    def answer(self, with_body):
        self.server.requests.append(self.path)
        self.server.release.wait(WAIT)
        found = self.path == BANNER_PATH
        self.send_response(200 if found else 404)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(BANNER_PAGE) if found else 0))
        self.end_headers()
        if found and with_body:
            self.wfile.write(BANNER_PAGE)

    def log_message(self, *args):
        pass


def enter_private_network(host, folder):
    """Inside fresh network and mount namespaces: bring up loopback, let the maker's host name
    it, and trust a certificate made for it alone, without touching the machine's own network,
    /etc/hosts or certificate store. Returns the certificate and key for the server."""
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    hosts = os.path.join(folder, "hosts")
    with open(hosts, "w") as f:
        f.write(f"127.0.0.1 localhost {host}\n")
    subprocess.run(["mount", "--bind", hosts, "/etc/hosts"], check=True)

    trusted = os.path.join(folder, "certs")
    os.makedirs(trusted)
    certificate, key = os.path.join(trusted, "banner.pem"), os.path.join(folder, "banner.key")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                    "-subj", f"/CN={host}", "-addext", f"subjectAltName=DNS:{host}",
                    "-keyout", key, "-out", certificate],
                   check=True, capture_output=True)
    os.symlink("banner.pem", os.path.join(trusted, "ca-certificates.crt"))
    subprocess.run(["openssl", "rehash", trusted], check=True, capture_output=True)
    subprocess.run(["mount", "--bind", trusted, "/etc/ssl/certs"], check=True)
    return certificate, key


def check_web_module(s, server, module):
    wait_for("the program to ask for the banner page",
             lambda: BANNER_PATH in server.requests, timeout=60)
    step(f"the banner page was asked for ({len(server.requests)} requests)")
    mapped = wait_for(f"the program to load its web module {module}",
                      lambda: (s.check_alive(), module in mapped_files(s.app.pid))[1], timeout=90)
    step(f"the web module is mapped from {module}")
    # The engine's own process comes once the view is made; the view draws without GL, so the
    # main window stays the one it was.
    wait_for("the web engine's process to start",
             lambda: (s.check_alive(), children_running(s.app.pid, "QtWebEngineProcess"))[1], timeout=60)
    windows = s.main_windows()
    if windows != [s.main]:
        raise Failure(f"main windows 0x{s.main:x} before the view, {windows} with it")
    step(f"the web view is up and the main window is still 0x{s.main:x}")
    others = {f for f in mapped_files(s.app.pid) if f.endswith("zelvano_webview.so")}
    if others != {module}:
        raise Failure(f"web modules mapped: {sorted(others)}, expected only {module}")
    return mapped


def main():
    args = sys.argv[1:]
    in_namespace = IN_NAMESPACE in args
    framed = "--window-manager" in args
    small_screens = "--small-screens" in args
    args = [a for a in args if a not in (IN_NAMESPACE, "--window-manager", "--small-screens")]
    module = None
    if "--web-module" in args:
        at = args.index("--web-module")
        module = os.path.realpath(args[at + 1])
        del args[at:at + 2]
    if len(args) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    program, outdir = os.path.abspath(args[0]), os.path.abspath(args[1])
    os.makedirs(outdir, exist_ok=True)
    if small_screens:
        return run_small_screens(program, outdir)

    host = os.environ.get("ZELVANO_E2E_WEB_HOST", "zelvano.example")
    if module and not in_namespace:
        # Run again inside private namespaces, where the banner host is ours alone.
        return subprocess.run(["unshare", "--net", "--mount", "--", sys.executable,
                               os.path.abspath(__file__), *sys.argv[1:], IN_NAMESPACE]).returncode
    s = DesktopSession(program, outdir, screen=f"{SCREEN_W}x{SCREEN_H}")
    server = None
    if module:
        server = BannerServer(*enter_private_network(host, s.tmp))
        threading.Thread(target=server.serve_forever, daemon=True).start()
        step(f"serving https://{host}{BANNER_PATH} on loopback")

    def framed_scenario(s):
        s.start_x()
        s.start_window_manager()
        # The menus are not read: the window may still move while they would be.
        s.start_program(read_menus=False)
        check_window_fits(s, framed=True)
        s.save_png(0, "e2e-desktop-framed.png")

    def scenario(s):
        s.start_x()
        for proxy in ("http_proxy", "https_proxy", "all_proxy", "no_proxy"):
            s.env.pop(proxy, None)
            s.env.pop(proxy.upper(), None)
        s.args = toolkit_options(s.tmp)
        s.start_program()
        step(f"the window is captioned \"{s.window_name(s.main)}\" despite -qwindowtitle Hello")
        check_window_fits(s)
        check_toolkit_options_ignored(s)
        if module:
            server.release.set()
            check_web_module(s, server, module)
        new_game(s)
        s.save_png(s.main, "e2e-desktop.png")

    status = run(s, framed_scenario if framed else scenario)
    if server:
        server.release.set()
        server.shutdown()
    return status


if __name__ == "__main__":
    sys.exit(main())
