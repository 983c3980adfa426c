// The program's pictures, each drawn for the scale it is shown at.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace zelvano::pictures {

// The program's mark for title bars, task bars and switchers, drawn at each size they ask for.
QIcon programIcon();

// The About box's picture and the donation button, for a device pixel ratio.
QPixmap programPicture(qreal devicePixelRatio);
QPixmap donationButton(qreal devicePixelRatio);

// A picture drawn at one, two and three times its size (name.png, name@2x.png, name@3x.png) as
// it suits a device pixel ratio: the rendition drawn for that ratio, or, between two, the larger
// one scaled down smoothly. Past three times the largest is shown as it is.
QPixmap forRatio(const QString& picture, qreal devicePixelRatio);
// The name of the rendition drawn at `times` the picture's size.
QString renditionName(const QString& picture, int times);

} // namespace zelvano::pictures
