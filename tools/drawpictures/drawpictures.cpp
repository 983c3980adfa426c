// Draws the program picture and the donation button of Zelvano at one, two and three times their
// size (Qt's "@2x" and "@3x" names), the mark for title bars at the sizes they ask for, and the
// desktop icons, into the project's folders for them. Usage: drawpictures <project folder>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QSvgGenerator>

#include <cstdio>

namespace {

const QColor plateTop(0x2f, 0x74, 0xc0);
const QColor plateBottom(0x17, 0x45, 0x82);
const QColor plateEdge(0x10, 0x30, 0x5c);
const QColor tileFace(0xfb, 0xfc, 0xfe);
const QColor tileShade(0xd3, 0xe0, 0xef);
const QColor markFill(0xf0, 0x82, 0x2a);
const QColor markEdge(0x9c, 0x45, 0x0c);

// The mark: a rounded plate with a 3x3 grid of tiles and a bold "Z" across them.
void drawMark(QPainter& p, const QRectF& plate) {
    const qreal unit = plate.height() / 100.0;
    QLinearGradient plateFill(plate.topLeft(), plate.bottomLeft());
    plateFill.setColorAt(0, plateTop);
    plateFill.setColorAt(1, plateBottom);
    p.setPen(QPen(plateEdge, 2 * unit));
    p.setBrush(plateFill);
    p.drawRoundedRect(plate.adjusted(unit, unit, -unit, -unit), 14 * unit, 14 * unit);

    const qreal gap = 4 * unit;
    const qreal side = (plate.height() - 16 * unit - 2 * gap) / 3;
    const qreal grid = 3 * side + 2 * gap;
    const QPointF origin(plate.center().x() - grid / 2, plate.center().y() - grid / 2);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const QRectF tile(origin.x() + column * (side + gap), origin.y() + row * (side + gap),
                              side, side);
            QLinearGradient face(tile.topLeft(), tile.bottomRight());
            face.setColorAt(0, tileFace);
            face.setColorAt(1, tileShade);
            p.setPen(Qt::NoPen);
            p.setBrush(face);
            p.drawRoundedRect(tile, 3 * unit, 3 * unit);
        }
    }

    // The "Z" as one outline: top bar, diagonal, bottom bar.
    const QRectF z(origin.x() + side * 0.28, origin.y() + side * 0.28, grid - side * 0.56,
                   grid - side * 0.56);
    const qreal bar = z.height() * 0.2;
    const qreal slant = bar * 1.25;
    QPainterPath path;
    path.moveTo(z.left(), z.top());
    path.lineTo(z.right(), z.top());
    path.lineTo(z.right(), z.top() + bar);
    path.lineTo(z.left() + slant, z.bottom() - bar);
    path.lineTo(z.right(), z.bottom() - bar);
    path.lineTo(z.right(), z.bottom());
    path.lineTo(z.left(), z.bottom());
    path.lineTo(z.left(), z.bottom() - bar);
    path.lineTo(z.right() - slant, z.top() + bar);
    path.lineTo(z.left(), z.top() + bar);
    path.closeSubpath();
    p.setPen(QPen(markEdge, 2.2 * unit, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(markFill);
    p.drawPath(path);
}

// Pictures for screens of one, two and three device pixels to a pixel.
constexpr int Renditions[] = {1, 2, 3};

// An image of `size` at `times` the pixels, with a painter that draws in the picture's own units.
QImage scaledCanvas(QSize size, int times, QImage::Format format) {
    QImage image(size * times, format);
    image.setDevicePixelRatio(times);
    return image;
}

QImage programPicture(int times) {
    QImage image = scaledCanvas(QSize(128, 128), times, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 128);
    sky.setColorAt(0, QColor(0xfa, 0xfb, 0xfd));
    sky.setColorAt(1, QColor(0xd9, 0xe6, 0xf4));
    p.fillRect(image.rect(), sky);
    // The top stays light: the About box writes the product name across it.
    drawMark(p, QRectF(20, 36, 88, 88));
    return image;
}

// The mark alone, at `place` on a transparent picture of `size`.
QImage markOnTransparent(QSize size, const QRectF& place) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    drawMark(p, place);
    return image;
}

// The mark alone on a transparent square, the way desktops show programs.
QImage markIcon(int side) { return markOnTransparent(QSize(side, side), QRectF(0, 0, side, side)); }

bool saveScalableIcon(const QString& path) {
    constexpr int side = 256;
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(QSize(side, side));
    svg.setViewBox(QRect(0, 0, side, side));
    svg.setTitle(QStringLiteral("Zelvano"));
    QPainter p;
    bool ok = p.begin(&svg);
    if (ok) {
        drawMark(p, QRectF(0, 0, side, side));
        ok = p.end();
    }
    std::printf("%s %s (scalable)\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

QImage donateButton(int times) {
    QImage image = scaledCanvas(QSize(62, 31), times, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF face(0.5, 0.5, 61, 30);
    QLinearGradient gold(face.topLeft(), face.bottomLeft());
    gold.setColorAt(0, QColor(0xff, 0xe0, 0x8a));
    gold.setColorAt(0.5, QColor(0xfc, 0xc4, 0x3c));
    gold.setColorAt(1, QColor(0xe8, 0x9e, 0x10));
    p.setPen(QPen(QColor(0x9a, 0x62, 0x00), 1));
    p.setBrush(gold);
    p.drawRoundedRect(face, 6, 6);
    p.setPen(QPen(QColor(255, 255, 255, 150), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(face.adjusted(1, 1, -1, -1), 5, 5);

    QFont font(QStringLiteral("Liberation Sans"));
    font.setBold(true);
    font.setPixelSize(14);
    p.setFont(font);
    const QRectF text = face.adjusted(0, 0, 0, -1);
    p.setPen(QColor(255, 240, 200));
    p.drawText(text.translated(0, 1), Qt::AlignCenter, QStringLiteral("Donate"));
    p.setPen(QColor(0x10, 0x2a, 0x5c));
    p.drawText(text, Qt::AlignCenter, QStringLiteral("Donate"));
    p.end();
    return image;
}

// A palette image of at most 256 colours, built from the colours the picture really uses
// (with a coarser grid for its soft edges when there are too many).
QImage toPalette(const QImage& source) {
    for (int step : {1, 4, 8, 16, 32}) {
        QImage image = source.convertToFormat(QImage::Format_ARGB32);
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const auto snap = [step](int v) { return qMin(255, (v + step / 2) / step * step); };
                const QRgb c = line[x];
                const int alpha = qAlpha(c) < 128 ? 0 : 255;
                line[x] = alpha ? qRgba(snap(qRed(c)), snap(qGreen(c)), snap(qBlue(c)), 255) : 0;
                colours.insert(line[x]);
            }
        }
        if (colours.size() <= 256) {
            QList<QRgb> table(colours.begin(), colours.end());
            std::sort(table.begin(), table.end());
            return image.convertToFormat(QImage::Format_Indexed8, table, Qt::ThresholdDither);
        }
    }
    return source.convertToFormat(QImage::Format_Indexed8);
}

bool save(const QImage& image, const QString& path, const char* format, int quality = -1) {
    const bool ok = image.save(path, format, quality);
    std::printf("%s %s (%dx%d)\n", ok ? "wrote" : "FAILED", qPrintable(path), image.width(),
                image.height());
    return ok;
}

} // namespace

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: drawpictures <project folder>\n");
        return 2;
    }
    const QString project = QString::fromLocal8Bit(argv[1]);
    const QString pictures = project + "/src/pictures/images";
    const QString icons = project + "/desktop/icons";
    bool ok = true;
    for (int times : Renditions) {
        const QString suffix = times == 1 ? QString() : QStringLiteral("@%1x").arg(times);
        ok = save(programPicture(times), pictures + "/program" + suffix + ".jpg", "JPEG", 95) && ok;
        ok = save(toPalette(donateButton(times)), pictures + "/donate" + suffix + ".png", "PNG") &&
             ok;
    }
    for (int side : {16, 24, 32, 48, 64, 128, 256})
        ok = save(markIcon(side), pictures + QStringLiteral("/mark-%1.png").arg(side), "PNG") && ok;
    for (int side : {48, 64, 128, 256}) {
        const QString folder = icons + QStringLiteral("/%1x%1").arg(side);
        ok = QDir().mkpath(folder) && save(markIcon(side), folder + "/zelvano.png", "PNG") && ok;
    }
    ok = QDir().mkpath(icons + "/scalable") && saveScalableIcon(icons + "/scalable/zelvano.svg") &&
         ok;
    return ok ? 0 : 1;
}
