#include "placement.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace zelvano {

namespace {

int fittedStart(int wanted, int length, int areaStart, int areaLength) {
    const int lastFitting = areaStart + areaLength - length;
    return std::max(areaStart, std::min(wanted, lastFitting));
}

} // namespace

QPoint fittedPosition(const QRect& frame, const QRect& available) {
    return {fittedStart(frame.left(), frame.width(), available.left(), available.width()),
            fittedStart(frame.top(), frame.height(), available.top(), available.height())};
}

QPoint centredFramePosition(QSize frame, const QRect& area) {
    return {area.x() + (area.width() - frame.width()) / 2,
            area.y() + (area.height() - frame.height()) / 2};
}

FramePlacement::FramePlacement(QWidget& window, Rule rule)
    : QObject(&window), window_(window), rule_(std::move(rule)) {
    window_.installEventFilter(this);
}

QRect FramePlacement::centred(const QRect& frame, const QScreen& screen) {
    return {centredFramePosition(frame.size(), screen.geometry()), frame.size()};
}

QMargins FramePlacement::frameMargins() const {
    const QWindow* window = window_.windowHandle();
    return window ? window->frameMargins() : QMargins();
}

void FramePlacement::place() { placeAs(window_.size()); }

void FramePlacement::placeAs(QSize size) {
    const QWidget* owner = window_.parentWidget();
    const QScreen* screen = owner ? owner->screen() : window_.screen();
    if (!screen)
        return;
    const QMargins margins = frameMargins();
    placedMargins_ = margins;
    placedSize_ = size;
    // A window that fills the screen or is hidden away keeps the place the desktop gave it.
    if (window_.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
        return;
    const QRect frame = QRect(window_.geometry().topLeft(), size).marginsAdded(margins);
    const QRect client = rule_(frame, *screen).marginsRemoved(margins);
    placedSize_ = client.size();
    if (client != window_.geometry())
        window_.setGeometry(client);
}

void FramePlacement::watchFrame() {
    QWindow* window = window_.windowHandle();
    if (watchingFrame_ || !window)
        return;
    watchingFrame_ = true;
    window->installEventFilter(this);
}

bool FramePlacement::eventFilter(QObject* watched, QEvent* event) {
    if (&window_ == watched && event->type() == QEvent::Show) {
        place();
        watchFrame();
    } else if (watched == window_.windowHandle()) {
        switch (event->type()) {
        // A window manager's framing reaches the window as a move, a resize or a first expose;
        // the margins are read again after each of them.
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Expose:
            // The window's size may lag behind here, as the window system reports an earlier
            // one: the window is placed at the size it was last given.
            if (frameMargins() != placedMargins_)
                placeAs(placedSize_);
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace zelvano
