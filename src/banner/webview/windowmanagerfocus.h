// The window manager's word that it hands a window of the program the keyboard. On X11 that is
// its WM_TAKE_FOCUS message, which comes whenever the player clicks a window of the game, its
// frame and title bar included, or turns to it from elsewhere. A click on the title bar of the
// window that has the keyboard reaches the program in no other way: the window stays active and
// no mouse event comes.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QByteArray>

#include <cstdint>
#include <functional>
#include <optional>

namespace zelvano::webview {

class WindowManagerFocus : public QAbstractNativeEventFilter {
public:
    // The names of the message, as the X display numbers them.
    struct Atoms {
        std::uint32_t protocols = 0; // WM_PROTOCOLS
        std::uint32_t takeFocus = 0; // WM_TAKE_FOCUS
    };

    // The atoms of this program's X display; nothing where the program does not run on X11.
    static std::optional<Atoms> ofThisDisplay();

    // time: the X server's time of what moved the window manager (a click, say); 0 where none.
    using Handed = std::function<void(std::uint32_t time)>;

    // Calls handed for every such message from now on, until it is destroyed.
    WindowManagerFocus(Atoms atoms, Handed handed);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    Atoms atoms_;
    Handed handed_;
};

} // namespace zelvano::webview
