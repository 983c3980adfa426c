#include "viewchildren.h"

#include <QChildEvent>
#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <utility>

namespace zelvano::webview {

ViewChildren::ViewChildren(QWidget* view, std::function<void(QWidget*)> input)
    : QObject(view), input_(std::move(input)) {
    view->installEventFilter(this);
}

bool ViewChildren::eventFilter(QObject* watched, QEvent* event) {
    // A child is still being made when it is added, so what it is can only be told a turn later.
    if (event->type() == QEvent::ChildAdded) {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child->isWidgetType())
            QMetaObject::invokeMethod(
                this, [this, added = QPointer<QObject>(child)] { take(added); },
                Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void ViewChildren::take(QObject* child) {
    if (!child)
        return;
    if (auto* box = qobject_cast<QDialog*>(child))
        box->reject();
    else
        input_(static_cast<QWidget*>(child));
}

} // namespace zelvano::webview
