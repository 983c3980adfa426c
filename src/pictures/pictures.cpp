#include "pictures.h"

#include <QFileInfo>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace zelvano::pictures {

namespace {

const QString ProgramPicture = QStringLiteral(":/pictures/program.jpg");
const QString DonationButton = QStringLiteral(":/pictures/donate.png");
constexpr int IconSides[] = {16, 24, 32, 48, 64, 128, 256};
constexpr int LargestRendition = 3;
// A ratio this close to a whole number is that number: screens report 2 as 2.0000001.
constexpr qreal RatioSlack = 1e-3;

// A picture read by the decoder its name asks for, and no other. Left to guess, the image reader
// would load every decoder it has to ask each whether it knows the file, the JPEG one among
// them, before the window is up.
QPixmap readPicture(const QString& picture) {
    QImageReader reader(picture, QFileInfo(picture).suffix().toLatin1());
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

QString markPicture(int side) { return QStringLiteral(":/pictures/mark-%1.png").arg(side); }

// The mark, read from its picture for the size asked for each time it is asked for, and kept by
// nobody: the window system takes a copy of every size when a window is made, and keeping them
// all decoded would hold a third of a megabyte for the rest of the game. The price is that each
// new window that takes the icon has the pictures decoded again, a matter of milliseconds.
class MarkIcon final : public QIconEngine {
public:
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (int side : IconSides)
            sizes << QSize(side, side);
        return sizes;
    }
    // The picture shown for a size: drawn for it, or the next larger one scaled down to it, or,
    // past the largest, the largest as it is.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = std::min(sideFor(size), std::min(size.width(), size.height()));
        return {side, side};
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        const QPixmap drawn = readPicture(markPicture(sideFor(size)));
        const QSize shown = actualSize(size, mode, state);
        if (drawn.isNull() || drawn.size() == shown)
            return drawn;
        return drawn.scaled(shown, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    // The size is already in the screen's pixels.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        QPixmap picture = pixmap(size, mode, state);
        picture.setDevicePixelRatio(scale);
        return picture;
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        painter->drawPixmap(rect, scaledPixmap(rect.size() * ratio, mode, state, ratio));
    }
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("MarkIcon"); }
    QIconEngine* clone() const override { return new MarkIcon; }

private:
    // The smallest picture at least as large as asked for, or the largest there is.
    static int sideFor(const QSize& size) {
        const int wanted = std::min(size.width(), size.height());
        for (int side : IconSides)
            if (side >= wanted)
                return side;
        return IconSides[std::size(IconSides) - 1];
    }
};

} // namespace

QIcon programIcon() { return QIcon(new MarkIcon); }

QPixmap programPicture(qreal devicePixelRatio) {
    return forRatio(ProgramPicture, devicePixelRatio);
}

QPixmap donationButton(qreal devicePixelRatio) {
    return forRatio(DonationButton, devicePixelRatio);
}

QString renditionName(const QString& picture, int times) {
    if (times == 1)
        return picture;
    const qsizetype dot = picture.lastIndexOf(QLatin1Char('.'));
    return picture.left(dot) + QStringLiteral("@%1x").arg(times) + picture.mid(dot);
}

QPixmap forRatio(const QString& picture, qreal devicePixelRatio) {
    const int times =
        std::clamp(static_cast<int>(std::ceil(devicePixelRatio - RatioSlack)), 1, LargestRendition);
    // The image reader gives an "@2x" or "@3x" picture its ratio.
    const QPixmap drawn = readPicture(renditionName(picture, times));
    if (drawn.isNull() || devicePixelRatio >= times - RatioSlack)
        return drawn;
    const QSize shown = (drawn.deviceIndependentSize() * devicePixelRatio).toSize();
    QPixmap scaled = drawn.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(devicePixelRatio);
    return scaled;
}

} // namespace zelvano::pictures
