#include "cellpanel.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr QPoint NoteLabelOffset(4, 3);
constexpr int EmptyNoteWidth = 3;
constexpr QColor PanelBackground(255, 255, 255);
// The classic button-shadow gray: many platform palettes are too pale to read notes this small.
constexpr QColor NoteShadow(128, 128, 128);

QString twoDigitName(char prefix, int tag) {
    return QStringLiteral("%1%2").arg(QLatin1Char(prefix)).arg(tag, 2, 10, QLatin1Char('0'));
}

QFont digitFont() {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(37);
    font.setBold(true);
    return font;
}

QFont noteFont() {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    return font;
}

// Two one-pixel bevels: the outer one raised, the inner one sunken.
void drawDoubleBevel(QPainter& painter, QRect rect, const QPalette& palette) {
    const QColor highlight = palette.color(QPalette::Light);
    const QColor shadow = palette.color(QPalette::Dark);
    auto bevel = [&](const QColor& topLeft, const QColor& bottomRight) {
        painter.setPen(topLeft);
        painter.drawLine(rect.topLeft(), rect.topRight());
        painter.drawLine(rect.topLeft(), rect.bottomLeft());
        painter.setPen(bottomRight);
        painter.drawLine(rect.bottomLeft(), rect.bottomRight());
        painter.drawLine(rect.topRight(), rect.bottomRight());
        rect.adjust(1, 1, -1, -1);
    };
    bevel(highlight, shadow);
    bevel(shadow, highlight);
}

} // namespace

NoteLabel::NoteLabel(int tag, QWidget* panel) : QWidget(panel), tag_(tag) {
    setObjectName(twoDigitName('L', tag));
    setFont(noteFont());
    // Notes are drawn disabled, and a click on them belongs to the cell underneath.
    setEnabled(false);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    move(NoteLabelOffset);
    resize(sizeHint());
}

void NoteLabel::setText(const QString& text) {
    if (text == text_)
        return;
    text_ = text;
    resize(sizeHint());
    update();
}

QSize NoteLabel::sizeHint() const {
    const QFontMetrics metrics(font());
    return {text_.isEmpty() ? EmptyNoteWidth : metrics.horizontalAdvance(text_) + 1,
            metrics.height()};
}

void NoteLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), PanelBackground);
    // The embossed look of disabled text: a light copy one pixel down and right, then the shadow.
    const QRect textRect = rect().adjusted(0, 0, -1, -1);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawText(textRect.translated(1, 1), Qt::AlignLeft | Qt::AlignTop, text_);
    painter.setPen(NoteShadow);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop, text_);
}

CellPanel::CellPanel(int tag, QWidget* parent)
    : QWidget(parent), tag_(tag), digitColor_(palette().color(QPalette::WindowText)),
      notes_(new NoteLabel(tag, this)) {
    setObjectName(twoDigitName('P', tag));
    setFont(digitFont());
    setFixedSize(Side, Side);
    setFocusPolicy(Qt::NoFocus);
    setContextMenuPolicy(Qt::PreventContextMenu);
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
    painter.fillRect(rect(), PanelBackground);
    drawDoubleBevel(painter, rect(), palette());
    painter.setPen(digitColor_);
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text_);
}

void CellPanel::mouseReleaseEvent(QMouseEvent* event) {
    emit released(this, event->button(), event->position().toPoint());
    event->accept();
}
