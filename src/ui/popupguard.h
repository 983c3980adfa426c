// A popup that a release over a cell opened stays open through a second click on that cell that
// follows at once: a double-click is one click, here as everywhere in the game. Screen readers
// click twice when they cannot tell that their first click arrived (Orca does when the pointer has
// not yet moved by the time it looks), and the second click would close the popup as it opens.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QRect>

class QMenu;

class PopupClickGuard final : public QObject {
    Q_OBJECT
public:
    explicit PopupClickGuard(QObject* parent);
    // The popup has just opened for the cell at this place on the screen.
    void opened(QMenu& popup, const QRect& cellOnScreen);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isSecondClickOnTheCell(const QEvent& event) const;

    QPointer<QMenu> popup_;
    QRect cell_;
    QElapsedTimer since_;
    bool swallowing_ = false;
};
