// The widgets that show the board: the 81 cells in their boxes, each a panel with its large digit
// and, in its top-left corner, a small label of pencil notes.
#pragma once

#include "board.h"

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <array>

class BoardPanel;

class NoteLabel : public QWidget {
    Q_OBJECT
public:
    NoteLabel(int tag, const QFont& font, QWidget* panel);

    int tag() const { return tag_; }
    // Takes the place and font for a cell of this side.
    void fitCell(int cellSide, const QFont& font);
    QString text() const { return text_; }
    // The label sizes itself to its text; without notes it takes no room.
    void setText(const QString& text);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int tag_;
    QString text_;
};

class CellPanel : public QWidget {
    Q_OBJECT
public:
    // The designed side; a board drawn smaller to fit a small window has smaller cells.
    static constexpr int Side = 60;

    // The cell takes the typeface of its digits from the board.
    CellPanel(int tag, const QFont& noteFont, BoardPanel* board);
    // Takes this side, with a note font in proportion.
    void setSide(int side, const QFont& noteFont);

    int tag() const { return tag_; }
    NoteLabel* noteLabel() const { return notes_; }

    QString text() const { return text_; }
    void setText(const QString& text);
    QColor digitColor() const { return digitColor_; }
    void setDigitColor(const QColor& color);

    // What a release of the button over the middle of the cell does, for players who reach the
    // cell through assistive technology rather than the mouse.
    void actAsReleased(Qt::MouseButton button);

signals:
    void released(CellPanel* panel, Qt::MouseButton button, QPoint position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int tag_;
    QString text_;
    QColor digitColor_;
    const BoardPanel* board_;
    NoteLabel* notes_;
};

// The nine rows of nine cells, in boxes of three by three with a narrow gap between boxes. It
// draws nothing itself: the window shows through the gaps.
class BoardPanel : public QWidget {
    Q_OBJECT
public:
    explicit BoardPanel(QWidget* parent);

    // The smallest side a cell is drawn at: its digit and notes are still easily read.
    static constexpr int SmallestCellSide = 36;
    // The side of the cells of the largest board, up to the designed one, that fits a square
    // of this many pixels; never below the smallest side.
    static int cellSideFor(int room);
    // The side of a whole board of cells of this side, the gaps between boxes included.
    static int boardSide(int cellSide);

    CellPanel* cell(int index) const { return cells_[index]; }
    int cellSide() const { return cellSide_; }
    // Lays the board out with cells of this side: the designed 60, or smaller, with the digits,
    // the notes and the gaps between boxes in proportion.
    void setCellSide(int side);

    // The white face in its raised double bevel that every cell shows under its digit, drawn
    // once for the cells' side, the screen's scale and the bevel's colours: copying it is far
    // cheaper than drawing 81 bevels.
    const QPixmap& cellFace(const QPalette& palette, qreal ratio) const;

private:
    std::array<CellPanel*, zelvano::CellCount> cells_{};
    int cellSide_ = 0;
    mutable QPixmap face_;
    mutable int faceSide_ = 0;
    mutable qreal faceRatio_ = 0;
    mutable QRgb faceLight_ = 0;
    mutable QRgb faceDark_ = 0;
};
