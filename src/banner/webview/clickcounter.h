// The player's clicks in the banner's view. The engine's own idea of a user gesture covers a
// script that runs inside a click's handler, which may then open any number of addresses; this
// counts real presses and releases on the widget that takes the view's input, one address each.
#pragma once

#include "steadyclock.h"

#include <QObject>

#include <chrono>
#include <optional>

namespace zelvano::webview {

// A click lets the page leave the strip once, and only soon after it: long enough for a page's
// click handler to run, too short for a script to save the click up for later.
inline constexpr std::chrono::milliseconds clickLifetime{5000};

class ClickCounter : public QObject {
public:
    explicit ClickCounter(QObject* parent, Clock clock = steadyNow);

    // The widget that takes the view's input; the engine makes a new one with each renderer.
    void watch(QObject* input);

    // Whether the player clicked within the click's lifetime; each click is taken once.
    bool take();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Clock clock_;
    bool pressed_ = false;
    std::optional<std::chrono::milliseconds> clickedAt_;
};

} // namespace zelvano::webview
