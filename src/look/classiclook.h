// The look of the classic controls the windows were designed with: their faces, colours and
// bevels, and what such a control counts as a click.
#pragma once

#include <QColor>
#include <QFont>
#include <QStringList>

class QMouseEvent;
class QPainter;
class QPalette;
class QRect;
class QWidget;

namespace zelvano::classic {

// The faces the layouts were drawn with.
enum class Face {
    SansSerif,  // "MS Sans Serif": the controls' own text
    Arial,      // "Arial": the cells' digits
    ArialBlack, // "Arial Black": the About box's product name
};

// The design's face first, then installed faces whose widths keep the texts in the rooms the
// layouts give them.
QStringList families(Face face);
QFont font(Face face, int pixelSize);

// Each of the classic bevels is one pixel wide; a double bevel is two.
constexpr int BevelWidth = 1;

constexpr QColor WindowGray(160, 160, 164);
constexpr QColor PanelWhite(255, 255, 255);
// The button-shadow gray; many platform palettes are too pale to read small disabled text.
constexpr QColor ButtonShadow(128, 128, 128);
constexpr QColor LinkBlue(0, 0, 255);

// A one-pixel bevel in the palette's highlight and shadow colours, inside rect.
enum class Bevel { Raised, Sunken };
void drawBevel(QPainter& painter, const QRect& rect, const QPalette& palette, Bevel bevel);
// Two one-pixel bevels, the outer one as given and the inner one the other way.
void drawDoubleBevel(QPainter& painter, const QRect& rect, const QPalette& palette, Bevel outer);

// A click is the left button pressed and released over the same control; the release reaches
// the control the press began on, so only its place and button are left to look at.
bool isClick(const QMouseEvent& release, const QWidget& control);

} // namespace zelvano::classic
