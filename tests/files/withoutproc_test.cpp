// Reading and replacing files where /proc is missing, as in some containers and sandboxes: the
// layer must not lean on the system's list of a process's open files.
#include "files_fixture.h"

#include <sys/stat.h>

namespace zelvano {
namespace {

using namespace test;

std::string contentOf(const fs::path& path) {
    const Bytes bytes = files::readStart(path, 405);
    return bytes == NewContent ? "the new content"
                               : (bytes == MixedContent ? "the old content" : "something else");
}

std::string saved(const fs::path& path) {
    files::replaceContent(path, NewContent);
    return "saved";
}

TEST_F(FilesTest, LoadsAndSavesWithoutProc) {
    const fs::path game = folder / "game.SDO";     // read, saved over and read back
    const fs::path fresh = folder / "new.SDO";     // saved anew and read back
    const fs::path linked = folder / "linked.SDO"; // has a second name, so it is written in place
    const fs::path pipe = folder / "pipe.SDO";
    writeBytes(game, MixedContent);
    ASSERT_EQ(::chmod(game.c_str(), 0640), 0);
    writeBytes(linked, MixedContent);
    fs::create_hard_link(linked, folder / "second.SDO");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    const ino_t linkedFile = statusOf(linked).st_ino;

    const ChildEnd end = inChildWithoutProc([&] {
        std::string said;
        for (const auto& [what, work] :
             std::initializer_list<std::pair<const char*, std::function<std::string()>>>{
                 {"read", [&] { return contentOf(game); }},
                 {"save over", [&] { return saved(game); }},
                 {"read back", [&] { return contentOf(game); }},
                 {"save anew", [&] { return saved(fresh); }},
                 {"read the new", [&] { return contentOf(fresh); }},
                 {"save over a second name", [&] { return saved(linked); }},
                 {"read a named pipe", [&] { return contentOf(pipe); }},
                 {"read a device", [&] { return contentOf("/dev/null"); }}}) {
            PipeRescue rescue(pipe);
            said += std::string(what) + ": " + outcomeOf(work);
            said += rescue.finish() ? ", after waiting on the pipe\n" : "\n";
        }
        return said;
    });
    if (end.said.starts_with(SkippedBecause))
        GTEST_SKIP() << end.said.substr(SkippedBecause.size());
    EXPECT_TRUE(end.exited) << "ended by signal " << end.signal;
    EXPECT_EQ(end.said, "read: the old content\n"
                        "save over: saved\n"
                        "read back: the new content\n"
                        "save anew: saved\n"
                        "read the new: the new content\n"
                        "save over a second name: saved\n"
                        "read a named pipe: " +
                            quoted(pipe) +
                            " is a named pipe\n"
                            "read a device: \"/dev/null\" is a character device\n");
    EXPECT_EQ(readBytes(game), NewContent);
    EXPECT_EQ(modeOf(game) & 07777, 0640u);
    EXPECT_EQ(readBytes(fresh), NewContent);
    EXPECT_EQ(readBytes(folder / "second.SDO"), NewContent);
    EXPECT_EQ(statusOf(linked).st_ino, linkedFile);
    EXPECT_EQ(entries(), (std::vector<std::string>{"game.SDO", "linked.SDO", "new.SDO", "pipe.SDO",
                                                   "second.SDO"}));
}

// A file's own attributes keep it the same file on a save; without /proc they must still be seen.
TEST_F(FilesTest, AttributesAreSeenWithoutProc) {
    skipUnlessAttributesAreKept();
    const fs::path game = folder / "game.SDO";
    writeBytes(game, MixedContent);
    ASSERT_TRUE(setAttribute(game, NoteAttributeName, "kept"));
    const ino_t file = statusOf(game).st_ino;

    const ChildEnd end = inChildWithoutProc([&] { return outcomeOf([&] { return saved(game); }); });
    if (end.said.starts_with(SkippedBecause))
        GTEST_SKIP() << end.said.substr(SkippedBecause.size());
    EXPECT_TRUE(end.exited) << "ended by signal " << end.signal;
    EXPECT_EQ(end.said, "saved");
    EXPECT_EQ(readBytes(game), NewContent);
    EXPECT_EQ(statusOf(game).st_ino, file);
    EXPECT_EQ(attributesOf(game)[NoteAttributeName], "kept");
}

} // namespace
} // namespace zelvano
