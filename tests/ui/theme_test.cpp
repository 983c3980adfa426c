// The program's own windows in the desktop's colours where those keep the design's contrast, and
// in the classic ones where they would not: on the default light look, on dark desktops and on
// high-contrast ones. CTest runs some of these again under GTK themes on an X server.
#include "windowfixture.h"

#include "aboutdlg.h"
#include "classiclook.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPalette>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

namespace {

// The desktop's own palette is dark here: CTest runs these tests a second time under the GTK dark
// theme, and says so.
bool desktopThemeMustBeDark() { return std::getenv("ZELVANO_TEST_DARK_DESKTOP_THEME") != nullptr; }

// Dark means an HSL lightness under 128 on a scale of 0 to 255: darkPalette's window colour comes
// to (49 + 59) / 2 = 54, while the default look's 239 is light.
bool isDark(const QPalette& palette) { return palette.color(QPalette::Window).lightness() < 128; }

// A dark palette of the kind dark desktop themes set.
QPalette darkPalette() {
    QPalette palette;
    const std::pair<QPalette::ColorRole, QColor> roles[] = {
        {QPalette::Window, QColor(0x31, 0x36, 0x3b)},
        {QPalette::WindowText, QColor(0xfc, 0xfc, 0xfc)},
        {QPalette::Base, QColor(0x1b, 0x1e, 0x20)},
        {QPalette::Text, QColor(0xfc, 0xfc, 0xfc)},
        {QPalette::Button, QColor(0x31, 0x36, 0x3b)},
        {QPalette::ButtonText, QColor(0xfc, 0xfc, 0xfc)},
        {QPalette::Light, QColor(0x40, 0x46, 0x4c)},
        {QPalette::Midlight, QColor(0x39, 0x3f, 0x45)},
        {QPalette::Mid, QColor(0x1e, 0x21, 0x24)},
        {QPalette::Dark, QColor(0x14, 0x16, 0x18)},
        {QPalette::Shadow, QColor(0x0b, 0x0c, 0x0d)},
        {QPalette::Highlight, QColor(0x3d, 0xae, 0xe9)},
        {QPalette::Link, QColor(0x1d, 0x99, 0xf3)},
    };
    // Without a colour group, setColor fills the active, inactive and disabled groups alike, so a
    // window without focus gets the same colours.
    for (const auto& [role, colour] : roles)
        palette.setColor(role, colour);
    return palette;
}

// The default look's light palette (Fusion's), in the roles the program takes from a desktop.
QPalette lightPalette() {
    QPalette palette;
    const std::pair<QPalette::ColorRole, QColor> roles[] = {
        {QPalette::Window, QColor(239, 239, 239)}, {QPalette::WindowText, QColor(0, 0, 0)},
        {QPalette::Button, QColor(239, 239, 239)}, {QPalette::Light, QColor(255, 255, 255)},
        {QPalette::Dark, QColor(159, 159, 159)},
    };
    for (const auto& [role, colour] : roles)
        palette.setColor(role, colour);
    return palette;
}

// High-contrast palettes of the kinds GTK's HighContrast and HighContrastInverse themes paint.
QPalette highContrastPalette(bool inverse) {
    const QColor ground = inverse ? QColor(0, 0, 0) : QColor(255, 255, 255);
    const QColor ink = inverse ? QColor(255, 255, 255) : QColor(0, 0, 0);
    QPalette palette;
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Button, QPalette::Base})
        palette.setColor(role, ground);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        palette.setColor(role, ink);
    // The inverse palette turns the bevel round: its Light is a gray of 90 and its Dark is white,
    // so Light is the darker of the two.
    palette.setColor(QPalette::Light, inverse ? QColor(90, 90, 90) : QColor(255, 255, 255));
    palette.setColor(QPalette::Dark, inverse ? QColor(255, 255, 255) : QColor(0, 0, 0));
    return palette;
}

// Contrast ratio of two colours as the web's accessibility guidelines define it, 1 to 21; worked
// out here, apart from the program's own reckoning.
double luminance(const QColor& colour) {
    // Undoes the gamma of one sRGB channel, given as 0 to 1; small values follow a straight line
    // instead of the power curve. A channel at 128/255 comes to about 0.22, not 0.5.
    auto linear = [](double channel) {
        return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

double contrast(const QColor& a, const QColor& b) {
    // The braces pick minmax's initializer-list overload, which returns copies. The two-argument
    // form returns references, and these would dangle once the temporary luminances are gone.
    const auto [dark, light] = std::minmax({luminance(a), luminance(b)});
    // Lighter over darker, so the order of the arguments does not matter. Equal colours give 1,
    // black and white 1.05 / 0.05 = 21.
    return (light + 0.05) / (dark + 0.05);
}

// Asks the label which role it paints its text with, as that need not be WindowText.
QColor textColour(const QLabel& label) { return label.palette().color(label.foregroundRole()); }

// The colour most of a label's own picture shows: what its text is written on.
QColor background(QWidget& label) {
    const QImage image = label.grab().toImage();
    // Counts exact colours. The smoothed edges of letters spread over many shades, so the plain
    // ground comes out on top as long as it covers more of the label than the text's own colour
    // does.
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    return QColor(std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                      return a.second < b.second;
                  })->first);
}

// The lowest contrast of the text's colour against what lies behind its letters.
double lowestContrastBehind(const QLabel& text, QWidget& behind) {
    const QImage image = behind.grab().toImage();
    // tightBoundingRect measures from the baseline, with y negative above it. Adding the ascent
    // makes it relative to the label's top edge, and adding the label's position takes it to the
    // parent's coordinates. This assumes text that starts in the label's top left corner.
    const QRect letters = text.fontMetrics()
                              .tightBoundingRect(text.text())
                              .translated(text.pos() + QPoint(0, text.fontMetrics().ascent()));
    // Both geometries are relative to the parent, so the two widgets must be siblings. The last
    // shift turns the overlap into positions in the grabbed image.
    const QRect under = letters.intersected(behind.geometry()).translated(-behind.pos());
    // 21 is the highest ratio there is. It is also the result when the letters and the widget do
    // not overlap, as an empty QRect gives the loops nothing to visit.
    double lowest = 21;
    for (int y = under.top(); y <= under.bottom(); ++y)
        for (int x = under.left(); x <= under.right(); ++x)
            lowest = std::min(lowest, contrast(textColour(text), QColor(image.pixel(x, y))));
    return lowest;
}

// How a note label's pixels fall: the gray ink of its text, and pixels darker than that gray,
// which only a dark copy under the text would leave (gray over white, and a white copy, mix to
// nothing darker). Classed by colour, not counted exactly: how many pixels an antialiased glyph
// covers fully depends on the fonts.
struct NoteInk {
    int grayInk = 0;
    int darkCopies = 0;
};

NoteInk noteInk(const QImage& image) {
    NoteInk ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel(image.pixel(x, y));
            const auto [low, high] = std::minmax({pixel.red(), pixel.green(), pixel.blue()});
            // Ink is a nearly neutral gray from 126 to 140. A pixel of (128, 128, 128) counts as
            // ink, one of (100, 100, 100) as a dark copy, and a letter's faint edge at (200, 200,
            // 200) as neither.
            if (low < 126)
                ++ink.darkCopies;
            else if (high <= 140 && high - low <= 2)
                ++ink.grayInk;
        }
    }
    return ink;
}

} // namespace

// Under a dark desktop: the GTK dark theme where CTest sets it up, a dark application palette
// everywhere else. Set before any window is made, and put back after.
struct DarkDesktop {
    DarkDesktop() {
        // A desktop theme is only checked, since setting a palette over it would hide the theme's
        // own colours. EXPECT is used because gtest's fatal ASSERT macros do not work in
        // constructors, so the test carries on after a failure.
        if (desktopThemeMustBeDark())
            EXPECT_TRUE(isDark(QApplication::palette())) << "the desktop's theme is not dark";
        else
            QApplication::setPalette(darkPalette());
    }
    ~DarkDesktop() {
        // Setting a default-made palette hands the colours back to the system or style, so the
        // next test does not inherit the dark ones.
        if (!desktopThemeMustBeDark())
            QApplication::setPalette(QPalette());
    }
};

// The base class DarkDesktop is constructed before the member box and destroyed after it, which
// puts the palette in place in time. The box's link handler does nothing, so its links open no
// page.
struct DarkAboutBox : ::testing::Test, DarkDesktop {
    TAboutBox box{nullptr, [](const QUrl&) {}};
};

// DarkDesktop has to stay first: bases are constructed from left to right and destroyed in
// reverse, and WindowTest brings the form, which must find the dark palette when it is built.
class DarkWindow : public DarkDesktop, public WindowTest {};

TEST_F(DarkAboutBox, TheProductNameAndTheLinksKeepTheirContrast) {
    auto* name = box.findChild<QLabel*>(QStringLiteral("ProductName"));
    auto* picture = box.findChild<QLabel*>(QStringLiteral("ProgramIcon"));
    ASSERT_TRUE(name && picture);
    // Without an overlap lowestContrastBehind would return 21, and the next check would pass with
    // nothing compared.
    ASSERT_TRUE(name->geometry().intersects(picture->geometry()));
    EXPECT_GE(lowestContrastBehind(*name, *picture), 4.5) << "the product name on its picture";
    for (const char* link : {"Label1", "Label2"}) {
        SCOPED_TRACE(link);
        auto* label = box.findChild<QLabel*>(QString::fromLatin1(link));
        ASSERT_NE(label, nullptr);
        EXPECT_GE(contrast(textColour(*label), background(*label)), 4.5);
        // Blue has a ratio of about 4.7 to the classic gray 192 but about 1.4 to darkPalette's
        // window colour. Links that are both blue and readable thus need a light face behind them.
        EXPECT_EQ(textColour(*label), QColor(0, 0, 255));
    }
}

TEST_F(DarkWindow, TheNotesHaveALightCopyUnderTheGrayAndTheBoardStaysClassic) {
    note(41, "N52");
    const NoteInk ink = noteInk(noteLabel(41)->grab().toImage());
    EXPECT_EQ(ink.darkCopies, 0) << "a dark copy under the gray text";
    EXPECT_GT(ink.grayInk, 0) << "the note is drawn in the button-shadow gray";
    const QImage cell = panel(41)->grab().toImage();
    EXPECT_EQ(QColor(cell.pixel(0, 30)), QColor(255, 255, 255)) << "raised outer bevel";
    EXPECT_EQ(QColor(cell.pixel(59, 30)), QColor(128, 128, 128));
    EXPECT_EQ(QColor(form.centralWidget()->grab().toImage().pixel(550, 10)), QColor(160, 160, 164))
        << "the window's medium gray";
}

// ---- The rule -------------------------------------------------------------------------------

TEST(SystemColours, AreTheDesktopsWhereTheyKeepTheDesignsContrastAndClassicElsewhere) {
    QPalette paleBevels = lightPalette();
    paleBevels.setColor(QPalette::Light, QColor(230, 230, 230)); // darker than the face
    QPalette darkText = lightPalette();
    // Gray 150 on the face of 239 has a ratio of about 2.6. The text is expected to fall back to
    // black by itself, while the bevels keep the desktop's 255 and 159.
    darkText.setColor(QPalette::WindowText, QColor(150, 150, 150));
    // The bevel colours go as a pair: with a highlight of 230 on a face of 239, the desktop's
    // shadow of 159 is given up as well, for the classic 128. A highlight equal to the face is
    // accepted, as in the high-contrast case, whose shadow stays at 0.
    const struct {
        const char* desktop;
        QPalette palette;
        QColor face, text, highlight, shadow;
    } cases[] = {
        {"the default light look",
         lightPalette(),
         {239, 239, 239},
         {0, 0, 0},
         {255, 255, 255},
         {159, 159, 159}},
        {"dark", darkPalette(), {192, 192, 192}, {0, 0, 0}, {255, 255, 255}, {128, 128, 128}},
        {"high contrast",
         highContrastPalette(false),
         {255, 255, 255},
         {0, 0, 0},
         {255, 255, 255},
         {0, 0, 0}},
        {"high contrast inverse",
         highContrastPalette(true),
         {192, 192, 192},
         {0, 0, 0},
         {255, 255, 255},
         {128, 128, 128}},
        {"light, with a highlight darker than its face",
         paleBevels,
         {239, 239, 239},
         {0, 0, 0},
         {255, 255, 255},
         {128, 128, 128}},
        {"light, with a pale text",
         darkText,
         {239, 239, 239},
         {0, 0, 0},
         {255, 255, 255},
         {159, 159, 159}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.desktop);
        const zelvano::classic::SystemColours colours = zelvano::classic::systemColours(c.palette);
        // Going through rgb() leaves opaque 8-bit colours to compare. QColor's own equality also
        // looks at the colour model and the finer 16-bit channel values.
        EXPECT_EQ(QColor(colours.face.rgb()), c.face);
        EXPECT_EQ(QColor(colours.text.rgb()), c.text);
        EXPECT_EQ(QColor(colours.highlight.rgb()), c.highlight);
        EXPECT_EQ(QColor(colours.shadow.rgb()), c.shadow);
    }
}

// ---- The default light look -----------------------------------------------------------------

namespace {

// The tests below are written in the default look's numbers.
void expectTheDefaultLightLook() {
    const QPalette desktop = QApplication::palette();
    // ASSERT leaves just this function, but as SetUp is what calls it, gtest skips the test body
    // after the fatal failure and no misleading pixel mismatches follow.
    ASSERT_EQ(desktop.color(QPalette::Button).rgb(), qRgb(239, 239, 239)) << "not the default look";
    ASSERT_EQ(desktop.color(QPalette::Dark).rgb(), qRgb(159, 159, 159)) << "not the default look";
}

} // namespace

struct LightAboutBox : ::testing::Test {
    void SetUp() override { expectTheDefaultLightLook(); }
    TAboutBox box{nullptr, [](const QUrl&) {}};
};

class LightWindow : public WindowTest {
protected:
    void SetUp() override { expectTheDefaultLightLook(); }
};

TEST_F(LightAboutBox, ShowsTheDesktopsFaceAndBevelsAndTheDesignsOwnTextColours) {
    const QImage image = box.grab().toImage();
    EXPECT_EQ(QColor(image.pixel(20, 100)), QColor(239, 239, 239)) << "the button face";
    // Two one-pixel rings: in the outer, sunken one the left and top edges are dark and the right
    // one is light; in the inner, raised one it is the other way round. The samples sit well away
    // from the corners, where two edges meet.
    const struct {
        QPoint at;
        QColor colour;
        const char* edge;
    } bevels[] = {
        {{0, 100}, {159, 159, 159}, "outer left edge, sunken"},
        {{240, 100}, {255, 255, 255}, "outer right edge, sunken"},
        {{120, 0}, {159, 159, 159}, "outer top edge, sunken"},
        {{1, 100}, {255, 255, 255}, "inner left edge, raised"},
        {{239, 100}, {159, 159, 159}, "inner right edge, raised"},
        {{120, 1}, {255, 255, 255}, "inner top edge, raised"},
        {{120, 207}, {159, 159, 159}, "inner bottom edge, raised"},
    };
    for (const auto& bevel : bevels)
        EXPECT_EQ(QColor(image.pixel(bevel.at)), bevel.colour) << bevel.edge;
    const struct {
        const char* label;
        QColor colour;
    } texts[] = {{"Version", {0, 0, 0}},
                 {"Copyright", {0, 0, 0}},
                 {"ProductName", {0, 0, 0}},
                 {"Label1", {0, 0, 255}},
                 {"Label2", {0, 0, 255}}};
    for (const auto& text : texts) {
        auto* label = box.findChild<QLabel*>(QString::fromLatin1(text.label));
        ASSERT_NE(label, nullptr) << text.label;
        EXPECT_EQ(QColor(textColour(*label).rgb()), text.colour) << text.label;
    }
}

TEST_F(LightWindow, TheCellsAndTheStripAreBevelledInTheDesktopsColours) {
    note(41, "N52");
    const QImage cell = panel(41)->grab().toImage();
    // A grab holds device pixels, so at scale 2 the picture would be 120 pixels wide and the
    // positions below would hit other spots.
    ASSERT_EQ(cell.size(), QSize(60, 60)) << "written for scale 1";
    const struct {
        QPoint at;
        QColor colour;
        const char* edge;
    } edges[] = {
        {{0, 30}, {255, 255, 255}, "outer left edge, raised"},
        {{59, 30}, {159, 159, 159}, "outer right edge, raised"},
        {{30, 0}, {255, 255, 255}, "outer top edge, raised"},
        {{30, 59}, {159, 159, 159}, "outer bottom edge, raised"},
        {{1, 30}, {159, 159, 159}, "inner left edge, sunken"},
        {{58, 30}, {255, 255, 255}, "inner right edge, sunken"},
        {{30, 1}, {159, 159, 159}, "inner top edge, sunken"},
        {{30, 58}, {255, 255, 255}, "inner bottom edge, sunken"},
        {{30, 45}, {255, 255, 255}, "the white face"},
    };
    for (const auto& edge : edges)
        EXPECT_EQ(QColor(cell.pixel(edge.at)), edge.colour) << edge.edge;
    const NoteInk ink = noteInk(noteLabel(41)->grab().toImage());
    EXPECT_EQ(ink.darkCopies, 0);
    EXPECT_GT(ink.grayInk, 0) << "the note is drawn in the button-shadow gray";

    auto* strip = form.findChild<QFrame*>(QStringLiteral("Panel1"));
    ASSERT_NE(strip, nullptr);
    const QImage image = strip->grab().toImage();
    EXPECT_EQ(QColor(image.pixel(0, 50)), QColor(255, 255, 255)) << "the strip's raised left edge";
    EXPECT_EQ(QColor(image.pixel(image.width() - 1, 50)), QColor(159, 159, 159))
        << "the strip's raised right edge";
}

// ---- Every desktop --------------------------------------------------------------------------

namespace {

enum class Theme { Own, Light, Dark, HighContrast, HighContrastInverse };

std::string PrintToString(Theme theme) {
    switch (theme) {
    case Theme::Own:
        return "TheDesktopsOwn";
    case Theme::Light:
        return "Light";
    case Theme::Dark:
        return "Dark";
    case Theme::HighContrast:
        return "HighContrast";
    case Theme::HighContrastInverse:
        return "HighContrastInverse";
    }
    return "?";
}

} // namespace

// The palette of the desktop in the test's name: the desktop's own as it stands (under the GTK
// themes CTest sets up on an X server), or one set for the process. Set before any window is
// made, and put back after.
struct DesktopPalette {
    // Remembers whether a palette was set at all, because under Own the destructor must leave the
    // desktop's palette alone.
    explicit DesktopPalette(Theme theme) : set_(theme != Theme::Own) {
        switch (theme) {
        case Theme::Own:
            break;
        case Theme::Light:
            QApplication::setPalette(lightPalette());
            break;
        case Theme::Dark:
            QApplication::setPalette(darkPalette());
            break;
        case Theme::HighContrast:
        case Theme::HighContrastInverse:
            QApplication::setPalette(highContrastPalette(theme == Theme::HighContrastInverse));
            break;
        }
    }
    ~DesktopPalette() {
        if (set_)
            QApplication::setPalette(QPalette());
    }
    DesktopPalette(const DesktopPalette&) = delete;
    DesktopPalette& operator=(const DesktopPalette&) = delete;

private:
    bool set_;
};

class OnEveryDesktop : public ::testing::WithParamInterface<Theme>,
                       public DesktopPalette,
                       public WindowTest {
protected:
    // GetParam is static and gtest sets the parameter before it constructs the fixture, so it can
    // be read this early, for a base class.
    OnEveryDesktop() : DesktopPalette(GetParam()) {}
};

TEST_P(OnEveryDesktop, TheAboutBoxsTextsReadOnItsFaceAndItsPicture) {
    TAboutBox box(&form, [](const QUrl&) {});
    // Read from the box and not from the application, because the box may use the classic face.
    // The pixel check below proves that this colour is the one painted.
    const QColor face = box.palette().color(QPalette::Button);
    for (const char* name : {"Version", "Copyright", "Label1", "Label2"}) {
        SCOPED_TRACE(name);
        auto* label = box.findChild<QLabel*>(QString::fromLatin1(name));
        ASSERT_NE(label, nullptr);
        EXPECT_GE(contrast(textColour(*label), face), 4.5);
    }
    auto* name = box.findChild<QLabel*>(QStringLiteral("ProductName"));
    auto* picture = box.findChild<QLabel*>(QStringLiteral("ProgramIcon"));
    ASSERT_TRUE(name && picture);
    EXPECT_GE(lowestContrastBehind(*name, *picture), 4.5) << "the product name on its picture";
    const QImage image = box.grab().toImage();
    EXPECT_EQ(QColor(image.pixel(20, 100)), QColor(face.rgb())) << "the face";
    // Compared by brightness and not by value, since the bevel colours differ from one desktop to
    // the next.
    EXPECT_GT(luminance(QColor(image.pixel(1, 100))), luminance(QColor(image.pixel(0, 100))))
        << "the inner, raised bevel is lit where the outer, sunken one is in shadow";
}

TEST_P(OnEveryDesktop, TheBoardKeepsItsWhiteCellsRaisedOnTheMediumGrayWithEmbossedNotes) {
    note(41, "N52");
    const NoteInk ink = noteInk(noteLabel(41)->grab().toImage());
    EXPECT_EQ(ink.darkCopies, 0);
    EXPECT_GT(ink.grayInk, 0) << "the note is drawn in the button-shadow gray";
    const QImage cell = panel(41)->grab().toImage();
    const int mid = cell.height() / 2;
    EXPECT_EQ(QColor(cell.pixel(cell.width() / 2, mid + 15)), QColor(255, 255, 255));
    EXPECT_GE(QColor(cell.pixel(0, mid)).lightness(), 230) << "a lit outer edge";
    // The margin is small on the light look: its shadow of 159 is just darker than the window's
    // (160, 160, 164).
    EXPECT_LT(luminance(QColor(cell.pixel(cell.width() - 1, mid))),
              luminance(QColor(160, 160, 164)))
        << "a shadowed outer edge, darker than the window's gray";
    EXPECT_EQ(QColor(form.centralWidget()->grab().toImage().pixel(550, 10)), QColor(160, 160, 164))
        << "the window's medium gray";
}

// With the empty prefix, the name generator alone tells the runs apart, with endings such as Dark
// or HighContrast. A new Theme needs an entry here, a case in DesktopPalette's constructor and a
// name in PrintToString.
INSTANTIATE_TEST_SUITE_P(, OnEveryDesktop,
                         ::testing::Values(Theme::Own, Theme::Light, Theme::Dark,
                                           Theme::HighContrast, Theme::HighContrastInverse),
                         [](const auto& info) { return PrintToString(info.param); });
