#include "aboutdlg.h"
#include "weblinks.h"

#include <QAbstractButton>
#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QScreen>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

const QColor linkBlue(0, 0, 255);

struct AboutBoxTest : testing::Test {
    std::vector<QUrl> opened;
    TAboutBox box{nullptr, [this](const QUrl& url) { opened.push_back(url); }};

    template <typename T = QWidget> T* control(const char* name) {
        return box.findChild<T*>(QString::fromLatin1(name));
    }
};

TEST_F(AboutBoxTest, IsAFixedDialogCaptionedAboutWithAClientAreaOf241By209) {
    EXPECT_EQ(box.windowTitle(), "About");
    EXPECT_EQ(box.size(), QSize(241, 209));
    EXPECT_EQ(box.minimumSize(), QSize(241, 209));
    EXPECT_EQ(box.maximumSize(), QSize(241, 209));
    const Qt::WindowFlags flags = box.windowFlags();
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowContextHelpButtonHint);
    EXPECT_TRUE(box.findChildren<QAbstractButton*>().isEmpty()) << "the box has no button";
}

TEST_F(AboutBoxTest, UsesButtonFaceAndSmallSansSerifByDefault) {
    EXPECT_EQ(box.backgroundRole(), QPalette::Button);
    EXPECT_TRUE(box.autoFillBackground());
    EXPECT_EQ(box.font().family(), "MS Sans Serif");
    EXPECT_EQ(box.font().pixelSize(), 11);
}

TEST_F(AboutBoxTest, IsCentredOnTheScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QPoint offset = box.frameGeometry().center() - screen.center();
    EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << "," << offset.y();
}

TEST_F(AboutBoxTest, Panel1CoversTheClientAreaWithASunkenThenRaisedBevel) {
    auto* panel = control<QFrame>("Panel1");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->geometry(), QRect(0, 0, 241, 209));
    EXPECT_EQ(panel->frameWidth(), 2);

    // In the default light look: its highlight white and its shadow gray 159.
    const QImage image = box.grab().toImage();
    const QColor shadow(159, 159, 159);
    const QColor light(255, 255, 255);
    EXPECT_EQ(QColor(image.pixel(0, 100)), shadow) << "outer left edge sunken";
    EXPECT_EQ(QColor(image.pixel(240, 100)), light) << "outer right edge sunken";
    EXPECT_EQ(QColor(image.pixel(1, 100)), light) << "inner left edge raised";
    EXPECT_EQ(QColor(image.pixel(239, 100)), shadow) << "inner right edge raised";
    EXPECT_EQ(QColor(image.pixel(120, 1)), light) << "inner top edge raised";
    EXPECT_EQ(QColor(image.pixel(120, 207)), shadow) << "inner bottom edge raised";
}

TEST_F(AboutBoxTest, ProgramIconShowsTheProgramPictureStretchedUnderTheProductName) {
    auto* icon = control<QLabel>("ProgramIcon");
    auto* name = control<QLabel>("ProductName");
    ASSERT_NE(icon, nullptr);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(icon->geometry(), QRect(48, 16, 128, 128));
    EXPECT_TRUE(icon->hasScaledContents());
    EXPECT_EQ(icon->pixmap().size(), QSize(128, 128));
    EXPECT_EQ(icon->parentWidget()->objectName(), "Panel1");

    const QObjectList order = icon->parentWidget()->children();
    EXPECT_LT(order.indexOf(icon), order.indexOf(name)) << "the name is drawn over the picture";
    EXPECT_FALSE(name->autoFillBackground()) << "the name is transparent";
    EXPECT_TRUE(name->geometry().intersects(icon->geometry()));
}

struct LabelCase {
    const char* name;
    QPoint at;
    QString text;
    const char* family;
    const char* substitute; // from the fonts the set-up installs
    int pixelSize;
    bool bold;
    bool link;
};

std::vector<LabelCase> labelCases() {
    return {
        {"ProductName", {52, 12}, "Zelvano", "Arial Black", "Liberation Sans", 24, true, false},
        {"Version",
         {66, 144},
         "Version 0.1.0.2",
         "MS Sans Serif",
         "Liberation Sans Narrow",
         16,
         false,
         false},
        {"Copyright",
         {8, 184},
         "Copyright:",
         "MS Sans Serif",
         "Liberation Sans Narrow",
         16,
         false,
         false},
        {"Label1",
         {80, 184},
         "http://" EXPECTED_WEB_HOST,
         "MS Sans Serif",
         "Liberation Sans Narrow",
         16,
         false,
         true},
        {"Label2",
         {80, 160},
         EXPECTED_MAIL_ADDRESS,
         "MS Sans Serif",
         "Liberation Sans Narrow",
         16,
         false,
         true},
    };
}

TEST_F(AboutBoxTest, LabelsSitWhereDesignedAndShowTheirTextsInTheirFonts) {
    for (const LabelCase& expected : labelCases()) {
        SCOPED_TRACE(expected.name);
        auto* label = control<QLabel>(expected.name);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->parentWidget()->objectName(), "Panel1");
        EXPECT_EQ(label->pos(), expected.at);
        EXPECT_EQ(label->text(), expected.text);
        EXPECT_EQ(label->size(), label->sizeHint()) << "sized to its text";
        EXPECT_EQ(label->font().family(), expected.family);
        EXPECT_EQ(label->font().pixelSize(), expected.pixelSize);
        EXPECT_EQ(label->font().bold(), expected.bold);
        EXPECT_EQ(label->font().underline(), expected.link);
        EXPECT_EQ(label->foregroundRole(), QPalette::WindowText);
        const QColor colour = label->palette().color(QPalette::WindowText);
        if (expected.link)
            EXPECT_EQ(colour, linkBlue);
        else
            EXPECT_EQ(colour, box.palette().color(QPalette::WindowText)) << "window-text colour";
    }
}

// Pixels of the blue class: blue ink, whole or mixed with a light ground, and not the neutral or
// dark ink of the other texts. Antialiased text is judged by its colour class, never by exact
// pixel values: how much of a pixel a glyph covers depends on the fonts.
bool isBlueInk(QRgb pixel) {
    return qBlue(pixel) >= 192 && qBlue(pixel) - qRed(pixel) >= 64 &&
           qBlue(pixel) - qGreen(pixel) >= 64;
}

int bluePixels(QWidget* widget) {
    const QImage image = widget->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (isBlueInk(image.pixel(x, y)))
                ++count;
    return count;
}

TEST_F(AboutBoxTest, TheLinksAreDrawnInBlueAndTheOtherTextsAreNot) {
    for (const LabelCase& label : labelCases()) {
        SCOPED_TRACE(label.name);
        if (label.link)
            EXPECT_GT(bluePixels(control(label.name)), 20);
        else
            EXPECT_EQ(bluePixels(control(label.name)), 0);
    }
}

// Where the ink of a label's text, its underline included, falls in the box.
QRect textRect(const QLabel& label) {
    const QFontMetrics metrics = label.fontMetrics();
    QRect ink = metrics.tightBoundingRect(label.text());
    if (label.font().underline())
        ink.setBottom(std::max(ink.bottom(), metrics.underlinePos() + metrics.lineWidth()));
    return ink.translated(label.pos() + QPoint(0, metrics.ascent()));
}

std::string describe(const QRect& rect) {
    return std::to_string(rect.x()) + "," + std::to_string(rect.y()) + " " +
           std::to_string(rect.width()) + "x" + std::to_string(rect.height());
}

TEST_F(AboutBoxTest, EveryTextStaysInsideTheBevelAndClearOfTheOthers) {
    // One pixel of the panel's face between the inner bevel and any text.
    const QRect room = control("Panel1")->contentsRect().adjusted(1, 1, -1, -1);
    std::vector<std::pair<const char*, QRect>> texts;
    for (const LabelCase& label : labelCases()) {
        SCOPED_TRACE(label.name);
        const QRect text = textRect(*control<QLabel>(label.name));
        EXPECT_TRUE(room.contains(text)) << describe(text) << " in " << describe(room);
        texts.emplace_back(label.name, text);
    }
    for (size_t a = 0; a < texts.size(); ++a) {
        for (size_t b = a + 1; b < texts.size(); ++b) {
            const QRect grown = texts[a].second.adjusted(-1, -1, 1, 1);
            EXPECT_FALSE(grown.intersects(texts[b].second))
                << texts[a].first << " " << describe(texts[a].second) << " touches "
                << texts[b].first << " " << describe(texts[b].second);
        }
    }
}

TEST_F(AboutBoxTest, MissingDesignFacesAreReplacedByTheInstalledFacesThatFit) {
    for (const LabelCase& label : labelCases()) {
        SCOPED_TRACE(label.name);
        const QString shown = QFontInfo(control<QLabel>(label.name)->font()).family();
        EXPECT_TRUE(shown == label.family || shown == label.substitute) << shown.toStdString();
    }
}

TEST_F(AboutBoxTest, OnlyTheWebSiteLinkShowsAHandPointer) {
    EXPECT_EQ(control("Label1")->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(control("Label2")->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(control("Copyright")->cursor().shape(), Qt::ArrowCursor);
}

struct ClickCase {
    const char* control;
    QByteArray opens; // empty: the click does nothing
};

TEST_F(AboutBoxTest, AClickOnALinkHandsItsExactAddressToTheOpenerAndTheBoxStaysOpen) {
    const std::vector<ClickCase> cases{
        {"Label1", "https://" EXPECTED_WEB_HOST},
        {"Label2", "mailto:" EXPECTED_MAIL_ADDRESS},
        {"Copyright", ""},
        {"ProgramIcon", ""},
        {"ProductName", ""},
        {"Version", ""},
        {"Panel1", ""},
    };
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box)) << "the About box never came on screen";
    for (const ClickCase& click : cases) {
        SCOPED_TRACE(click.control);
        opened.clear();
        QWidget* target = control(click.control);
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(3, 3));
        if (click.opens.isEmpty()) {
            EXPECT_TRUE(opened.empty());
        } else {
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(opened.front().toEncoded(), click.opens);
        }
        EXPECT_TRUE(box.isVisible());
    }
}

TEST_F(AboutBoxTest, OtherButtonsAndReleasesOutsideTheLinkOpenNothing) {
    QWidget* label1 = control("Label1");
    QTest::mouseClick(label1, Qt::RightButton, {}, QPoint(3, 3));
    QTest::mouseClick(control("Label2"), Qt::MiddleButton, {}, QPoint(3, 3));
    QTest::mousePress(label1, Qt::LeftButton, {}, QPoint(3, 3));
    QTest::mouseRelease(label1, Qt::LeftButton, {}, QPoint(label1->width() + 5, 3));
    EXPECT_TRUE(opened.empty());
}

} // namespace

namespace {

TEST_F(AboutBoxTest, ADoubleClickOnALinkOpensItsAddressOnce) {
    const std::vector<ClickCase> cases{
        {"Label1", "https://" EXPECTED_WEB_HOST},
        {"Label2", "mailto:" EXPECTED_MAIL_ADDRESS},
    };
    for (const ClickCase& link : cases) {
        SCOPED_TRACE(link.control);
        opened.clear();
        QWidget* label = control(link.control);
        QTest::mousePress(label, Qt::LeftButton, {}, QPoint(3, 3));
        QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(3, 3));
        QTest::mouseDClick(label, Qt::LeftButton, {}, QPoint(3, 3));
        QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(3, 3));
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened.front().toEncoded(), link.opens);
    }
}

} // namespace
