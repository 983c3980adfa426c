// How assistive technology sees the board: a table of nine rows and nine columns whose cells
// offer the two things a mouse does to them, "Press" (the answer popup) and "ShowMenu" (the notes
// popup), so that a player who cannot see the board can play it. A screen reader reviewing the
// board reads each cell's name, so the name is what the cell shows; its row and column come from
// the table, and its description says them too.
#pragma once

#include <QString>
#include <QWidget>

// Teaches Qt's accessibility layer the board, its cells and the announcer; once per program is
// enough, more calls do nothing.
void installBoardAccessibility();

// What a cell shows, as its name says it.
struct ShownCell {
    QString digit;         // the digit on the cell, or nothing
    bool answer = false;   // the digit is the player's answer, not a given
    QString notes;         // the note label's text ("1 5 "), or nothing
    bool repeated = false; // the digit shows in the red of a check that found it repeated
};

// "5" (a given), "answer 7", "empty", "notes 1 5", "5, notes 2", "answer 7, repeated".
QString spokenCell(const ShownCell& cell);

// Where a cell is, as its description says it: "Row 3, column 5".
QString cellPlace(int row, int column);

// Tells a screen reader what a player who sees the board sees at once: which popup opened for
// which cell, what a choice left in the cell, what a check found. It is never shown; a screen
// reader speaks a notification when it appears. What it says comes after the event in hand, so
// that it follows whatever the closing of a popup or menu says.
class Announcer final : public QWidget {
    Q_OBJECT
public:
    explicit Announcer(QWidget* window);
    void announce(const QString& text, const QString& detail = {});

signals:
    // As it goes out to assistive technology.
    void announced(const QString& text, const QString& detail);
};
