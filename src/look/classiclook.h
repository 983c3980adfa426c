// The look of the classic controls the windows were designed with: their faces, colours and
// bevels, and what such a control counts as a click.
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QStringList>

class QEvent;
class QPainter;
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

// The design's own colours, the same on every desktop: the window's medium gray, the cells'
// white, the digits' colours and the links' blue.
constexpr QColor WindowGray(160, 160, 164);
constexpr QColor PanelWhite(255, 255, 255);
constexpr QColor GivenBlack(0, 0, 0);
constexpr QColor AnswerGray(128, 128, 128);
constexpr QColor RepeatRed(255, 0, 0);
constexpr QColor LinkBlue(0, 0, 255);

// The classic system colours. The design's system colours (window text, button face,
// highlight and shadow) are the desktop's; these stand in where the desktop's would lose the
// contrast the design relies on, and draw what has to look the same on every desktop: the
// product name across the light picture and the embossed look of the notes in the white cells.
constexpr QColor WindowText(0, 0, 0);
constexpr QColor ButtonFace(192, 192, 192);
constexpr QColor ButtonHighlight(255, 255, 255);
constexpr QColor ButtonShadow(128, 128, 128);
constexpr QColor DarkShadow(0, 0, 0);

// The least contrast ratio, 1 to 21 as the web's accessibility guidelines measure it, at which
// small text still reads against what is behind it.
constexpr double LeastTextContrast = 4.5;
double contrast(const QColor& a, const QColor& b);

// The design's system colours as a desktop's palette gives them:
// - the button face, where the blue links still read on it;
// - the window text, where it reads on that face;
// - the highlight and shadow together, where the highlight is at least as light as that face
//   and the shadow darker than it, so that a raised edge still looks raised;
// and each of them classic where not. A light desktop keeps its own colours; a dark one, whose
// text and bevels are the other way round, gets the classic ones.
struct SystemColours {
    QColor face;
    QColor text;
    QColor highlight;
    QColor shadow;
};
SystemColours systemColours(const QPalette& desktop);

// Those colours as a palette for the program's own windows and panels, which reaches every
// control inside; menus and dialogs, windows of their own, keep following the desktop.
QPalette palette(const QPalette& desktop);

// A one-pixel bevel in the palette's highlight and shadow colours, inside rect.
enum class Bevel { Raised, Sunken };
void drawBevel(QPainter& painter, const QRect& rect, const QPalette& palette, Bevel bevel);
// Two one-pixel bevels, the outer one as given and the inner one the other way.
void drawDoubleBevel(QPainter& painter, const QRect& rect, const QPalette& palette, Bevel outer);

// Follows the mouse events of one control and tells when they make a click: the left button
// pressed over it and released over it. The second press of a double-click arrives as a
// double-click event, which starts no click, so a double-click is one click.
class ClickWatch {
public:
    // Looks at any event of the control; true on the release that ends a click.
    bool isClick(const QEvent& event, const QWidget& control);

private:
    bool pressed_ = false;
};

} // namespace zelvano::classic
