// The page hears the keyboard only after the player clicked into it, and only until the player
// turns to anything else: a click anywhere else, the Tab key, another window, the window's own
// frame. It never takes the keyboard on its own, by the Tab key, or when the window is active
// again after a dialog. The game's window keeps every other key.
#pragma once

#include "windowmanagerfocus.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <optional>

class QWidget;

namespace zelvano::webview {

class KeyboardGuard : public QObject {
public:
    // Guards the view for as long as the view lives; the view owns the guard.
    explicit KeyboardGuard(QWidget* view);
    ~KeyboardGuard() override;
    KeyboardGuard(const KeyboardGuard&) = delete;
    KeyboardGuard& operator=(const KeyboardGuard&) = delete;

    // The widget that takes the page's input, made anew with each renderer.
    static void watch(QWidget* input);

    // The game takes the keyboard back from the page.
    void takeBack();

    // The window manager handed the window the keyboard, moved by what happened at time (the X
    // server's). That is the player turning to the window, unless it is the very click into the
    // page that gave the page the keyboard: window managers tell of a click before or after
    // they let the program see it.
    void windowManagerHandedOver(std::uint32_t time);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isInView(const QObject* object) const;

    QWidget* view_;
    bool held_ = false;
    // The time of the last press into the page, as the X server counts it: in 32 bits.
    std::optional<std::uint32_t> pressedIntoView_;
    std::unique_ptr<WindowManagerFocus> windowManager_;
};

} // namespace zelvano::webview
