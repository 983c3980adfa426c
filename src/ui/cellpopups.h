// How a cell's popup opens beside the cell and stays open until the player has chosen.
//
// A double-click on a cell is one click, here as everywhere in the game: the popup that the first
// release opened stays open through a second click on that cell that follows at once. Screen
// readers click twice when they cannot tell that their first click arrived (Orca does when the
// pointer has not yet moved by the time it looks), and the second click would close the popup as
// it opens.
//
// A Wayland compositor places a popup that takes the pointer and keyboard only for an input event
// it can name, and Qt, for a program that has had no input yet (a screen reader's first action
// comes through the accessibility bus), shows such a popup as a window of its own, wherever the
// compositor puts it. Until the program has had input there, its popups do not take the pointer
// and keyboard, so the compositor places them beside their cell; the first press outside one, or
// Escape, closes it as it would have closed a popup.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QRect>

class QMenu;
class QWidget;

class CellPopups final : public QObject {
    Q_OBJECT
public:
    explicit CellPopups(QObject* parent);
    // Opens the popup at `at` for the cell at this place on the screen.
    void open(QMenu& popup, const QPoint& at, const QRect& cellOnScreen);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isSecondClickOnTheCell(const QEvent& event) const;
    void showsAsPopup(QMenu& popup, bool grabbing);
    void noteInput(QObject* watched, QEvent& event);

    // Held as the widget it is to the filter: the filter still sees the events of a popup that
    // is being destroyed, by then no longer a QMenu.
    QPointer<QWidget> popup_;
    QRect cell_;
    QElapsedTimer since_;
    bool swallowing_ = false;
    // Whether popups can take the pointer and keyboard: everywhere but on Wayland before the
    // program's first input event.
    bool canGrab_;
};
