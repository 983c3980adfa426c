// Comparing pictures so that the comparison holds on every x86-64 CPU. Qt converts pixels with
// code chosen for the CPU it runs on (SSE2, SSE4.1, AVX2, ...), and these paths may round a
// partly transparent pixel differently when it is premultiplied and back. Opaque pixels come
// through every path unchanged, so they are compared exactly; a partly transparent pixel is
// compared as it is held on screen, premultiplied, where the paths differ by at most one step.
#pragma once

#include <QImage>
#include <QRgb>
#include <QString>

#include <cstdlib>

namespace pixels {

// How far a premultiplied channel may be off: one step of rounding.
inline constexpr int PremultipliedTolerance = 1;

inline bool channelsWithin(QRgb a, QRgb b, int tolerance) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance && qAlpha(a) == qAlpha(b);
}

// Whether two pixels, each as ARGB32 (not premultiplied), are the same picture's pixel.
inline bool samePixel(QRgb shown, QRgb drawn) {
    if (qAlpha(shown) != qAlpha(drawn))
        return false;
    if (qAlpha(drawn) == 255)
        return shown == drawn;
    return channelsWithin(qPremultiply(shown), qPremultiply(drawn), PremultipliedTolerance);
}

// How many pixels differ, or -1 when the sizes do.
inline int differingPixels(const QImage& shown, const QImage& drawn) {
    if (shown.size() != drawn.size())
        return -1;
    const QImage a = shown.convertToFormat(QImage::Format_ARGB32);
    const QImage b = drawn.convertToFormat(QImage::Format_ARGB32);
    int differing = 0;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            if (!samePixel(a.pixel(x, y), b.pixel(x, y)))
                ++differing;
    return differing;
}

} // namespace pixels
