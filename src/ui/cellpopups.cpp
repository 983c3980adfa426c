#include "cellpopups.h"

#include <QAccessible>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QWindow>

namespace {

bool onWayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

bool isInput(const QEvent& event) {
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        return event.spontaneous();
    default:
        return false;
    }
}

} // namespace

CellPopups::CellPopups(QObject* parent) : QObject(parent), canGrab_(!onWayland()) {
    if (!canGrab_)
        qApp->installEventFilter(this);
}

void CellPopups::open(QMenu& popup, const QPoint& at, const QRect& cellOnScreen) {
    if (popup_ != &popup) {
        if (popup_)
            popup_->removeEventFilter(this);
        popup_ = &popup;
        popup.installEventFilter(this);
    }
    showsAsPopup(popup, canGrab_);
    popup.popup(at);
    if (!canGrab_) {
        // Qt tells assistive technology of a shown window, but not of one of this kind.
        QAccessibleEvent shown(&popup, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
    }
    cell_ = cellOnScreen;
    swallowing_ = false;
    since_.start();
}

// Qt makes a window that does not grab into a Wayland popup placed beside its parent; the
// window's kind is read each time it is shown.
void CellPopups::showsAsPopup(QMenu& popup, bool grabbing) {
    const Qt::WindowType wanted = grabbing ? Qt::Popup : Qt::ToolTip;
    if (popup.windowType() != wanted)
        popup.setWindowFlags((popup.windowFlags() & ~Qt::WindowType_Mask) | wanted);
}

bool CellPopups::isSecondClickOnTheCell(const QEvent& event) const {
    const auto& press = static_cast<const QMouseEvent&>(event);
    const QPoint at = press.globalPosition().toPoint();
    return since_.isValid() && since_.elapsed() <= QApplication::doubleClickInterval() &&
           cell_.contains(at) && !popup_->geometry().contains(at);
}

// The program's first input on Wayland: from now on popups grab again. One that could not is
// closed by a press outside it or by Escape, as a popup would have been.
void CellPopups::noteInput(QObject* watched, QEvent& event) {
    canGrab_ = true;
    qApp->removeEventFilter(this);
    if (!popup_ || !popup_->isVisible() || popup_->windowType() == Qt::Popup)
        return;
    const bool escape =
        event.type() == QEvent::KeyPress && static_cast<QKeyEvent&>(event).key() == Qt::Key_Escape;
    const bool pressOutside =
        event.type() != QEvent::KeyPress && watched != popup_ && watched != popup_->windowHandle();
    if (escape || pressOutside)
        popup_->hide();
}

bool CellPopups::eventFilter(QObject* watched, QEvent* event) {
    if (!canGrab_ && isInput(*event))
        noteInput(watched, *event);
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
