// The menu bar from the keyboard, as desktops reach any menu bar: Alt alone, by Qt's own menu
// navigation, and F10, which opens the first menu as GTK's desktops have it. Neither is a
// shortcut to a command.
#pragma once

#include <QObject>

class QMenuBar;
class QWindow;

class MenuBarKeys final : public QObject {
    Q_OBJECT
public:
    // Watches the key events that reach the window the menu bar is in.
    MenuBarKeys(QMenuBar& menuBar, QWindow& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openFirstMenu();

    QMenuBar& menuBar_;
};
