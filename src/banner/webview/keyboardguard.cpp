#include "keyboardguard.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

namespace zelvano::webview {

namespace {

bool isInside(const QObject* object, const QObject* ancestor) {
    for (; object; object = object->parent())
        if (object == ancestor)
            return true;
    return false;
}

// The keys that move on to the next control: pressed in the page, they turn to the game.
bool movesOn(const QEvent* event) {
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Tab || key == Qt::Key_Backtab;
}

} // namespace

KeyboardGuard::KeyboardGuard(QWidget* view) : QObject(view), view_(view) {
    view_->setFocusPolicy(Qt::ClickFocus);
    qApp->installEventFilter(this);
    if (const std::optional<WindowManagerFocus::Atoms> atoms = WindowManagerFocus::ofThisDisplay())
        windowManager_ = std::make_unique<WindowManagerFocus>(
            *atoms, [this](std::uint32_t time) { windowManagerHandedOver(time); });
}

KeyboardGuard::~KeyboardGuard() = default;

void KeyboardGuard::watch(QWidget* input) { input->setFocusPolicy(Qt::ClickFocus); }

void KeyboardGuard::takeBack() {
    held_ = false;
    QWidget* focused = QApplication::focusWidget();
    if (focused && isInView(focused))
        focused->clearFocus();
}

void KeyboardGuard::windowManagerHandedOver(std::uint32_t time) {
    if (time == 0 || time != pressedIntoView_)
        takeBack();
}

bool KeyboardGuard::isInView(const QObject* object) const { return isInside(object, view_); }

bool KeyboardGuard::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // Seen first by the window the press is in, before any widget takes the focus.
        if (watched->isWindowType()) {
            const auto* press = static_cast<QMouseEvent*>(event);
            if (isInView(QApplication::widgetAt(press->globalPosition().toPoint())))
                pressedIntoView_ = static_cast<std::uint32_t>(press->timestamp());
            else
                takeBack();
        }
        break;
    case QEvent::FocusIn:
        if (isInView(watched)) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::MouseFocusReason || (reason == Qt::PopupFocusReason && held_)) {
                held_ = true;
            } else {
                // Not in the middle of handing the focus over: a turn later.
                QTimer::singleShot(0, this, [this] { takeBack(); });
                return true;
            }
        }
        break;
    case QEvent::WindowDeactivate:
        // A dialog, another program: whatever the player turns to, the page loses the keys,
        // and the window's focus is no longer in the page when the window is active again, so
        // that the first key after the player's return reaches the game.
        if (watched == view_->window())
            takeBack();
        break;
    case QEvent::FocusOut:
        if (isInView(watched) && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
            held_ = false;
        break;
    case QEvent::KeyPress:
        if (held_ && isInView(watched) && movesOn(event)) {
            takeBack();
            return true;
        }
        [[fallthrough]];
    case QEvent::ShortcutOverride:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
        if (!held_ && isInView(watched))
            return true;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace zelvano::webview
