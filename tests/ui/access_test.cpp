// Playing without the mouse: the board as assistive technology sees it, and the cells' actions.
#include "boardaccess.h"
#include "windowfixture.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QMenu>
#include <QMenuBar>
#include <QWindow>

#include <utility>
#include <vector>

using namespace zelvano;

namespace {

QAccessibleInterface* accessible(QObject* object) {
    QAccessibleInterface* found = QAccessible::queryAccessibleInterface(object);
    EXPECT_NE(found, nullptr) << "nothing accessible for " << object->objectName().toStdString();
    return found;
}

// A key as the window system delivers it.
void windowSystemKey(QWindow* window, QEvent::Type type, Qt::Key key,
                     Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::simulateEvent(window, type == QEvent::KeyPress, key, modifiers, QString(), false);
}

// The copy of a key that Qt's accessibility bridge delivers once a screen reader has seen it.
void heldBackCopy(QWindow* window, QEvent::Type type, Qt::Key key,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent copy(type, key, modifiers);
    QCoreApplication::sendEvent(window, &copy);
}

const QString Press = QAccessibleActionInterface::pressAction();
const QString ShowMenu = QAccessibleActionInterface::showMenuAction();

} // namespace

class AccessTest : public WindowTest {
protected:
    void act(int tag, const QString& action) {
        QAccessibleActionInterface* actions = accessible(panel(tag))->actionInterface();
        ASSERT_NE(actions, nullptr) << "cell " << tag << " offers no actions";
        actions->doAction(action);
    }

    // What a screen reader does with an item of an open popup.
    void choose(const char* popupName, const QString& caption) {
        QAccessibleInterface* menu = accessible(popup(popupName));
        ASSERT_TRUE(popup(popupName)->isVisible()) << popupName << " is not open";
        for (int i = 0; i < menu->childCount(); ++i) {
            QAccessibleInterface* item = menu->child(i);
            if (item->text(QAccessible::Name) == caption) {
                item->actionInterface()->doAction(Press);
                EXPECT_FALSE(popup(popupName)->isVisible()) << "the choice closes the popup";
                popup(popupName)->hide();
                return;
            }
        }
        FAIL() << popupName << " has no item " << caption.toStdString();
    }

    QString name(int tag) { return accessible(panel(tag))->text(QAccessible::Name); }
};

TEST_F(AccessTest, TheBoardIsANineByNineTableOfTheCellsDescribedByRowAndColumn) {
    QAccessibleInterface* board = accessible(panel(1))->parent();
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->role(), QAccessible::Table);
    QAccessibleTableInterface* table = board->tableInterface();
    ASSERT_NE(table, nullptr) << "the board is no table";
    EXPECT_EQ(table->rowCount(), 9);
    EXPECT_EQ(table->columnCount(), 9);
    EXPECT_EQ(board->childCount(), 81);
    const struct {
        int row, column, tag;
    } cells[] = {{0, 0, 1}, {0, 8, 9}, {4, 3, 40}, {8, 0, 73}, {8, 8, 81}};
    for (const auto& c : cells) {
        SCOPED_TRACE(c.tag);
        QAccessibleInterface* cell = table->cellAt(c.row, c.column);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->object(), panel(c.tag));
        EXPECT_EQ(cell->role(), QAccessible::Cell);
        EXPECT_EQ(board->indexOfChild(cell), c.tag - 1);
        QAccessibleTableCellInterface* place = cell->tableCellInterface();
        ASSERT_NE(place, nullptr);
        EXPECT_EQ(place->rowIndex(), c.row);
        EXPECT_EQ(place->columnIndex(), c.column);
        EXPECT_EQ(cell->text(QAccessible::Description),
                  QStringLiteral("Row %1, column %2").arg(c.row + 1).arg(c.column + 1));
    }
    EXPECT_EQ(table->cellAt(9, 0), nullptr);
}

TEST_F(AccessTest, EachCellOffersPressAndShowMenuAndStillTakesNoFocusOrKeys) {
    for (int tag : {1, 41, 81}) {
        SCOPED_TRACE(tag);
        QAccessibleInterface* cell = accessible(panel(tag));
        QAccessibleActionInterface* actions = cell->actionInterface();
        ASSERT_NE(actions, nullptr);
        EXPECT_EQ(actions->actionNames(), (QStringList{Press, ShowMenu}));
        for (const QString& action : actions->actionNames())
            EXPECT_TRUE(actions->keyBindingsForAction(action).isEmpty());
        EXPECT_FALSE(cell->state().focusable);
        EXPECT_EQ(panel(tag)->focusPolicy(), Qt::NoFocus);
    }
}

// An action does what a release over the middle of the cell does, by the same rules.
TEST_F(AccessTest, AnActionOpensThePopupOfTheMatchingReleaseAtTheSamePlace) {
    const struct {
        const QString& action;
        Qt::MouseButton button;
        bool inputMode;
        const char* opens; // nullptr: no popup
    } cases[] = {
        {Press, Qt::LeftButton, false, "popAnswer"},
        {ShowMenu, Qt::RightButton, false, "popNote"},
        {Press, Qt::LeftButton, true, "popAnswer"},
        {ShowMenu, Qt::RightButton, true, nullptr},
    };
    int tag = 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action.toStdString() + (c.inputMode ? " input" : " play"));
        if (form.state().inInputMode() != c.inputMode)
            trigger("Input1");
        ++tag;
        act(tag, c.action);
        EXPECT_EQ(form.state().currentCell, tag);
        for (const char* name : {"popAnswer", "popNote"}) {
            QMenu* menu = popup(name);
            const bool expected = c.opens && std::string(c.opens) == name;
            EXPECT_EQ(menu->isVisible(), expected) << name;
            if (expected) {
                const QPoint opened = menu->pos();
                menu->hide();
                release(tag, c.button, CellPanel::Side / 2);
                EXPECT_EQ(opened, menu->pos()) << "where the mouse would have opened it";
            }
            menu->hide();
        }
    }
}

TEST_F(AccessTest, ThePopupsAreNamedAfterTheirTitles) {
    EXPECT_EQ(accessible(popup("popAnswer"))->text(QAccessible::Name), "Answer");
    EXPECT_EQ(accessible(popup("popNote"))->text(QAccessible::Name), "Note");
}

TEST_F(AccessTest, AnswersAndNotesChosenThroughTheActionsShowInTheCellsName) {
    loadGame(boardFrom("5" + std::string(80, '.')));
    act(2, Press);
    choose("popAnswer", "7");
    EXPECT_EQ(name(2), "answer 7");
    EXPECT_EQ(panel(2)->digitColor(), design::AnswerGray);
    for (const char* note : {"3", "9"}) {
        act(2, ShowMenu);
        choose("popNote", QString::fromLatin1(note));
    }
    EXPECT_EQ(name(2), "answer 7, notes 3 9");
    act(1, Press);
    choose("popAnswer", "empty");
    EXPECT_EQ(name(1), "5") << "a given refuses the answer popup";
}

// What the window announces to a screen reader, as the reader is told it.
class AnnouncementTest : public AccessTest {
protected:
    AnnouncementTest() {
        auto* announcer = form.findChild<Announcer*>();
        EXPECT_NE(announcer, nullptr);
        QObject::connect(announcer, &Announcer::announced, &form,
                         [this](const QString& text, const QString& detail) {
                             announced.push_back(text +
                                                 (detail.isEmpty() ? QString() : " / " + detail));
                         });
        EXPECT_EQ(QAccessible::queryAccessibleInterface(announcer)->role(),
                  QAccessible::Notification);
    }

    // Announcements come once the event in hand is over.
    std::vector<QString> heard() {
        QCoreApplication::processEvents();
        return std::exchange(announced, {});
    }

private:
    std::vector<QString> announced;
};

TEST_F(AnnouncementTest, AnOpenedPopupSaysItsNameAndTheCellAndAChoiceSaysWhatTheCellNowShows) {
    loadGame(boardFrom("5" + std::string(80, '.')));
    heard();
    act(11, Press);
    EXPECT_EQ(heard(), (std::vector<QString>{"Answer / Row 2, column 2"}));
    choose("popAnswer", "7");
    EXPECT_EQ(heard(), (std::vector<QString>{"answer 7"}));
    act(11, ShowMenu);
    EXPECT_EQ(heard(), (std::vector<QString>{"Note / Row 2, column 2"}));
    choose("popNote", "4");
    EXPECT_EQ(heard(), (std::vector<QString>{"answer 7, notes 4"}));
    act(1, Press);
    heard();
    choose("popAnswer", "3");
    EXPECT_EQ(heard(), (std::vector<QString>{"5"})) << "a given refuses the answer, and says so";
    // A real release opens the popup as the action does, and is announced alike.
    release(81, Qt::LeftButton);
    EXPECT_EQ(heard(), (std::vector<QString>{"Answer / Row 9, column 9"}));
    popup("popAnswer")->hide();
}

TEST_F(AnnouncementTest, ACheckSaysHowManyCellsRepeatADigitOrThatNoneDoes) {
    const struct {
        const char* board;
        const char* said; // nullptr: "Good Job!" is shown instead
    } cases[] = {
        // The hidden 3 is red too, but shows nothing.
        {"5...E...c"
         "........C",
         "3 cells repeat a digit"},
        {"5...E....", "2 cells repeat a digit"},
        {"5.E......", "2 cells repeat a digit"},
        {"5...F....", "No digit repeats"},
        {"E.......e", "1 cell repeats a digit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.board);
        loadGame(boardFrom(c.board + std::string(81 - std::string(c.board).size(), '.')));
        heard();
        trigger("Check1");
        EXPECT_EQ(heard(), (std::vector<QString>{QString::fromLatin1(c.said)}));
    }
    loadGame(boardFrom(BankGrid0));
    heard();
    trigger("Check1");
    EXPECT_EQ(desktop->messages, QStringList{"Good Job!"});
    EXPECT_TRUE(heard().empty()) << "the box says it";
}

// The menu bar from the keyboard, as desktops reach it, and as reliably while a screen reader
// holds every key back and hands the window a late copy of it.
TEST_F(AccessTest, AltAloneAndF10ReachTheMenuBarWhateverCopiesOfTheKeysFollow) {
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QWindow* window = form.windowHandle();
    QMenuBar* bar = form.menuBar();
    QAction* file = bar->actions().constFirst();
    const struct {
        const char* name;
        bool copies;
    } cases[] = {{"the keys alone", false}, {"each key's copy once the reader has seen it", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The window system gives the modifiers as they stood before the key.
        windowSystemKey(window, QEvent::KeyPress, Qt::Key_Alt);
        windowSystemKey(window, QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
        if (c.copies) {
            // A reader slow to answer: the copies come after the key is up again, made from
            // the delivered events, whose modifiers count the key itself.
            heldBackCopy(window, QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
            heldBackCopy(window, QEvent::KeyRelease, Qt::Key_Alt);
        }
        EXPECT_EQ(bar->activeAction(), file) << "Alt alone puts the keyboard on the menu bar";
        EXPECT_TRUE(bar->hasFocus());
        windowSystemKey(window, QEvent::KeyPress, Qt::Key_Escape);
        windowSystemKey(window, QEvent::KeyRelease, Qt::Key_Escape);
        EXPECT_EQ(bar->activeAction(), nullptr);

        windowSystemKey(window, QEvent::KeyPress, Qt::Key_F10);
        windowSystemKey(window, QEvent::KeyRelease, Qt::Key_F10);
        QMenu* fileMenu = file->menu();
        EXPECT_TRUE(QTest::qWaitFor([&] { return fileMenu->isVisible(); }))
            << "F10 opens the first menu";
        ASSERT_NE(fileMenu->activeAction(), nullptr);
        EXPECT_EQ(fileMenu->activeAction()->objectName(), "New1");
        fileMenu->hide();
        bar->setActiveAction(nullptr);
    }
}

// A screen reader that cannot tell whether its click arrived clicks again at once; so may a
// player. A double-click on a cell is one click: the popup it opened stays open. Any other click
// closes it, as ever.
TEST_F(AccessTest, ASecondClickOnTheCellAtOnceLeavesItsPopupOpen) {
    QWindow* window = form.windowHandle();
    auto pointIn = [&](int tag, QPoint offset = QPoint(0, 0)) {
        return panel(tag)->mapTo(&form, panel(tag)->rect().center() + offset);
    };
    const struct {
        const char* name;
        Qt::MouseButton button;
        const char* popupName;
        int secondTag;
        bool staysOpen;
    } cases[] = {
        {"right, the same cell", Qt::RightButton, "popNote", 20, true},
        {"left, the same cell", Qt::LeftButton, "popAnswer", 20, true},
        {"right, another cell", Qt::RightButton, "popNote", 30, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QMenu* menu = popup(c.popupName);
        QTest::mouseClick(window, c.button, {}, pointIn(20));
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }));
        QTest::mouseClick(window, c.button, {}, pointIn(c.secondTag, QPoint(1, 0)));
        EXPECT_EQ(menu->isVisible(), c.staysOpen);
        menu->hide();
    }
}
