// The pictures on screen are drawn for the screen's scale, and the window icon for every size.
#include "windowfixture.h"

#include "aboutdlg.h"
#include "pictures.h"
#include "pixels.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QThread>

namespace {

// The committed pictures, as the picture tool drew them.
QImage committed(const char* name) {
    QImage image(QStringLiteral(ZELVANO_PICTURES_DIR "/") + QString::fromLatin1(name));
    EXPECT_FALSE(image.isNull()) << "no picture " << name;
    return image.convertToFormat(QImage::Format_ARGB32);
}

// How many of the picture's opaque pixels the screen shows otherwise; rows from `firstRow` on.
// A control's picture on screen is laid over the control's ground, so that only its opaque pixels
// are the picture's own.
int differingPixels(const QImage& shown, const QImage& drawn, int firstRow = 0) {
    EXPECT_EQ(shown.size(), drawn.size());
    if (shown.size() != drawn.size())
        return -1;
    const QImage screen = shown.convertToFormat(QImage::Format_ARGB32);
    int differing = 0;
    for (int y = firstRow; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if (qAlpha(drawn.pixel(x, y)) == 255 &&
                (screen.pixel(x, y) & RGB_MASK) != (drawn.pixel(x, y) & RGB_MASK))
                ++differing;
    return differing;
}

} // namespace

// CTest runs these in a process of their own at scale 2.
class AtScaleTwo : public WindowTest {
protected:
    void SetUp() override {
        if (qApp->devicePixelRatio() != 2)
            GTEST_SKIP() << "runs at QT_SCALE_FACTOR=2 (CTest's ui_tests_at_scale_2)";
    }
};

TEST_F(AtScaleTwo, TheDonationButtonIsItsTwiceSizedPicture) {
    auto* button = form.findChild<QLabel*>(QStringLiteral("Image1"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->size(), QSize(62, 31));
    EXPECT_EQ(differingPixels(button->grab().toImage(), committed("donate@2x.png")), 0);
}

TEST_F(AtScaleTwo, TheAboutPictureIsItsTwiceSizedPicture) {
    TAboutBox box(&form, [](const QUrl&) {});
    auto* picture = box.findChild<QLabel*>(QStringLiteral("ProgramIcon"));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->size(), QSize(128, 128));
    // Below the product name, which another control draws over it.
    EXPECT_EQ(differingPixels(picture->grab().toImage(), committed("program@2x.jpg"), 60), 0);
}

TEST(Pictures, EachScaleTakesTheRenditionDrawnForItOrTheNextLargerScaledDown) {
    const struct {
        qreal ratio;
        QSize pixels;
        const char* drawnFrom; // the rendition whose pixels these are, nullptr when scaled
    } cases[] = {
        {1, {62, 31}, "donate.png"},     {1.25, {78, 39}, nullptr}, {1.5, {93, 47}, nullptr},
        {2, {124, 62}, "donate@2x.png"}, {2.5, {155, 78}, nullptr}, {3, {186, 93}, "donate@3x.png"},
        {4, {186, 93}, "donate@3x.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ratio);
        const QPixmap pixmap = zelvano::pictures::donationButton(c.ratio);
        EXPECT_EQ(pixmap.size(), c.pixels);
        EXPECT_EQ(pixmap.deviceIndependentSize().toSize(), QSize(62, 31));
        // The picture itself, its translucent edge included, compared as a pixmap holds it.
        if (c.drawnFrom) {
            EXPECT_EQ(pixels::differingPixels(pixmap.toImage(), committed(c.drawnFrom)), 0);
        }
    }
}

TEST_F(WindowTest, TheWindowIconIsTheMarkDrawnAtEachSizeADesktopAsksFor) {
    // The icon follows the window's first frame.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !form.windowIcon().isNull(); }, 5000))
        << "the window has no icon 5 s after it was shown";
    const QIcon icon = form.windowIcon();
    for (int side : {16, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(side);
        EXPECT_TRUE(icon.availableSizes().contains(QSize(side, side)));
        const QImage shown = icon.pixmap(QSize(side, side), 1.0).toImage();
        const QImage drawn(QStringLiteral(ZELVANO_PICTURES_DIR "/mark-%1.png").arg(side));
        ASSERT_FALSE(drawn.isNull());
        // A pixmap holds the mark premultiplied; how its translucent edge comes back depends on
        // the CPU's conversion code.
        EXPECT_EQ(pixels::differingPixels(shown, drawn), 0);
    }
}

namespace {

// Makes the first paint of a widget slow, and notes when the event loop is back after it: a call
// queued from inside the paint runs only once the whole frame has been painted.
class SlowFirstPaint : public QObject {
public:
    static constexpr int paintMs = 300;

    explicit SlowFirstPaint(QWidget* widget) { widget->installEventFilter(this); }
    bool painted() const { return framePainted_.isValid(); }
    qint64 msSinceFramePainted() const { return framePainted_.elapsed(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !slowed_) {
            slowed_ = true;
            QThread::msleep(paintMs);
            QMetaObject::invokeMethod(
                this, [this] { framePainted_.start(); }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool slowed_ = false;
    QElapsedTimer framePainted_;
};

} // namespace

// The icon, seven pictures to decode, comes a tenth of a second after the first frame is painted,
// however long that frame took, so that the display has the machine to itself meanwhile.
TEST(WindowIcon, WaitsForTheFirstFrameHoweverLongItTakesToPaint) {
    constexpr qint64 quietAfterFrameMs = 50; // well within the window's tenth of a second
    TForm1 window{nullptr, TForm1::BannerUse::LeaveOut};
    // The client area, under the menu bar: the board and the strip.
    const SlowFirstPaint slow(window.findChild<QWidget*>(QStringLiteral("client")));
    qint64 iconAfterFrameMs = -1;
    QObject::connect(&window, &QWidget::windowIconChanged, &window,
                     [&] { iconAfterFrameMs = slow.painted() ? slow.msSinceFramePainted() : 0; });
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return iconAfterFrameMs >= 0; }, 5000))
        << "the window has no icon 5 s after it was shown";
    EXPECT_GE(iconAfterFrameMs, quietAfterFrameMs)
        << "the icon came " << iconAfterFrameMs
        << " ms after the first frame was painted (0: before the frame was done)";
}

namespace {

// An icon painted onto a surface of twice the pixels, as on a window of a screen at scale 2.
QImage paintedAtTwice(const QIcon& icon, int side) {
    constexpr qreal ratio = 2;
    QPixmap surface(QSize(side, side) * ratio);
    surface.setDevicePixelRatio(ratio);
    surface.fill(Qt::transparent);
    QPainter painter(&surface);
    icon.paint(&painter, QRect(0, 0, side, side));
    painter.end();
    return surface.toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

// Read when asked for, the icon answers as an icon holding the seven pictures would, at whatever
// scale the screen has (CTest runs this again at scale 2): sizes drawn for, between, and past them,
// and painted onto a surface of twice the pixels.
TEST(Pictures, TheProgramIconAnswersAsTheMarksPicturesWouldAtEveryScale) {
    QIcon held;
    for (int side : {16, 24, 32, 48, 64, 128, 256})
        held.addPixmap(QPixmap(QStringLiteral(ZELVANO_PICTURES_DIR "/mark-%1.png").arg(side)));
    const QIcon icon = zelvano::pictures::programIcon();
    EXPECT_EQ(icon.availableSizes(), held.availableSizes());
    for (int side : {16, 20, 24, 40, 64, 100, 256, 300}) {
        SCOPED_TRACE(side);
        const QSize size(side, side);
        EXPECT_EQ(icon.actualSize(size), held.actualSize(size));
        const QPixmap shown = icon.pixmap(size);
        const QPixmap expected = held.pixmap(size);
        EXPECT_EQ(shown.devicePixelRatio(), expected.devicePixelRatio());
        // The marks' edges are translucent: compared as pixmaps hold them, premultiplied.
        EXPECT_EQ(pixels::differingPixels(shown.toImage(), expected.toImage()), 0);
        EXPECT_EQ(pixels::differingPixels(paintedAtTwice(icon, side), paintedAtTwice(held, side)),
                  0);
    }
}
