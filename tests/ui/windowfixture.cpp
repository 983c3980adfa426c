/*
 * Drives a real main window for tests: widgets and menu items are found by object name, clicked or
 * triggered, and then read back. The constructor hands the form a scripted desktop and makes a
 * folder for the fixture's game files, which the destructor deletes. Loading a game runs through
 * both: the file is written, its path is queued on the desktop, and the menu item makes the form
 * ask for it.
 */
#include "windowfixture.h"

#include "gamefile.h"

#include <QMenu>
#include <QTest>

#include <fstream>
#include <iterator>
#include <random>

using namespace zelvano;

WindowTest::WindowTest() {
    auto scripted = std::make_unique<ScriptedDesktop>();
    // Taken before the move empties `scripted`; the form owns the object from then on.
    desktop = scripted.get();
    form.setDesktop(std::move(scripted));
    form.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&form)) << "the main window never came on screen";
    folder = std::filesystem::temp_directory_path() /
             ("zelvano-ui-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder);
}

WindowTest::~WindowTest() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// Tags are padded to two digits, so tag 7 looks for "P07" and tag 12 for "P12".
CellPanel* WindowTest::panel(int tag) const {
    auto* found =
        form.findChild<CellPanel*>(QStringLiteral("P%1").arg(tag, 2, 10, QLatin1Char('0')));
    EXPECT_NE(found, nullptr) << "no panel for tag " << tag;
    return found;
}

NoteLabel* WindowTest::noteLabel(int tag) const {
    auto* found =
        form.findChild<NoteLabel*>(QStringLiteral("L%1").arg(tag, 2, 10, QLatin1Char('0')));
    EXPECT_NE(found, nullptr) << "no note label for tag " << tag;
    return found;
}

QAction* WindowTest::item(const char* name) const {
    auto* found = form.findChild<QAction*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << "no item " << name;
    return found;
}

QMenu* WindowTest::popup(const char* name) const {
    return form.findChild<QMenu*>(QString::fromLatin1(name));
}

void WindowTest::trigger(const char* name) { item(name)->trigger(); }

void WindowTest::release(int tag, Qt::MouseButton button, int y) {
    QTest::mouseClick(panel(tag), button, {}, QPoint(30, y));
}

void WindowTest::answer(int tag, const char* itemName) {
    release(tag, Qt::LeftButton);
    trigger(itemName);
    // Triggering an action directly does not close its menu, so the one opened by the click is
    // hidden here.
    popup("popAnswer")->hide();
}

void WindowTest::note(int tag, const char* itemName) {
    release(tag, Qt::RightButton);
    trigger(itemName);
    popup("popNote")->hide();
}

std::filesystem::path WindowTest::writeGame(const Board& board, const Notes& notes,
                                            const char* name) {
    const auto path = folder / name;
    const GameBytes bytes = encodeGame(board, notes);
    // The stream is a temporary, closed at the end of this statement, so the file is complete when
    // its path is returned.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
}

void WindowTest::loadGame(const Board& board, const Notes& notes) {
    // Queued before the trigger, because an empty queue answers as Cancel.
    desktop->openNames << QString::fromStdString(writeGame(board, notes).string());
    trigger("Load1");
    // A failure here ends only this function, not the test that called it.
    ASSERT_TRUE(desktop->errors.isEmpty()) << desktop->errors.join('\n').toStdString();
}

std::vector<unsigned char> WindowTest::fileBytes(const std::filesystem::path& path) const {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

int WindowTest::shownDigits() const {
    int shown = 0;
    for (int tag = 1; tag <= CellCount; ++tag)
        shown += panel(tag)->text().isEmpty() ? 0 : 1;
    return shown;
}

std::vector<int> WindowTest::tagsColoured(const QColor& color) const {
    std::vector<int> tags;
    for (int tag = 1; tag <= CellCount; ++tag)
        if (panel(tag)->digitColor() == color)
            tags.push_back(tag);
    return tags;
}
