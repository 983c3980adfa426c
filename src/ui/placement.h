// Where a top-level window goes on a screen.
#pragma once

#include <QPoint>
#include <QRect>

namespace zelvano {

// The top-left corner for a window frame wanted at frame.topLeft(): moved up and left just
// enough for the whole frame to fit the available area, and never past its top-left corner,
// so that a frame larger than the area still shows its title and menus.
QPoint fittedPosition(const QRect& frame, const QRect& available);

} // namespace zelvano
