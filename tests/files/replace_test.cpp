// Replacing a file's content: links on the way, modes and owners kept, read-only files, size
// limits and what killed saves leave. Saves that depend on the rights of the player are in
// rights_test.cpp, and the layer's system calls seen from outside in calls_test.cpp.
#include "files_fixture.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>

namespace zelvano {
namespace {

using namespace test;
using files::replaceContent;

// The temporary file beside the target must not make a long but legal name fail.
TEST_F(FilesTest, LongestFileNamesSave) {
    const fs::path path = folder / (std::string(251, 'g') + ".SDO");
    replaceContent(path, MixedContent);
    EXPECT_EQ(readBytes(path), MixedContent);
    EXPECT_EQ(entries().size(), 1u);
}

TEST_F(FilesTest, SavingThroughALinkReplacesTheFileItNames) {
    fs::create_directory(folder / "sub");
    writeBytes(folder / "real.SDO", Bytes(405, 0x11));
    writeBytes(folder / "sub" / "deep.SDO", Bytes(405, 0x22));
    fs::create_symlink("real.SDO", folder / "link.SDO");
    fs::create_symlink(folder / "link.SDO", folder / "chain.SDO"); // a link to a link
    fs::create_symlink("sub/deep.SDO", folder / "deep.SDO");
    fs::create_symlink("new.SDO", folder / "dangling.SDO");
    // A relative link counts from the folder it lies in, not from the first link's.
    fs::create_symlink("../link.SDO", folder / "sub" / "up.SDO");
    const struct {
        const char* link;
        const char* file;
    } cases[] = {{"link.SDO", "real.SDO"},
                 {"chain.SDO", "real.SDO"},
                 {"deep.SDO", "sub/deep.SDO"},
                 {"sub/up.SDO", "real.SDO"},
                 {"dangling.SDO", "new.SDO"}};
    Byte mark = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        const fs::path link = folder / c.link;
        const fs::path pointsTo = fs::read_symlink(link);
        Bytes content(405, 0);
        content[0] = 0x10 | mark++;
        replaceContent(link, content);
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::read_symlink(link), pointsTo);
        EXPECT_EQ(readBytes(folder / c.file), content);
    }
    EXPECT_EQ(entries(), (std::vector<std::string>{"chain.SDO", "dangling.SDO", "deep.SDO",
                                                   "link.SDO", "new.SDO", "real.SDO", "sub"}));
}

TEST_F(FilesTest, LinkLoopIsAnError) {
    fs::create_symlink("b.SDO", folder / "a.SDO");
    fs::create_symlink("a.SDO", folder / "b.SDO");
    const fs::path path = folder / "a.SDO";
    EXPECT_EQ(messageOf([&] { replaceContent(path, NewContent); }),
              "Cannot create file " + quoted(path) + ". Too many levels of symbolic links");
    EXPECT_TRUE(fs::is_symlink(folder / "a.SDO"));
    EXPECT_TRUE(fs::is_symlink(folder / "b.SDO"));
    EXPECT_EQ(entries(), (std::vector<std::string>{"a.SDO", "b.SDO"}));
}

// The saver's own link in a folder anyone may add to is followed; a link someone else planted
// there is refused (rights_test.cpp).
TEST_F(FilesTest, OwnLinkInASharedFolderIsFollowed) {
    const fs::path shared = folder / "shared";
    fs::create_directory(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const fs::path file = folder / "game.SDO";
    const fs::path link = shared / "game.SDO";
    fs::create_symlink(file, link);
    writeBytes(file, OldContent);
    EXPECT_EQ(messageOf([&] { replaceContent(link, NewContent); }), "(nothing thrown)");
    EXPECT_EQ(readBytes(file), NewContent);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(std::distance(fs::directory_iterator(shared), {}), 1);
}

TEST_F(FilesTest, ReplacedFileKeepsItsMode) {
    const fs::path path = folder / "game.SDO";
    for (const mode_t mode : {0600, 0640, 0604, 0666}) {
        SCOPED_TRACE(mode);
        writeBytes(path, OldContent);
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        replaceContent(path, NewContent);
        const struct stat status = statusOf(path);
        EXPECT_EQ(status.st_mode & 07777, mode);
        EXPECT_EQ(status.st_uid, ::geteuid());
        EXPECT_EQ(status.st_gid, ::getegid());
        EXPECT_EQ(readBytes(path), NewContent);
    }
}

TEST_F(FilesTest, ReplacedFileKeepsAnotherUsersOwnerAndGroup) {
    if (!isRoot())
        GTEST_SKIP() << "needs root: only root may give a file to another user";
    const fs::path path = folder / "game.SDO";
    for (const mode_t mode : {0600, 0640, 0604, 0666}) {
        SCOPED_TRACE(mode);
        writeBytes(path, OldContent);
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        ASSERT_EQ(::chown(path.c_str(), AnotherUser, AnotherGroup), 0);
        replaceContent(path, NewContent);
        const struct stat status = statusOf(path);
        EXPECT_EQ(status.st_mode & 07777, mode);
        EXPECT_EQ(status.st_uid, AnotherUser);
        EXPECT_EQ(status.st_gid, AnotherGroup);
        EXPECT_EQ(readBytes(path), NewContent);
    }
}

TEST_F(FilesTest, ReadOnlyFileIsRefusedAndKept) {
    const fs::path path = folder / "game.SDO";
    for (const mode_t mode : {0444, 0400, 0550}) {
        SCOPED_TRACE(mode);
        fs::remove(path);
        writeBytes(path, Bytes(405, 0x11));
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        EXPECT_EQ(messageOf([&] { replaceContent(path, NewContent); }),
                  "Cannot create file " + quoted(path) + ". Permission denied");
        EXPECT_EQ(readBytes(path), Bytes(405, 0x11));
        EXPECT_EQ(modeOf(path) & 07777, mode);
        EXPECT_EQ(entries(), std::vector<std::string>{"game.SDO"});
    }
}

// ---- Saves in a process of their own ---------------------------------------------------------

void capFileSize(rlim_t bytes) {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

TEST_F(FilesTest, SizeLimitEndsAsAWriteErrorAndKeepsTheOldFile) {
    const fs::path path = folder / "game.SDO";
    const fs::path secondName = folder / "copy.SDO";
    const Bytes before = saveMixedContent(path);
    const struct {
        const char* name;
        rlim_t cap;
        bool linked; // the file has a second name, so it is written in place
    } cases[] = {{"game.SDO", 0, false},  {"game.SDO", 100, false}, {"game.SDO", 404, false},
                 {"new.SDO", 200, false}, {"game.SDO", 100, true},  {"game.SDO", 404, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.cap << (c.linked ? " linked" : ""));
        const fs::path target = folder / c.name;
        if (c.linked)
            fs::create_hard_link(path, secondName);
        const ChildEnd end = inChild([&] {
            files::ignoreFileSizeSignal();
            capFileSize(c.cap);
            return messageOf([&] { replaceContent(target, OtherContent); });
        });
        EXPECT_TRUE(end.exited) << "ended by signal " << end.signal;
        EXPECT_EQ(end.said, "Cannot write file " + quoted(target) + ". File too large");
        EXPECT_EQ(readBytes(path), before);
        if (c.linked)
            fs::remove(secondName);
        EXPECT_EQ(entries(), std::vector<std::string>{"game.SDO"});
    }
    replaceContent(path, OtherContent); // with no cap the same save goes through
    EXPECT_EQ(files::readStart(path, 405), OtherContent);
}

TEST_F(FilesTest, LeftoversOfAKilledSaveGoAtTheNextSave) {
    const fs::path path = folder / "game.SDO";
    const Bytes before = saveMixedContent(path);

    // The size limit's own signal kills the save halfway through its writing.
    const ChildEnd end = inChild([&] {
        capFileSize(100);
        replaceContent(path, OtherContent);
        return std::string("saved");
    });
    ASSERT_EQ(end.signal, SIGXFSZ) << end.said;
    EXPECT_EQ(readBytes(path), before);
    const std::vector<std::string> afterKill = entries();
    ASSERT_EQ(afterKill.size(), 2u) << "the killed save left nothing to clear up";
    const fs::path leftover = folder / (afterKill[0] == "game.SDO" ? afterKill[1] : afterKill[0]);

    // Held the way a save in progress holds its own, it stays.
    const int held = ::open(leftover.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    replaceContent(path, OtherContent);
    EXPECT_EQ(entries(), afterKill);
    ::close(held);

    // The player's own files that only look like a leftover stay.
    const std::string own = ".zelvano-" + std::to_string(::geteuid()) + "-";
    std::vector<std::string> lookAlikes = {
        ".zelvano-notes.tmp",        ".zelvano-12-x.tmp",          ".zelvano--.tmp",
        own + "0123456789abcde.tmp", own + "0123456789ABCDEF.tmp", own + "0123456789abcdef0.tmp"};
    for (const std::string& name : lookAlikes)
        writeBytes(folder / name, OldContent);
    replaceContent(path, OtherContent);
    lookAlikes.push_back("game.SDO");
    std::sort(lookAlikes.begin(), lookAlikes.end());
    EXPECT_EQ(entries(), lookAlikes);
    EXPECT_EQ(files::readStart(path, 405), OtherContent);
}

// ---- Folders that keep every name ------------------------------------------------------------

class FolderOfItsOwn : public FilesTest {
protected:
    // The old content in a folder that holds nothing else, whose attributes a test may change.
    fs::path oldContentInAFolderOfItsOwn() const {
        const fs::path games = folder / "games";
        fs::create_directory(games);
        writeBytes(games / "game.SDO", OldContent);
        return games / "game.SDO";
    }
};

// Names may be added to an append-only folder, but none may go again, nor be moved: a temporary
// made there would stay for good. Each save writes the file itself, and leaves nothing else.
TEST_F(FolderOfItsOwn, AppendOnlyFolderIsWrittenInPlaceAndKeepsNothingElse) {
    if (!isRoot())
        GTEST_SKIP() << "needs root: only root may make a folder append-only (chattr +a)";
    const fs::path game = oldContentInAFolderOfItsOwn();
    const fs::path games = game.parent_path();
    const ino_t file = statusOf(game).st_ino;
    const Umask mask(022);
    const FolderAttribute appendOnly(games, FS_APPEND_FL);
    if (!appendOnly)
        GTEST_SKIP() << "the file system of " << games << " keeps no append-only folders ("
                     << appendOnly.refusal() << ")";

    for (const Byte mark : {1, 2, 3}) {
        SCOPED_TRACE(static_cast<int>(mark));
        const Bytes content(405, mark);
        EXPECT_EQ(messageOf([&] { replaceContent(game, content); }), "(nothing thrown)");
        EXPECT_EQ(readBytes(game), content);
        EXPECT_EQ(statusOf(game).st_ino, file);
        EXPECT_EQ(entriesOf(games), std::vector<std::string>{"game.SDO"});
    }
    const fs::path fresh = games / "new.SDO";
    EXPECT_EQ(messageOf([&] { replaceContent(fresh, NewContent); }), "(nothing thrown)");
    EXPECT_EQ(readBytes(fresh), NewContent);
    EXPECT_EQ(modeOf(fresh) & 07777, 0644u);
    EXPECT_EQ(entriesOf(games), (std::vector<std::string>{"game.SDO", "new.SDO"}));
}

// Nothing may be added to an immutable folder, nor moved in it: a file that stands there and may
// be written takes the content in place, and a new one cannot be made.
TEST_F(FolderOfItsOwn, ImmutableFolderTakesASaveOnlyInPlace) {
    if (!isRoot())
        GTEST_SKIP() << "needs root: only root may make a folder immutable (chattr +i)";
    const fs::path game = oldContentInAFolderOfItsOwn();
    const fs::path games = game.parent_path();
    const ino_t file = statusOf(game).st_ino;
    const FolderAttribute immutable(games, FS_IMMUTABLE_FL);
    if (!immutable)
        GTEST_SKIP() << "the file system of " << games << " keeps no immutable folders ("
                     << immutable.refusal() << ")";

    EXPECT_EQ(messageOf([&] { replaceContent(game, NewContent); }), "(nothing thrown)");
    EXPECT_EQ(readBytes(game), NewContent);
    EXPECT_EQ(statusOf(game).st_ino, file);
    const fs::path fresh = games / "new.SDO";
    EXPECT_EQ(messageOf([&] { replaceContent(fresh, NewContent); }),
              "Cannot create file " + quoted(fresh) + ". Operation not permitted");
    EXPECT_EQ(entriesOf(games), std::vector<std::string>{"game.SDO"});
}

} // namespace
} // namespace zelvano
