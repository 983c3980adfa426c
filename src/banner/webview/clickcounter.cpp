/*
 * Turns a press and release of the left or middle button into a single permission, which take()
 * spends or finds expired.
 */
#include "clickcounter.h"

#include <QEvent>
#include <QMouseEvent>

#include <utility>

namespace zelvano::webview {

namespace {

bool isClickButton(Qt::MouseButton button) {
    return button == Qt::LeftButton || button == Qt::MiddleButton;
}

} // namespace

ClickCounter::ClickCounter(QObject* parent, Clock clock)
    : QObject(parent), clock_(std::move(clock)) {}

void ClickCounter::watch(QObject* input) { input->installEventFilter(this); }

bool ClickCounter::take() {
    const bool fresh = clickedAt_ && clock_() - *clickedAt_ <= clickLifetime;
    // Cleared even when the click was too old, so a second call returns false until another click.
    clickedAt_.reset();
    return fresh;
}

bool ClickCounter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        // A press of another button sets this to false, so the release after it records no click.
        pressed_ = isClickButton(static_cast<QMouseEvent*>(event)->button());
    } else if (event->type() == QEvent::MouseButtonRelease && pressed_) {
        pressed_ = false;
        clickedAt_ = clock_();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace zelvano::webview
