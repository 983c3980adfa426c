// Saves that depend on who may do what. Each save runs in a child process as the player: nobody
// in particular when the tests run as root, else the user running them. A case that needs files
// of another user to be set up needs root, and is skipped, with its reason, without it.
#include "files_fixture.h"

#include <fcntl.h>
#include <sys/sysmacros.h>

namespace zelvano {
namespace {

using namespace test;

// Thrown by a set-up that could not make its files, which fails the test that runs it.
void must(bool done, const std::string& what) {
    if (!done)
        throw std::runtime_error("cannot set up: " + what);
}

void setMode(const fs::path& path, mode_t mode) {
    must(::chmod(path.c_str(), mode) == 0, "chmod " + path.string());
}

// A folder under the test's folder, given to the player, or to another user and shared as /tmp.
fs::path playersFolder(const fs::path& folder) {
    const fs::path games = folder / "games";
    fs::create_directory(games);
    giveToPlayer(games);
    return games;
}

fs::path anotherUsersStickyFolder(const fs::path& folder) {
    const fs::path shared = folder / "shared";
    fs::create_directory(shared);
    giveToAnotherUser(shared);
    setMode(shared, 01777);
    return shared;
}

// A folder nobody may add files to; the tests' own clear-up opens it again.
fs::path closedFolder(const fs::path& folder) {
    const fs::path closed = folder / "closed";
    fs::create_directory(closed);
    return closed;
}

fs::path oldGame(const fs::path& path, mode_t mode, std::size_t size = OldContent.size()) {
    writeBytes(path, Bytes(size, OldContent[0]));
    setMode(path, mode);
    return path;
}

// Someone else's link to the player's game, in a folder anyone may add to.
fs::path plantedLinkToAGame(const fs::path& folder) {
    const fs::path game = oldGame(playersFolder(folder) / "game.SDO", 0644);
    giveToPlayer(game);
    const fs::path shared = folder / "shared";
    fs::create_directory(shared);
    setMode(shared, 01777);
    const fs::path link = shared / "game.SDO";
    fs::create_symlink(game, link);
    giveToAnotherUser(link);
    return link;
}

// Someone else's link to the player's folder of games, with a game in it, in a folder anyone may
// add to, as `ln -s ~player/games /tmp/zdir` would make it.
fs::path plantedFolderLink(const fs::path& folder) {
    const fs::path games = playersFolder(folder);
    giveToPlayer(oldGame(games / "game.SDO", 0644));
    const fs::path shared = folder / "shared";
    fs::create_directory(shared);
    setMode(shared, 01777);
    const fs::path link = shared / "zdir";
    fs::create_directory_symlink(games, link);
    giveToAnotherUser(link);
    return link;
}

// Where a case saves: `setUp` makes the files in the test's folder and gives the game's path.
struct Place {
    const char* name;
    const char* needsRootTo; // nullptr: any user can set it up
    fs::path (*setUp)(const fs::path& folder);
};

// A table of places: each row sets up its place before the test, or is skipped where it needs
// root to do so.
template <typename Case> class SaveAt : public FilesTest, public testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        const Case& place = this->GetParam();
        if (place.needsRootTo && !isRoot())
            GTEST_SKIP() << "needs root to " << place.needsRootTo;
        path = place.setUp(folder);
    }

    fs::path path;
};

// ---- Saves that are made ---------------------------------------------------------------------

struct Writable : Place {
    bool inPlace; // the file itself takes the game, rather than a new file moved over it
};

void PrintTo(const Writable& place, std::ostream* out) { *out << place.name; }

class SaveWherePlayerMayWrite : public SaveAt<Writable> {};

// The game is saved under every name the file has, and keeps the file's owner, group, mode and
// attributes, so that it grants exactly what it granted.
TEST_P(SaveWherePlayerMayWrite, SavesAndKeepsWhatTheFileGrants) {
    const fs::path& game = path;
    const struct stat before = statusOf(game);
    const auto attributes = attributesOf(game);
    const std::vector<std::string> names = entriesOf(game.parent_path());

    const ChildEnd end = saveAsPlayer(game);
    EXPECT_TRUE(end.exited) << end.said;
    EXPECT_EQ(end.said, "(nothing thrown)");

    const struct stat after = statusOf(game);
    EXPECT_EQ(readBytes(game), NewContent);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(attributesOf(game), attributes);
    EXPECT_EQ(after.st_ino == before.st_ino, GetParam().inPlace);
    EXPECT_EQ(after.st_nlink, before.st_nlink);
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (statusOf(entry.path()).st_ino == after.st_ino) {
            EXPECT_EQ(readBytes(entry.path()), NewContent) << entry.path();
        }
    }
    EXPECT_EQ(entriesOf(game.parent_path()), names);
}

INSTANTIATE_TEST_SUITE_P(
    Places, SaveWherePlayerMayWrite,
    testing::Values(
        // A shared game folder or a read-only parent: no new file may be made there.
        Writable{{"WritableGameInAFolderClosedToNewFiles", nullptr,
                  [](const fs::path& folder) {
                      const fs::path closed = closedFolder(folder);
                      const fs::path game = oldGame(closed / "game.SDO", 0666, 300);
                      setMode(closed, 0555);
                      return game;
                  }},
                 true},
        Writable{{"GameWithASecondName", nullptr,
                  [](const fs::path& folder) {
                      const fs::path games = playersFolder(folder);
                      const fs::path game = oldGame(games / "game.SDO", 0644, 1000);
                      giveToPlayer(game);
                      fs::create_hard_link(game, games / "copy.SDO");
                      return game;
                  }},
                 true},
        // The folder's owner and the file's may move it; the player may only write it.
        Writable{{"AnotherUsersWritableGameInAStickyFolder", "give files to another user",
                  [](const fs::path& folder) {
                      const fs::path game =
                          oldGame(anotherUsersStickyFolder(folder) / "game.SDO", 0666);
                      giveToAnotherUser(game);
                      return game;
                  }},
                 true},
        // The player may not give a new file away: the game stays the other user's.
        Writable{{"AnotherUsersWritableGameInThePlayersFolder", "give files to another user",
                  [](const fs::path& folder) {
                      const fs::path game = oldGame(playersFolder(folder) / "game.SDO", 0666);
                      giveToAnotherUser(game);
                      return game;
                  }},
                 true},
        Writable{{"OwnGameInAnotherUsersStickyFolder", "give files to another user",
                  [](const fs::path& folder) {
                      const fs::path game =
                          oldGame(anotherUsersStickyFolder(folder) / "game.SDO", 0640);
                      giveToPlayer(game);
                      return game;
                  }},
                 false}),
    [](const testing::TestParamInfo<Writable>& info) { return std::string(info.param.name); });

TEST_F(FilesTest, AccessListAndAttributeAreKeptAndGrantNoMore) {
    skipUnlessAttributesAreKept();
    const fs::path game = oldGame(playersFolder(folder) / "game.SDO", 0600);
    giveToPlayer(game);
    // The player's game, closed to its group, open to one more user.
    const AccessList list = {{ACL_USER_OBJ, ACL_READ | ACL_WRITE},
                             {ACL_USER, ACL_READ | ACL_WRITE, ThirdUser},
                             {ACL_GROUP_OBJ, 0},
                             {ACL_MASK, ACL_READ | ACL_WRITE},
                             {ACL_OTHER, 0}};
    ASSERT_TRUE(setAttribute(game, AccessListName, accessListValue(list)));
    ASSERT_TRUE(setAttribute(game, NoteAttributeName, "kept"));
    const mode_t mode = modeOf(game);
    ASSERT_EQ(mode & 0777, 0660u) << "the group bits show the list's mask";

    const ChildEnd end = saveAsPlayer(game);
    EXPECT_TRUE(end.exited) << end.said;
    EXPECT_EQ(end.said, "(nothing thrown)");
    EXPECT_EQ(readBytes(game), NewContent);
    EXPECT_EQ(accessListOf(game), list);
    EXPECT_EQ(modeOf(game), mode);
    EXPECT_EQ(attributesOf(game)[NoteAttributeName], "kept");
}

// A folder's default access list reaches new files; a replaced game grants what it granted.
TEST_F(FilesTest, FoldersAccessListDoesNotReachAReplacedGame) {
    skipUnlessAttributesAreKept();
    const fs::path games = playersFolder(folder);
    const fs::path game = oldGame(games / "game.SDO", 0640);
    giveToPlayer(game);
    ASSERT_TRUE(setAttribute(games, DefaultAccessListName,
                             accessListValue({{ACL_USER_OBJ, ACL_READ | ACL_WRITE | ACL_EXECUTE},
                                              {ACL_USER, ACL_READ | ACL_WRITE, ThirdUser},
                                              {ACL_GROUP_OBJ, ACL_READ | ACL_EXECUTE},
                                              {ACL_MASK, ACL_READ | ACL_WRITE | ACL_EXECUTE},
                                              {ACL_OTHER, ACL_READ | ACL_EXECUTE}})));

    const ChildEnd end = saveAsPlayer(game);
    EXPECT_TRUE(end.exited) << end.said;
    EXPECT_EQ(end.said, "(nothing thrown)");
    EXPECT_EQ(readBytes(game), NewContent);
    EXPECT_EQ(accessListOf(game), AccessList{});
    EXPECT_EQ(modeOf(game) & 07777, 0640u);
}

// A new game gets what any new file made in the folder gets, the folder's default access list
// included, though it is the saver's alone while it is written.
TEST_F(FilesTest, NewGameGetsWhatAnyNewFileGetsInItsFolder) {
    skipUnlessAttributesAreKept();
    const fs::path games = playersFolder(folder);
    ASSERT_TRUE(setAttribute(games, DefaultAccessListName,
                             accessListValue({{ACL_USER_OBJ, ACL_READ | ACL_WRITE | ACL_EXECUTE},
                                              {ACL_USER, ACL_READ | ACL_WRITE, ThirdUser},
                                              {ACL_GROUP_OBJ, ACL_READ | ACL_EXECUTE},
                                              {ACL_MASK, ACL_READ | ACL_WRITE | ACL_EXECUTE},
                                              {ACL_OTHER, ACL_READ | ACL_EXECUTE}})));
    const fs::path plain = games / "plain";
    const fs::path game = games / "game.SDO";

    const ChildEnd end = inChild([&] {
        if (!becomePlayer())
            return std::string("cannot give up root");
        const int made = ::open(plain.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (made < 0)
            return std::string("cannot make a plain file");
        ::close(made);
        return messageOf([&] { files::replaceContent(game, NewContent); });
    });
    EXPECT_TRUE(end.exited) << end.said;
    EXPECT_EQ(end.said, "(nothing thrown)");
    EXPECT_EQ(readBytes(game), NewContent);
    EXPECT_EQ(modeOf(game) & 07777, 0664u);
    EXPECT_EQ(modeOf(game), modeOf(plain));
    EXPECT_EQ(accessListOf(game), accessListOf(plain));
    EXPECT_EQ(accessListOf(game), (AccessList{{ACL_USER_OBJ, ACL_READ | ACL_WRITE},
                                              {ACL_USER, ACL_READ | ACL_WRITE, ThirdUser},
                                              {ACL_GROUP_OBJ, ACL_READ | ACL_EXECUTE},
                                              {ACL_MASK, ACL_READ | ACL_WRITE},
                                              {ACL_OTHER, ACL_READ}}));
    EXPECT_EQ(entriesOf(games), (std::vector<std::string>{"game.SDO", "plain"}));
}

// A drop folder: new files may go in, but nobody may list what is there.
TEST_F(FilesTest, FolderThatCannotBeListedTakesASave) {
    const fs::path drop = folder / "drop";
    fs::create_directory(drop);
    ASSERT_EQ(::chmod(drop.c_str(), 0333), 0);
    const fs::path path = drop / "game.SDO";
    const ChildEnd end = saveAsPlayer(path);
    ::chmod(drop.c_str(), 0755);
    EXPECT_TRUE(end.exited) << end.said;
    EXPECT_EQ(end.said, "(nothing thrown)");
    EXPECT_EQ(readBytes(path), NewContent);
    EXPECT_EQ(std::distance(fs::directory_iterator(drop), {}), 1);
}

// Another user in a folder anyone may add to makes, before the player's saves, the names that
// temporaries counted per process would take next (as an earlier version made them), and a
// look-alike of the names saves make now.
TEST_F(FilesTest, NamesMadeBeforehandByAnotherUserStopNoSave) {
    if (!isRoot())
        GTEST_SKIP() << "needs root to make files of another user";
    const fs::path shared = folder / "shared";
    fs::create_directory(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const fs::path game = shared / "game.SDO";
    const std::string lookAlike = ".zelvano-" + std::to_string(NobodyId) + "-0123456789abcdef.tmp";

    const ChildEnd end = inChild([&] {
        std::vector<std::string> names = {lookAlike};
        for (int count = 0; count < 1000; ++count)
            names.push_back(".zelvano-" + std::to_string(::getpid()) + "-" + std::to_string(count) +
                            ".tmp");
        for (const std::string& name : names) {
            writeBytes(shared / name, OldContent);
            giveToAnotherUser(shared / name);
        }
        if (!becomePlayer())
            return std::string("cannot give up root");
        std::string said;
        for (int save = 0; save < 3; ++save)
            said += messageOf([&] { files::replaceContent(game, NewContent); }) + "\n";
        return said;
    });
    EXPECT_TRUE(end.exited) << end.said;
    EXPECT_EQ(end.said, "(nothing thrown)\n(nothing thrown)\n(nothing thrown)\n");
    EXPECT_EQ(readBytes(game), NewContent);
    const std::vector<std::string> names = entriesOf(shared);
    EXPECT_EQ(names.size(), 1002u); // the game and what the other user made
    for (const std::string& name : names) {
        if (name == "game.SDO")
            continue;
        SCOPED_TRACE(name);
        EXPECT_EQ(statusOf(shared / name).st_uid, AnotherUser);
        EXPECT_EQ(readBytes(shared / name), OldContent);
    }
    EXPECT_TRUE(std::count(names.begin(), names.end(), lookAlike));
}

// ---- Saves that are refused ------------------------------------------------------------------

struct Refused : Place {
    const char* reason;
};

void PrintTo(const Refused& place, std::ostream* out) { *out << place.name; }

class SaveThatIsRefused : public SaveAt<Refused> {};

// Whether or not a save could write in place there, the checks come before any byte is written.
TEST_P(SaveThatIsRefused, ChangesNothing) {
    const std::vector<std::string> before = snapshot();
    const ChildEnd end = saveAsPlayer(path);
    EXPECT_TRUE(end.exited) << end.said;
    EXPECT_EQ(end.said, "Cannot create file " + quoted(path) + ". " + GetParam().reason);
    EXPECT_EQ(snapshot(), before);
}

fs::path namedPipe(const fs::path& path) {
    must(::mkfifo(path.c_str(), 0666) == 0, "mkfifo " + path.string());
    return path;
}

INSTANTIATE_TEST_SUITE_P(
    Places, SaveThatIsRefused,
    testing::Values(
        Refused{{"NamedPipe", nullptr,
                 [](const fs::path& folder) { return namedPipe(playersFolder(folder) / "p.SDO"); }},
                "Is a named pipe"},
        Refused{{"NamedPipeInAFolderClosedToNewFiles", nullptr,
                 [](const fs::path& folder) {
                     const fs::path closed = closedFolder(folder);
                     const fs::path pipe = namedPipe(closed / "p.SDO");
                     setMode(closed, 0555);
                     return pipe;
                 }},
                "Is a named pipe"},
        Refused{{"Socket", nullptr,
                 [](const fs::path& folder) {
                     const fs::path socket = playersFolder(folder) / "s.SDO";
                     makeSocket(socket);
                     return socket;
                 }},
                "Is a socket"},
        // A copy of the null device, never the real one.
        Refused{{"DeviceNode", "make a device node",
                 [](const fs::path& folder) {
                     const fs::path node = playersFolder(folder) / "null.SDO";
                     must(::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0, "mknod");
                     return node;
                 }},
                "Is a character device"},
        Refused{{"ReadOnlyGameInAFolderClosedToNewFiles", nullptr,
                 [](const fs::path& folder) {
                     const fs::path closed = closedFolder(folder);
                     const fs::path game = oldGame(closed / "game.SDO", 0444);
                     setMode(closed, 0555);
                     return game;
                 }},
                "Permission denied"},
        Refused{{"ReadOnlyGameWithASecondName", nullptr,
                 [](const fs::path& folder) {
                     const fs::path games = playersFolder(folder);
                     const fs::path game = oldGame(games / "game.SDO", 0444);
                     giveToPlayer(game);
                     fs::create_hard_link(game, games / "copy.SDO");
                     return game;
                 }},
                "Permission denied"},
        Refused{{"AnotherUsersGameInAFolderClosedToNewFiles", "give files to another user",
                 [](const fs::path& folder) {
                     const fs::path closed = closedFolder(folder);
                     const fs::path game = oldGame(closed / "game.SDO", 0644);
                     giveToAnotherUser(game);
                     setMode(closed, 0555);
                     return game;
                 }},
                "Permission denied"},
        Refused{{"AnotherUsersGameInAStickyFolder", "give files to another user",
                 [](const fs::path& folder) {
                     const fs::path game =
                         oldGame(anotherUsersStickyFolder(folder) / "game.SDO", 0644);
                     giveToAnotherUser(game);
                     return game;
                 }},
                "Permission denied"},
        // A file someone else put in a folder anyone may add to, open to all, waits to catch a
        // game its maker may read and change; the system refuses to open it for a new file,
        // and so does a save, in place or not.
        Refused{{"GamePlantedInASharedFolder", "give files to another user",
                 [](const fs::path& folder) {
                     const fs::path shared = folder / "shared";
                     fs::create_directory(shared);
                     setMode(shared, 01777);
                     const fs::path game = oldGame(shared / "game.SDO", 0666);
                     giveToAnotherUser(game);
                     return game;
                 }},
                "Permission denied"},
        // Someone else's link in a folder anyone may add to could steer a save onto any file the
        // player may write; the system refuses to follow such a link, and so does a save,
        // wherever in the path the link stands.
        Refused{{"LinkPlantedInASharedFolder", "give a link to another user", plantedLinkToAGame},
                "Permission denied"},
        Refused{{"NewGameBehindAFolderLinkPlantedInASharedFolder", "give a link to another user",
                 [](const fs::path& folder) { return plantedFolderLink(folder) / "notes.SDO"; }},
                "Permission denied"},
        Refused{{"GameBehindAFolderLinkPlantedInASharedFolder", "give a link to another user",
                 [](const fs::path& folder) { return plantedFolderLink(folder) / "game.SDO"; }},
                "Permission denied"},
        Refused{{"GameDeepBehindAFolderLinkPlantedInASharedFolder", "give a link to another user",
                 [](const fs::path& folder) {
                     const fs::path link = plantedFolderLink(folder);
                     const fs::path sub = playersFolder(folder) / "sub";
                     fs::create_directory(sub);
                     giveToPlayer(sub);
                     giveToPlayer(oldGame(sub / "game.SDO", 0644));
                     return link / "sub" / "game.SDO";
                 }},
                "Permission denied"},
        Refused{{"FolderLinkPlantedInASharedFolderThatThePlayersOwnLinkLeadsTo",
                 "give a link to another user",
                 [](const fs::path& folder) {
                     plantedFolderLink(folder);
                     const fs::path own = playersFolder(folder) / "to-shared";
                     fs::create_directory_symlink("../shared", own);
                     giveToPlayer(own);
                     return own / "zdir" / "notes.SDO";
                 }},
                "Permission denied"}),
    [](const testing::TestParamInfo<Refused>& info) { return std::string(info.param.name); });

// ---- Links that a load will not follow either ------------------------------------------------

class LoadThatIsRefused : public SaveAt<Refused> {};

// The load follows the links on the way as the save does, and keeps the same rule.
TEST_P(LoadThatIsRefused, ReadsNothing) {
    const std::vector<std::string> before = snapshot();
    const ChildEnd end = inChild([&] {
        if (!becomePlayer())
            return std::string("cannot give up root");
        try {
            files::readStart(path, 405);
            return std::string("(nothing thrown)");
        } catch (const std::exception& error) {
            return std::string(error.what());
        }
    });
    EXPECT_TRUE(end.exited) << end.said;
    EXPECT_EQ(end.said, "Cannot open file " + quoted(path) + ". " + GetParam().reason);
    EXPECT_EQ(snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Places, LoadThatIsRefused,
    testing::Values(
        Refused{{"LinkPlantedInASharedFolder", "give a link to another user", plantedLinkToAGame},
                "Permission denied"},
        Refused{{"GameBehindAFolderLinkPlantedInASharedFolder", "give a link to another user",
                 [](const fs::path& folder) { return plantedFolderLink(folder) / "game.SDO"; }},
                "Permission denied"}),
    [](const testing::TestParamInfo<Refused>& info) { return std::string(info.param.name); });

// A link in a folder anyone may add to is followed when it is the player's own or the folder
// owner's, wherever in the path it stands, for a save and a load alike.
TEST_F(FilesTest, LinksOfThePlayerOrTheSharedFoldersOwnerAreFollowed) {
    if (!isRoot())
        GTEST_SKIP() << "needs root to give links to the player and another user";
    const fs::path games = playersFolder(folder);
    const fs::path game = oldGame(games / "game.SDO", 0644);
    giveToPlayer(game);
    const fs::path shared = anotherUsersStickyFolder(folder);
    const struct {
        const char* link;
        void (*giveAway)(const fs::path&);
    } cases[] = {{"players", giveToPlayer}, {"owners", giveToAnotherUser}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        const fs::path link = shared / c.link;
        fs::create_directory_symlink(games, link);
        c.giveAway(link);
        writeBytes(game, OldContent);
        const ChildEnd end = inChild([&] {
            if (!becomePlayer())
                return std::string("cannot give up root");
            const std::string saved =
                messageOf([&] { files::replaceContent(link / "game.SDO", NewContent); });
            const bool readBack = files::readStart(link / "game.SDO", 405) == NewContent;
            return saved + (readBack ? ", read back" : ", not read back");
        });
        EXPECT_TRUE(end.exited) << end.said;
        EXPECT_EQ(end.said, "(nothing thrown), read back");
        EXPECT_EQ(readBytes(game), NewContent);
    }
}

} // namespace
} // namespace zelvano
