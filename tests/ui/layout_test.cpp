// Where everything sits and what the window looks like before the first game.
#include "windowfixture.h"

#include "placement.h"

#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

using namespace zelvano;

TEST_F(WindowTest, CellsSitInBoxesWithGapsBetweenThem) {
    const struct {
        int tag;
        QPoint position;
    } corners[] = {{1, {0, 0}},      {4, {185, 0}},  {9, {490, 0}},    {28, {0, 185}},
                   {40, {185, 245}}, {73, {0, 490}}, {81, {490, 490}}, {41, {245, 245}}};
    for (const auto& corner : corners) {
        SCOPED_TRACE(corner.tag);
        EXPECT_EQ(panel(corner.tag)->geometry(), QRect(corner.position, QSize(60, 60)));
        EXPECT_EQ(panel(corner.tag)->tag(), corner.tag);
    }
    EXPECT_EQ(noteLabel(41)->parentWidget(), panel(41));
    EXPECT_EQ(noteLabel(41)->pos(), QPoint(4, 3));
}

TEST_F(WindowTest, DigitsNotesAndTheOtherControlsAreWrittenInTheDesignsFonts) {
    const struct {
        const char* what;
        QFont font;
        const char* family;
        int pixelSize;
        bool bold;
    } cases[] = {
        {"a cell's digit", panel(41)->font(), "Arial", 37, true},
        {"a cell's notes", noteLabel(41)->font(), "MS Sans Serif", 11, false},
        {"the controls without a font of their own",
         form.findChild<QWidget*>(QStringLiteral("client"))->font(), "MS Sans Serif", 11, false},
        {"the strip", form.findChild<QFrame*>(QStringLiteral("Panel1"))->font(), "MS Sans Serif",
         11, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.font.family(), c.family);
        EXPECT_EQ(c.font.pixelSize(), c.pixelSize);
        EXPECT_EQ(c.font.bold(), c.bold);
    }
}

namespace {

// Checks a cell's face as the design has it: white, inside a raised one-pixel bevel (lit on the
// left and top, in shadow on the right and bottom) with a sunken one inside that, every pixel of
// the bevels as many device pixels wide as the screen's scale. The corners, where the edges meet,
// are left out.
void expectCellFace(const QImage& shown, int ratio, const QColor& light, const QColor& shadow) {
    const int side = 60 * ratio;
    ASSERT_EQ(shown.size(), QSize(side, side));
    const int middle = side / 2;
    const int last = side - 1;
    for (int step = 0; step < ratio; ++step) {
        SCOPED_TRACE(step);
        const int outer = step;
        const int inner = ratio + step;
        EXPECT_EQ(QColor(shown.pixel(outer, middle)), light) << "outer left edge";
        EXPECT_EQ(QColor(shown.pixel(middle, outer)), light) << "outer top edge";
        EXPECT_EQ(QColor(shown.pixel(last - outer, middle)), shadow) << "outer right edge";
        EXPECT_EQ(QColor(shown.pixel(middle, last - outer)), shadow) << "outer bottom edge";
        EXPECT_EQ(QColor(shown.pixel(inner, middle)), shadow) << "inner left edge";
        EXPECT_EQ(QColor(shown.pixel(middle, inner)), shadow) << "inner top edge";
        EXPECT_EQ(QColor(shown.pixel(last - inner, middle)), light) << "inner right edge";
        EXPECT_EQ(QColor(shown.pixel(middle, last - inner)), light) << "inner bottom edge";
    }
    int notWhite = 0;
    for (int y = 2 * ratio; y < side - 2 * ratio; ++y)
        for (int x = 2 * ratio; x < side - 2 * ratio; ++x)
            notWhite += QColor(shown.pixel(x, y)) != QColor(255, 255, 255);
    EXPECT_EQ(notWhite, 0) << "pixels of the face inside the bevels that are not white";
}

} // namespace

// The cells share one face drawn ahead; it must stay what each cell would draw for itself, at the
// screen's scale (CTest runs this again at scale 2) and in the board's colours when they change.
// In the default light look, the bevels are white and gray 159.
TEST_F(WindowTest, AnEmptyCellShowsItsWhiteFaceInTheBoardsBevelAtEveryScale) {
    // At the designed size, which a screen at scale 2 may be too small for.
    form.resize(551, 670 + form.menuBar()->height());
    QCoreApplication::processEvents();
    CellPanel* cell = panel(41);
    ASSERT_NE(cell, nullptr);
    const auto shown = [cell] {
        return cell->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    const int ratio = qRound(cell->devicePixelRatioF());
    ASSERT_EQ(cell->devicePixelRatioF(), ratio) << "written for whole scales";
    expectCellFace(shown(), ratio, QColor(255, 255, 255), QColor(159, 159, 159));

    auto* board = form.findChild<BoardPanel*>();
    ASSERT_NE(board, nullptr);
    QPalette palette = board->palette();
    const QColor light(0x2a, 0x9d, 0x5c);
    palette.setColor(QPalette::Light, light);
    board->setPalette(palette);
    expectCellFace(shown(), ratio, light, QColor(159, 159, 159));
}

TEST_F(WindowTest, ClientAreaHoldsTheBoardAndTheStripBelowIt) {
    const QWidget* client = form.centralWidget();
    EXPECT_EQ(client->size(), QSize(551, 670));
    auto* strip = form.findChild<QFrame*>(QStringLiteral("Panel1"));
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->geometry(), QRect(0, 552, 551, 118));
    auto* donation = form.findChild<QFrame*>(QStringLiteral("Panel2"));
    ASSERT_NE(donation, nullptr);
    EXPECT_EQ(donation->parentWidget(), strip);
    EXPECT_EQ(donation->geometry(), QRect(488, 86, 64, 33));
    auto* picture = form.findChild<QLabel*>(QStringLiteral("Image1"));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->geometry(), QRect(1, 1, 62, 31));
}

TEST_F(WindowTest, WideningTheWindowStretchesOnlyTheStrip) {
    form.resize(form.width() + 200, form.height() + 40);
    QCoreApplication::processEvents();
    const QWidget* client = form.centralWidget();
    auto* strip = form.findChild<QFrame*>(QStringLiteral("Panel1"));
    EXPECT_EQ(strip->geometry(), QRect(0, client->height() - 118, client->width(), 118));
    EXPECT_EQ(strip->width(), 751);
    EXPECT_EQ(form.findChild<QFrame*>(QStringLiteral("Panel2"))->pos(), QPoint(488, 86));
    EXPECT_EQ(panel(81)->pos(), QPoint(490, 490));
}

// Smaller than designed, the window draws the board smaller, with its digits, notes and gaps in
// proportion, so that every row stays above the strip and the donation button in view; below the
// board's smallest size it scrolls. Sizes of the client area: the designed one, a 800 x 600
// screen's under a title bar, a wide and low maximised window, a narrow one, and one too small.
TEST_F(WindowTest, ASmallWindowShowsTheWholeBoardAboveTheStripAndTheDonationButton) {
    const struct {
        const char* window;
        QSize client;
        int cell;        // the cells' side
        QPoint lastCell; // P81's place
        QPoint donation; // Panel2's place in the strip
        QSize content;   // the client, scrolled where larger than the window
        QPoint note;     // a note label's place in its cell
        int digitPixels; // the digits' character height, in proportion to the cell
        int notePixels;  // the notes', in proportion too but never below 8, where they blur
    } cases[] = {
        {"designed", {551, 670}, 60, {490, 490}, {488, 86}, {551, 670}, {4, 3}, 37, 11},
        {"800 x 600 with a title bar",
         {551, 558},
         47,
         {384, 384},
         {488, 86},
         {551, 558},
         {3, 2},
         29,
         9},
        {"wide and low", {1093, 540}, 45, {368, 368}, {488, 86}, {1093, 540}, {3, 2}, 28, 8},
        {"narrow", {400, 670}, 43, {352, 352}, {337, 86}, {400, 670}, {3, 2}, 27, 8},
        {"smaller than the board at its least",
         {300, 300},
         36,
         {294, 294},
         {267, 86},
         {330, 450},
         {2, 2},
         22,
         8},
    };
    auto* client = form.findChild<QWidget*>(QStringLiteral("client"));
    auto* strip = form.findChild<QFrame*>(QStringLiteral("Panel1"));
    auto* donation = form.findChild<QFrame*>(QStringLiteral("Panel2"));
    auto* scroller = form.findChild<QScrollArea*>();
    ASSERT_TRUE(client && strip && donation && scroller);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        form.resize(c.client.width(), c.client.height() + form.menuBar()->height());
        QCoreApplication::processEvents();
        ASSERT_EQ(form.centralWidget()->size(), c.client);
        EXPECT_EQ(client->size(), c.content);
        EXPECT_EQ(panel(1)->geometry(), QRect(0, 0, c.cell, c.cell));
        EXPECT_EQ(panel(81)->geometry(), QRect(c.lastCell, QSize(c.cell, c.cell)));
        EXPECT_EQ(strip->geometry(), QRect(0, c.content.height() - 118, c.content.width(), 118));
        EXPECT_EQ(donation->pos(), c.donation);
        EXPECT_GE(strip->y(), panel(81)->geometry().bottom() + 3) << "the strip covers the board";
        const QRect picture(donation->mapTo(client, QPoint(1, 1)), QSize(62, 31));
        EXPECT_TRUE(client->rect().contains(picture)) << "the donation button is cut off";
        const bool scrolls = c.content != c.client;
        EXPECT_EQ(scroller->verticalScrollBar()->isVisible(), scrolls);
        EXPECT_EQ(noteLabel(81)->pos(), c.note);
        EXPECT_EQ(panel(81)->font().pixelSize(), c.digitPixels);
        EXPECT_EQ(noteLabel(81)->font().pixelSize(), c.notePixels);
        const QImage face = panel(41)->grab().toImage();
        ASSERT_EQ(face.size(), QSize(c.cell, c.cell) * panel(41)->devicePixelRatio());
        EXPECT_EQ(QColor(face.pixel(0, face.height() / 2)), QColor(255, 255, 255));
        EXPECT_EQ(QColor(face.pixel(face.width() - 1, face.height() / 2)), QColor(159, 159, 159));
    }
}

TEST_F(WindowTest, StartsEmptyAtLevelOneInPlayMode) {
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Zelvano"));
    EXPECT_EQ(form.state().hintCount, 45);
    EXPECT_EQ(form.state().inputMode, 0);
    EXPECT_EQ(form.state().currentCell, 0);
    EXPECT_EQ(shownDigits(), 0);
    for (int tag = 1; tag <= CellCount; ++tag)
        EXPECT_TRUE(noteLabel(tag)->text().isEmpty());
    EXPECT_TRUE(item("est21")->isChecked());
    for (const char* other : {"est11", "Level21", "Level31", "UserDefine1", "Input1"})
        EXPECT_FALSE(item(other)->isChecked()) << other;
}

TEST_F(WindowTest, MenusReadAsDesigned) {
    const QStringList expected = {
        "File: New | Save as... | Load | Input",
        "Tools: Check | Redraw",
        "Level: Partice | Level 1 | Level 2 | Level 3 | User Define",
        "About: Help | About",
    };
    QStringList menus;
    for (QAction* menuItem : form.menuBar()->actions()) {
        QStringList captions;
        for (QAction* entry : menuItem->menu()->actions()) {
            captions << entry->text();
            EXPECT_TRUE(entry->shortcut().isEmpty()) << entry->text().toStdString();
        }
        menus << menuItem->text() + ": " + captions.join(" | ");
    }
    EXPECT_EQ(menus, expected);

    const QStringList answerItems = {"Answer", "",  "empty", "1", "2", "3",
                                     "4",      "5", "6",     "7", "8", "9"};
    const QStringList noteItems = {"Note", "",  "Clear", "1", "2", "3",
                                   "4",    "5", "6",     "7", "8", "9"};
    auto captionsOf = [](QMenu* menu) {
        QStringList captions;
        for (QAction* entry : menu->actions())
            captions << entry->text();
        return captions;
    };
    EXPECT_EQ(captionsOf(popup("popAnswer")), answerItems);
    EXPECT_EQ(captionsOf(popup("popNote")), noteItems);
    EXPECT_FALSE(item("Answer1")->isEnabled());
    EXPECT_FALSE(item("Note1")->isEnabled());
    EXPECT_EQ(item("N91")->property("Tag").toInt(), 9);
    EXPECT_EQ(item("clearall1")->property("Tag").toInt(), 0);
}

TEST_F(WindowTest, HelpDoesNothing) {
    trigger("Help1");
    EXPECT_TRUE(desktop->messages.isEmpty());
    EXPECT_TRUE(desktop->errors.isEmpty());
    EXPECT_EQ(desktop->modalRuns, 0);
}

TEST(WindowPlacement, MovesAFrameUpAndLeftJustEnoughToFitButNeverPastTheTopLeft) {
    const QRect designed(QPoint(244, 150), QSize(559, 724));
    const struct {
        const char* screen;
        QRect frame;
        QRect available;
        QPoint expected;
    } cases[] = {
        {"large enough", designed, {0, 0, 1280, 1024}, {244, 150}},
        {"1024 x 768", designed, {0, 0, 1024, 768}, {244, 44}},
        {"too narrow and too low", designed, {0, 0, 800, 800}, {241, 76}},
        {"under a top panel", designed, {0, 30, 1024, 738}, {244, 44}},
        {"frame left of and above the area",
         {QPoint(10, 10), designed.size()},
         {40, 30, 1024, 800},
         {40, 30}},
        {"smaller than the frame", designed, {0, 0, 500, 600}, {0, 0}},
        {"second screen to the right", designed, {1280, 0, 1024, 768}, {1280, 44}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        const QPoint at = fittedPosition(c.frame, c.available);
        EXPECT_EQ(at.x(), c.expected.x());
        EXPECT_EQ(at.y(), c.expected.y());
    }
}

TEST_F(WindowTest, StartsAtItsDesignedPlaceAsFarAsTheScreenAllows) {
    // The headless screen is too low for the window at its designed height, so the window rises
    // until its bottom edge meets the screen's, while its left edge, with room to spare, stays.
    const QRect available = form.screen()->availableGeometry();
    const QRect frame = form.frameGeometry();
    ASSERT_GT(150 + frame.height(), available.bottom() + 1);
    ASSERT_LE(244 + frame.width(), available.right() + 1);
    EXPECT_TRUE(available.contains(frame));
    EXPECT_EQ(frame.left(), 244);
    EXPECT_EQ(frame.bottom(), available.bottom());
}
