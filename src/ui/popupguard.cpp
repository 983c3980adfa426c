#include "popupguard.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>

PopupClickGuard::PopupClickGuard(QObject* parent) : QObject(parent) {}

void PopupClickGuard::opened(QMenu& popup, const QRect& cellOnScreen) {
    if (popup_ != &popup) {
        if (popup_)
            popup_->removeEventFilter(this);
        popup_ = &popup;
        popup.installEventFilter(this);
    }
    cell_ = cellOnScreen;
    swallowing_ = false;
    since_.start();
}

bool PopupClickGuard::isSecondClickOnTheCell(const QEvent& event) const {
    const auto& press = static_cast<const QMouseEvent&>(event);
    const QPoint at = press.globalPosition().toPoint();
    return since_.isValid() && since_.elapsed() <= QApplication::doubleClickInterval() &&
           cell_.contains(at) && !popup_->geometry().contains(at);
}

bool PopupClickGuard::eventFilter(QObject* watched, QEvent* event) {
    if (watched != popup_)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        swallowing_ = isSecondClickOnTheCell(*event);
        return swallowing_;
    case QEvent::MouseButtonRelease:
        if (!swallowing_)
            return false;
        swallowing_ = false;
        return true;
    case QEvent::Hide:
        since_.invalidate();
        swallowing_ = false;
        return false;
    default:
        return false;
    }
}
