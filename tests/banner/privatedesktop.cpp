#include "privatedesktop.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

PrivateDesktop* PrivateDesktop::instance = nullptr;

namespace {

constexpr int startTimeoutMs = 10000;

std::string makeTemporaryDir(const char* name) {
    std::string path = std::filesystem::temp_directory_path() / (std::string(name) + "XXXXXX");
    return mkdtemp(path.data()) ? path : std::string();
}

// Starts a program with its output thrown away; home, if given, becomes its HOME.
pid_t spawn(const char* const* arguments, const std::string& home = {}, int keepFd = -1) {
    const pid_t child = fork();
    if (child != 0)
        return child;
    if (FILE* nowhere = std::fopen("/dev/null", "w")) {
        dup2(fileno(nowhere), STDOUT_FILENO);
        dup2(fileno(nowhere), STDERR_FILENO);
    }
    for (int fd = 3; fd < 256; ++fd)
        if (fd != keepFd)
            close(fd);
    if (!home.empty())
        setenv("HOME", home.c_str(), 1);
    execvp(arguments[0], const_cast<char* const*>(arguments));
    _exit(127);
}

void end(pid_t child) {
    if (child <= 0)
        return;
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
}

// The first line that xprop prints about the root window's property, if the server answers.
std::string rootProperty(const char* name) {
    const std::string command = std::string("xprop -root ") + name + " 2>/dev/null";
    FILE* answer = popen(command.c_str(), "r");
    if (!answer)
        return {};
    char line[256] = {};
    const std::string first = std::fgets(line, sizeof line, answer) ? line : "";
    pclose(answer);
    return first;
}

// The display number that the X server writes once it takes connections. It writes the digits
// and the line's end apart, and gives up, server and all, where the second write finds the pipe
// closed: so the pipe stays open until the whole line is read.
std::string displayNumberFrom(int pipe) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(startTimeoutMs);
    std::string line;
    while (line.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{pipe, POLLIN, 0};
        char part[16];
        if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            return {};
        const ssize_t got = read(pipe, part, sizeof part);
        if (got <= 0)
            return {};
        line.append(part, static_cast<std::size_t>(got));
    }
    return line.substr(0, line.find('\n'));
}

bool windowManagerRuns() {
    return rootProperty("_NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos;
}

// Whether the window manager takes new windows: it has framed one of the desktop's own. Running,
// it may still be starting, and a window that asks to be shown then may never be (the test's
// window stayed unmapped now and then). The window asks again every half second until the
// deadline.
bool windowManagerTakesWindows(std::chrono::steady_clock::time_point deadline) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t probe = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, probe, screen->root, 0, 0, 10, 10, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    const char stateName[] = "WM_STATE";
    xcb_intern_atom_reply_t* state = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, sizeof stateName - 1, stateName), nullptr);
    bool framed = false;
    auto askAgain = std::chrono::steady_clock::now();
    while (state && !framed && std::chrono::steady_clock::now() < deadline) {
        if (std::chrono::steady_clock::now() >= askAgain) {
            xcb_unmap_window(connection, probe);
            xcb_map_window(connection, probe);
            askAgain += std::chrono::milliseconds(500);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        xcb_get_property_reply_t* property = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, probe, state->atom, XCB_ATOM_ANY, 0, 2),
            nullptr);
        framed = property && property->type != XCB_NONE;
        std::free(property);
    }
    std::free(state);
    xcb_destroy_window(connection, probe);
    xcb_disconnect(connection);
    return framed;
}

} // namespace

PrivateDesktop::PrivateDesktop() {
    instance = this;
    home_ = makeTemporaryDir("zelvano-home-");
    managerHome_ = makeTemporaryDir("zelvano-wm-home-");
    if (home_.empty() || managerHome_.empty()) {
        unavailable_ = "no temporary folder could be made";
        return;
    }
    setenv("HOME", home_.c_str(), 1);
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME",
                                 "XDG_STATE_HOME", "XDG_RUNTIME_DIR"})
        unsetenv(variable);
    // Test runs of other programs on the machine may take the same display number at once.
    for (int attempt = 0; attempt < 3 && server_ <= 0; ++attempt)
        startServer();
    if (unavailable_.empty())
        startWindowManager();
    // Without a desktop the tests say why they skip, on the headless platform.
    setenv("QT_QPA_PLATFORM", unavailable_.empty() ? "xcb" : "offscreen", 1);
}

PrivateDesktop::~PrivateDesktop() {
    end(manager_);
    end(server_);
    std::error_code ignored;
    for (const std::string& dir : {home_, managerHome_})
        if (!dir.empty())
            std::filesystem::remove_all(dir, ignored);
    instance = nullptr;
}

void PrivateDesktop::startServer() {
    int number[2];
    if (pipe(number) != 0) {
        unavailable_ = "no pipe";
        return;
    }
    const std::string fd = std::to_string(number[1]);
    // Without -noreset the server starts over whenever its last client leaves, and refuses
    // connections meanwhile: the window manager, say, right after xprop's look below.
    const char* const arguments[] = {"Xvfb",        "-displayfd", fd.c_str(), "-screen",  "0",
                                     "1024x768x24", "-nolisten",  "tcp",      "-noreset", nullptr};
    server_ = spawn(arguments, {}, number[1]);
    close(number[1]);
    const std::string digits = displayNumberFrom(number[0]);
    close(number[0]);
    setenv("DISPLAY", (':' + digits).c_str(), 1);
    // xprop says "not found" of a property the root window lacks, and nothing without a server.
    if (!digits.empty() && !rootProperty("_NET_SUPPORTING_WM_CHECK").empty()) {
        unavailable_.clear();
        return;
    }
    end(server_);
    server_ = -1;
    unavailable_ = "Xvfb did not start (scripts/setup installs it)";
}

void PrivateDesktop::startWindowManager() {
    const char* const arguments[] = {"openbox", "--sm-disable", nullptr};
    manager_ = spawn(arguments, managerHome_);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(startTimeoutMs);
    while (!windowManagerRuns()) {
        if (std::chrono::steady_clock::now() > deadline ||
            waitpid(manager_, nullptr, WNOHANG) != 0) {
            unavailable_ = "openbox did not start (scripts/setup installs it)";
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!windowManagerTakesWindows(deadline))
        unavailable_ = "openbox started but framed no window";
}
