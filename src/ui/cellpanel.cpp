#include "cellpanel.h"

#include "classiclook.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

constexpr QPoint NoteLabelOffset(4, 3);
constexpr int DigitPixels = 37;
constexpr int NotePixels = 11;
// Below this the notes' face is no longer legible.
constexpr int SmallestNotePixels = 8;
constexpr int BoxGap = 5;
constexpr int BoxLines = 3;

// A length of the designed 60-pixel cell, for a cell of another side.
int inProportion(int designed, int side) {
    return (designed * side + CellPanel::Side / 2) / CellPanel::Side;
}

// A narrow gap of window shows between boxes, never less than a pixel.
int boxGap(int side) { return std::max(1, inProportion(BoxGap, side)); }

// Cells of one box touch; the gaps lie between boxes.
int cellOffset(int line, int side) { return side * line + boxGap(side) * (line / BoxLines); }

int notePixels(int side) { return std::max(SmallestNotePixels, inProportion(NotePixels, side)); }

using zelvano::classic::Face;

// The names the cells and their notes go by, "P01" to "P81" and "L01" to "L81", as the window's
// design named its controls: a letter and the tag in two digits.
QString twoDigitName(char prefix, int tag) {
    return QStringLiteral("%1%2").arg(QLatin1Char(prefix)).arg(tag, 2, 10, QLatin1Char('0'));
}

QFont digitFont(int side) {
    QFont font = zelvano::classic::font(Face::Arial, inProportion(DigitPixels, side));
    font.setBold(true);
    return font;
}

} // namespace

NoteLabel::NoteLabel(int tag, const QFont& font, QWidget* panel) : QWidget(panel), tag_(tag) {
    setObjectName(twoDigitName('L', tag));
    setFont(font);
    // Notes are drawn disabled, and a click on them belongs to the cell underneath.
    setEnabled(false);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    move(NoteLabelOffset);
    resize(sizeHint());
}

void NoteLabel::fitCell(int cellSide, const QFont& font) {
    move(inProportion(NoteLabelOffset.x(), cellSide), inProportion(NoteLabelOffset.y(), cellSide));
    if (font != this->font()) {
        setFont(font);
        resize(sizeHint());
    }
}

void NoteLabel::setText(const QString& text) {
    if (text == text_)
        return;
    text_ = text;
    resize(sizeHint());
    update();
}

// Without notes the label takes no room: it has nothing to draw, and its font is then first
// loaded when the player writes a note, not before the window's first paint.
QSize NoteLabel::sizeHint() const {
    if (text_.isEmpty())
        return {0, 0};
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text_) + 1, metrics.height()};
}

void NoteLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), zelvano::classic::PanelWhite);
    // The embossed look of disabled text: a light copy one pixel down and right, then the shadow.
    // Always the classic pair: on the white cell the desktop's own may be too pale to read, or,
    // on a dark desktop, a dark smudge under the text.
    const QRect textRect = rect().adjusted(0, 0, -1, -1);
    painter.setPen(zelvano::classic::ButtonHighlight);
    painter.drawText(textRect.translated(1, 1), Qt::AlignLeft | Qt::AlignTop, text_);
    painter.setPen(zelvano::classic::ButtonShadow);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop, text_);
}

CellPanel::CellPanel(int tag, const QFont& noteFont, BoardPanel* board)
    : QWidget(board), tag_(tag), digitColor_(zelvano::classic::WindowText), board_(board),
      notes_(new NoteLabel(tag, noteFont, this)) {
    setObjectName(twoDigitName('P', tag));
    // The typeface of its digits comes from the board.
    setFixedSize(Side, Side);
    setFocusPolicy(Qt::NoFocus);
    setContextMenuPolicy(Qt::PreventContextMenu);
}

void CellPanel::setSide(int side, const QFont& noteFont) {
    setFixedSize(side, side);
    notes_->fitCell(side, noteFont);
}

void CellPanel::setText(const QString& text) {
    if (text == text_)
        return;
    text_ = text;
    update();
}

void CellPanel::setDigitColor(const QColor& color) {
    if (color == digitColor_)
        return;
    digitColor_ = color;
    update();
}

void CellPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, board_->cellFace(palette(), devicePixelRatioF()));
    painter.setPen(digitColor_);
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text_);
}

void CellPanel::mouseReleaseEvent(QMouseEvent* event) {
    emit released(this, event->button(), event->position().toPoint());
    event->accept();
}

void CellPanel::actAsReleased(Qt::MouseButton button) {
    emit released(this, button, QPoint(width() / 2, height() / 2));
}

BoardPanel::BoardPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Board"));
    setAccessibleName(QStringLiteral("Board"));
    const QFont noteFont = zelvano::classic::font(Face::SansSerif, NotePixels);
    using namespace zelvano;
    for (int index = 0; index < CellCount; ++index)
        cells_[index] = new CellPanel(indexToTag(index), noteFont, this);
    setCellSide(CellPanel::Side);
}

int BoardPanel::boardSide(int cellSide) {
    return cellOffset(zelvano::GridSide - 1, cellSide) + cellSide;
}

int BoardPanel::cellSideFor(int room) {
    int side = CellPanel::Side;
    while (side > SmallestCellSide && boardSide(side) > room)
        --side;
    return side;
}

void BoardPanel::setCellSide(int side) {
    if (side == cellSide_)
        return;
    cellSide_ = side;
    // The typeface of every cell's digits, set here for the cells to take from.
    setFont(digitFont(side));
    const QFont noteFont = zelvano::classic::font(Face::SansSerif, notePixels(side));
    using namespace zelvano;
    for (int index = 0; index < CellCount; ++index) {
        CellPanel* cell = cells_[index];
        cell->setSide(side, noteFont);
        cell->move(cellOffset(columnOf(index), side), cellOffset(rowOf(index), side));
    }
    resize(boardSide(side), boardSide(side));
}

// Drawn again only when the cells' side, the screen's scale or the bevel's colours have changed
// since.
const QPixmap& BoardPanel::cellFace(const QPalette& palette, qreal ratio) const {
    const QRgb light = palette.light().color().rgba();
    const QRgb dark = palette.dark().color().rgba();
    if (!face_.isNull() && faceSide_ == cellSide_ && faceRatio_ == ratio && faceLight_ == light &&
        faceDark_ == dark)
        return face_;
    const QRect cell(0, 0, cellSide_, cellSide_);
    face_ = QPixmap((QSizeF(cell.size()) * ratio).toSize());
    face_.setDevicePixelRatio(ratio);
    QPainter painter(&face_);
    painter.fillRect(cell, zelvano::classic::PanelWhite);
    zelvano::classic::drawDoubleBevel(painter, cell, palette, zelvano::classic::Bevel::Raised);
    faceSide_ = cellSide_;
    faceRatio_ = ratio;
    faceLight_ = light;
    faceDark_ = dark;
    return face_;
}
