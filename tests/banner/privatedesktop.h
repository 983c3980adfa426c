// A desktop of the test's own, made before the application object: an X server on a display of
// its own with a window manager, and an empty home for the player. Real key events and a window
// manager's activation, which the headless platform does not give, reach the program here.
#pragma once

#include <string>

#include <sys/types.h>

class PrivateDesktop {
public:
    PrivateDesktop();
    ~PrivateDesktop();
    PrivateDesktop(const PrivateDesktop&) = delete;
    PrivateDesktop& operator=(const PrivateDesktop&) = delete;

    // Empty when the desktop is up; otherwise why not (a missing X server, say).
    const std::string& unavailable() const { return unavailable_; }
    // The player's home, empty until the program writes into it.
    const std::string& home() const { return home_; }

    static PrivateDesktop* instance;

private:
    void startServer();
    void startWindowManager();

    std::string unavailable_;
    std::string home_;
    std::string managerHome_;
    pid_t server_ = -1;
    pid_t manager_ = -1;
};
