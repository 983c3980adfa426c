#include "placement.h"

#include <algorithm>

namespace zelvano {

namespace {

int fittedStart(int wanted, int length, int areaStart, int areaLength) {
    const int lastFitting = areaStart + areaLength - length;
    return std::max(areaStart, std::min(wanted, lastFitting));
}

} // namespace

QPoint fittedPosition(const QRect& frame, const QRect& available) {
    return {fittedStart(frame.left(), frame.width(), available.left(), available.width()),
            fittedStart(frame.top(), frame.height(), available.top(), available.height())};
}

} // namespace zelvano
