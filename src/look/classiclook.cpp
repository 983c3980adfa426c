#include "classiclook.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <qdrawutil.h>

#include <algorithm>
#include <cmath>
#include <utility>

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
    // Regular unless the caller makes it bold, and set so: a font that leaves its weight open
    // takes the weight of the control's parent, as the notes would take their cell's bold.
    result.setWeight(QFont::Normal);
    result.setItalic(false);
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

namespace {

// Relative luminance as the web's accessibility guidelines define it, 0 for black to 1 for white.
double luminance(const QColor& colour) {
    auto linear = [](double channel) {
        return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

} // namespace

double contrast(const QColor& a, const QColor& b) {
    const auto [darker, lighter] = std::minmax({luminance(a), luminance(b)});
    return (lighter + 0.05) / (darker + 0.05);
}

SystemColours systemColours(const QPalette& desktop) {
    SystemColours colours;
    const QColor face = desktop.color(QPalette::Active, QPalette::Button);
    colours.face = contrast(face, LinkBlue) >= LeastTextContrast ? face : ButtonFace;
    const QColor text = desktop.color(QPalette::Active, QPalette::WindowText);
    colours.text = contrast(text, colours.face) >= LeastTextContrast ? text : WindowText;
    const QColor highlight = desktop.color(QPalette::Active, QPalette::Light);
    const QColor shadow = desktop.color(QPalette::Active, QPalette::Dark);
    const double faceLuminance = luminance(colours.face);
    const bool raisedLooksRaised =
        luminance(highlight) >= faceLuminance && luminance(shadow) < faceLuminance;
    colours.highlight = raisedLooksRaised ? highlight : ButtonHighlight;
    colours.shadow = raisedLooksRaised ? shadow : ButtonShadow;
    return colours;
}

QPalette palette(const QPalette& desktop) {
    const SystemColours colours = systemColours(desktop);
    QPalette result = desktop;
    const std::pair<QPalette::ColorRole, QColor> roles[] = {
        {QPalette::Window, colours.face},     {QPalette::WindowText, colours.text},
        {QPalette::Base, PanelWhite},         {QPalette::AlternateBase, colours.face},
        {QPalette::Text, WindowText},         {QPalette::PlaceholderText, ButtonShadow},
        {QPalette::Button, colours.face},     {QPalette::ButtonText, colours.text},
        {QPalette::Light, colours.highlight}, {QPalette::Midlight, colours.face},
        {QPalette::Mid, colours.shadow},      {QPalette::Dark, colours.shadow},
        {QPalette::Link, LinkBlue},
    };
    for (const auto& [role, colour] : roles)
        result.setColor(role, colour);
    for (QPalette::ColorRole text : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        result.setColor(QPalette::Disabled, text, colours.shadow);
    return result;
}

bool ClickWatch::isClick(const QEvent& event, const QWidget& control) {
    switch (event.type()) {
    case QEvent::MouseButtonPress:
        pressed_ = static_cast<const QMouseEvent&>(event).button() == Qt::LeftButton;
        return false;
    case QEvent::MouseButtonRelease: {
        const auto& release = static_cast<const QMouseEvent&>(event);
        if (release.button() != Qt::LeftButton)
            return false;
        const bool click = pressed_ && control.rect().contains(release.position().toPoint());
        pressed_ = false;
        return click;
    }
    case QEvent::MouseButtonDblClick:
        pressed_ = false;
        return false;
    default:
        return false;
    }
}

} // namespace zelvano::classic
