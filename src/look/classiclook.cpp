#include "classiclook.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <qdrawutil.h>

namespace zelvano::classic {

namespace {


// From the fonts the set-up installs. Liberation Sans Narrow is the one sans face narrow
// enough for "Copyright:" to end before the link beside it at 16 pixels; Liberation Sans has
// Arial's widths, and its bold is the heaviest installed face of that shape.
constexpr char designSansSerif[] = "MS Sans Serif";
constexpr char designArial[] = "Arial";
constexpr char designArialBlack[] = "Arial Black";
constexpr char narrowSubstitute[] = "Liberation Sans Narrow";
constexpr char arialSubstitute[] = "Liberation Sans";

} // namespace

QStringList families(Face face) {
    switch (face) {
    case Face::SansSerif:
        return {designSansSerif, narrowSubstitute};
    case Face::Arial:
        return {designArial, arialSubstitute};
    case Face::ArialBlack:
        return {designArialBlack, arialSubstitute};
    }
    return {};
}

QFont font(Face face, int pixelSize) {
    QFont result;
    result.setFamilies(families(face));
    result.setStyleHint(QFont::SansSerif);
    result.setPixelSize(pixelSize);
    return result;
}

void drawBevel(QPainter& painter, const QRect& rect, const QPalette& palette, Bevel bevel) {
    qDrawShadePanel(&painter, rect, palette, bevel == Bevel::Sunken, BevelWidth);
}

void drawDoubleBevel(QPainter& painter, const QRect& rect, const QPalette& palette, Bevel outer) {
    const Bevel inner = outer == Bevel::Raised ? Bevel::Sunken : Bevel::Raised;
    drawBevel(painter, rect, palette, outer);
    drawBevel(painter, rect.adjusted(BevelWidth, BevelWidth, -BevelWidth, -BevelWidth), palette,
              inner);
}

bool isClick(const QMouseEvent& release, const QWidget& control) {
    return release.button() == Qt::LeftButton &&
           control.rect().contains(release.position().toPoint());
}

} // namespace zelvano::classic
