#include "menubarkeys.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QWindow>

namespace {

bool isBareAlt(const QKeyEvent& key) {
    return (key.key() == Qt::Key_Alt || key.key() == Qt::Key_Meta) &&
           (key.modifiers() & ~(Qt::AltModifier | Qt::MetaModifier)) == Qt::NoModifier;
}

bool isBareF10(const QKeyEvent& key) {
    return key.key() == Qt::Key_F10 && key.modifiers() == Qt::NoModifier;
}

} // namespace

MenuBarKeys::MenuBarKeys(QMenuBar& menuBar, QWindow& window)
    : QObject(&menuBar), menuBar_(menuBar) {
    window.installEventFilter(this);
}

bool MenuBarKeys::eventFilter(QObject*, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    const auto& key = static_cast<const QKeyEvent&>(*event);
    // While a screen reader listens, Qt's accessibility bridge holds every key back until the
    // reader has seen it and then delivers a copy; the menu bar has already acted on the Alt key
    // as it came from the window system, and taking the late copy for another press would turn
    // its keyboard navigation off again as soon as it came on, whenever the reader was slow to
    // answer. Only the bridge sends the window such copies.
    if (isBareAlt(key) && !event->spontaneous())
        return true;
    // The window sees each F10 once, held back or not.
    if (isBareF10(key)) {
        if (event->type() == QEvent::KeyPress && !key.isAutoRepeat())
            openFirstMenu();
        return true;
    }
    return false;
}

void MenuBarKeys::openFirstMenu() {
    const QList<QAction*> titles = menuBar_.actions();
    if (titles.isEmpty() || !titles.constFirst()->menu())
        return;
    menuBar_.setActiveAction(titles.constFirst());
    QMenu* menu = titles.constFirst()->menu();
    for (QAction* item : menu->actions()) {
        if (item->isEnabled() && !item->isSeparator()) {
            menu->setActiveAction(item);
            break;
        }
    }
}
