// Saving and loading games through File > Save as... and File > Load.
#include "windowfixture.h"

#include "gamefile.h"

#include <sys/resource.h>

#include <fstream>

using namespace zelvano;

namespace {

Notes oddNotes() {
    Notes notes{};
    notes[0] = 9, notes[1] = 0, notes[2] = 1, notes[3] = 4; // tag 1: 1 4 9
    notes[4] = 12, notes[5] = 3;                            // tag 2: sorted as text
    notes[320] = 5, notes[323] = 5;                         // tag 81: the same note twice
    return notes;
}

} // namespace

TEST_F(WindowTest, ASavedGameComesBackByteForByte) {
    trigger("New1");
    answer(1, "N11"); // the top-left cell is never a given
    note(3, "N72");
    note(3, "N22");
    trigger("Check1");
    const auto path = folder / "round.SDO";
    desktop->saveNames << QString::fromStdString(path.string());
    trigger("Save1");
    ASSERT_TRUE(desktop->errors.isEmpty()) << desktop->errors.join('\n').toStdString();
    const GameBytes expected = encodeGame(form.state().board, form.state().notes);
    EXPECT_EQ(fileBytes(path), std::vector<unsigned char>(expected.begin(), expected.end()));

    const Board board = form.state().board;
    trigger("New1");
    desktop->openNames << QString::fromStdString(path.string());
    trigger("Load1");
    EXPECT_EQ(form.state().board, board);
    EXPECT_EQ(noteLabel(3)->text(), "2 7 ");
    EXPECT_EQ(panel(1)->digitColor(), design::AnswerGray);
    EXPECT_TRUE(tagsColoured(design::RepeatRed).empty()); // marks of a check are not saved
}

TEST_F(WindowTest, OddBytesLoadAsTheyWereWritten) {
    Board board{};
    board[0] = 0x85; // bit 0x80 shows the digit, in black
    board[1] = 0x25; // bit 0x20 alone stays hidden
    board[2] = 0x50; // given and answer with digit 0: shows 0 in gray
    board[3] = 0x5A; // given and answer with digit 10
    board[4] = 0x1C; // a given 12
    board[5] = 0x07; // a hidden 7
    loadGame(board, oddNotes());
    const struct {
        int tag;
        const char* text;
        QColor color;
    } cells[] = {{1, "5", design::GivenBlack},  {2, "", design::GivenBlack},
                 {3, "0", design::AnswerGray},  {4, "10", design::AnswerGray},
                 {5, "12", design::GivenBlack}, {6, "", design::GivenBlack}};
    for (const auto& cell : cells) {
        SCOPED_TRACE(cell.tag);
        EXPECT_EQ(panel(cell.tag)->text(), cell.text);
        EXPECT_EQ(panel(cell.tag)->digitColor(), cell.color);
    }
    trigger("Redraw1");
    EXPECT_EQ(panel(1)->digitColor(), design::GivenBlack);
    EXPECT_EQ(noteLabel(1)->text(), "1 4 9 ");
    EXPECT_EQ(noteLabel(2)->text(), "12 3 ");
    EXPECT_EQ(noteLabel(81)->text(), "5 5 ");

    answer(1, "N31"); // an answer drops bit 0x80
    EXPECT_EQ(form.state().board[0], 0x43);
}

TEST_F(WindowTest, ALongerFileLoadsItsFirstGame) {
    const Board board = boardFrom("1" + std::string(80, '.'));
    const auto path = writeGame(board, oddNotes(), "long.SDO");
    std::ofstream(path, std::ios::binary | std::ios::app) << std::string(95, '\x33');
    desktop->openNames << QString::fromStdString(path.string());
    trigger("Load1");
    EXPECT_TRUE(desktop->errors.isEmpty());
    EXPECT_EQ(form.state().board, board);
    EXPECT_EQ(form.state().notes, oddNotes());
}

TEST_F(WindowTest, LoadingKeepsSelectionModeLevelAndCaption) {
    trigger("Level21");
    release(30, Qt::MiddleButton);
    loadGame(boardFrom("1" + std::string(80, '.')));
    EXPECT_EQ(form.state().currentCell, 30);
    EXPECT_EQ(form.state().hintCount, 35);
    EXPECT_TRUE(item("Level21")->isChecked());
    EXPECT_EQ(form.windowTitle(), "Zelvano");
}

TEST_F(WindowTest, AFailedOrCancelledLoadKeepsTheGameInPlay) {
    trigger("New1");
    answer(1, "N11");
    note(3, "N42");
    const Board board = form.state().board;
    const Notes notes = form.state().notes;
    const auto shortFile = folder / "short.SDO";
    std::ofstream(shortFile, std::ios::binary) << std::string(100, '\x11');

    const struct {
        const char* what;
        QString name; // empty: Cancel
        QString error;
    } cases[] = {
        {"cancelled", QString(), QString()},
        {"missing", QString::fromStdString((folder / "none.SDO").string()),
         QStringLiteral("Cannot open file \"%1\". No such file or directory.")
             .arg(QString::fromStdString((folder / "none.SDO").string()))},
        {"a folder", QString::fromStdString(folder.string()),
         QStringLiteral("Cannot open file \"%1\". Is a directory.")
             .arg(QString::fromStdString(folder.string()))},
        {"too short", QString::fromStdString(shortFile.string()),
         QStringLiteral("\"%1\" is not a game file: it holds 100 bytes, a game holds 405.")
             .arg(QString::fromStdString(shortFile.string()))},
        {"a device", QStringLiteral("/dev/zero"),
         QStringLiteral("\"/dev/zero\" is not a game file: it is a character device.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        desktop->errors.clear();
        if (!c.name.isEmpty())
            desktop->openNames << c.name;
        trigger("Load1");
        EXPECT_EQ(desktop->errors, c.error.isEmpty() ? QStringList() : QStringList{c.error});
        EXPECT_EQ(form.state().board, board);
        EXPECT_EQ(form.state().notes, notes);
        EXPECT_EQ(panel(1)->text(), "1");
        EXPECT_EQ(noteLabel(3)->text(), "4 ");
    }
}

TEST_F(WindowTest, ASaveThatCannotBeMadeIsReportedAndChangesNothing) {
    trigger("New1");
    const Board board = form.state().board;
    const auto missing = folder / "no-such-folder" / "game.SDO";
    desktop->saveNames << QString::fromStdString(missing.string());
    desktop->saveNames << QString(); // cancelled
    trigger("Save1");
    trigger("Save1");
    EXPECT_EQ(desktop->errors,
              QStringList{QStringLiteral("Cannot create file \"%1\". No such file or directory.")
                              .arg(QString::fromStdString(missing.string()))});
    EXPECT_EQ(form.state().board, board);
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(WindowTest, AFailedWriteKeepsTheOldFile) {
    const auto path =
        writeGame(boardFrom(std::string("9").append(80, '.')), oddNotes(), "kept.SDO");
    const auto before = fileBytes(path);
    trigger("New1");

    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 200;
    ignoreFileSizeSignal(); // as the program does at its start
    setrlimit(RLIMIT_FSIZE, &small);
    desktop->saveNames << QString::fromStdString(path.string());
    trigger("Save1");
    setrlimit(RLIMIT_FSIZE, &saved);

    ASSERT_EQ(desktop->errors.size(), 1);
    EXPECT_TRUE(desktop->errors[0].startsWith(
        QStringLiteral("Cannot write file \"%1\". ").arg(QString::fromStdString(path.string()))))
        << desktop->errors[0].toStdString();
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
}
