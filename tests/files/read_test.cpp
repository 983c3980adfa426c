// Reading the start of a file: an ordinary file's first bytes, and what stands there instead.
#include "files_fixture.h"

#include <sys/stat.h>

namespace zelvano {
namespace {

using namespace test;

// What a read of `count` bytes gave, or what it said stands at the path instead.
std::string readOutcome(const fs::path& path, std::size_t count) {
    try {
        return "read " + std::to_string(files::readStart(path, count).size());
    } catch (const files::NotOrdinaryFile& refused) {
        return "not ordinary: " + refused.kind();
    } catch (const files::ShortFile& refused) {
        return "short: " + std::to_string(refused.size());
    } catch (const files::Failure& failure) {
        return failure.what();
    }
}

TEST_F(FilesTest, ReadsTheStartOfAnOrdinaryFileAndNothingElse) {
    writeBytes(folder / "exact", MixedContent);
    Bytes longer = MixedContent;
    longer.resize(2000, 0x77);
    writeBytes(folder / "longer", longer);
    writeBytes(folder / "short", Bytes(100, 0x13));
    writeBytes(folder / "empty", Bytes());
    fs::create_directory(folder / "folder");
    const fs::path pipe = folder / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    makeSocket(folder / "socket");
    const struct {
        fs::path path;
        std::string outcome;
    } cases[] = {
        {folder / "exact", "read 405"},
        {folder / "longer", "read 405"},
        {folder / "short", "short: 100"},
        {folder / "empty", "short: 0"},
        {pipe, "not ordinary: a named pipe"},
        {folder / "socket", "not ordinary: a socket"},
        {"/dev/null", "not ordinary: a character device"},
        {"/proc/self/status", "short: 0"}, // its size says 0, whatever reading it would give
        {folder / "folder", "Cannot open file " + quoted(folder / "folder") + ". Is a directory"},
        {folder / "absent",
         "Cannot open file " + quoted(folder / "absent") + ". No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        PipeRescue rescue(pipe);
        const std::string outcome = readOutcome(c.path, 405);
        EXPECT_FALSE(rescue.finish()) << "the read waited on the named pipe";
        EXPECT_EQ(outcome, c.outcome);
    }
    EXPECT_EQ(files::readStart(folder / "exact", 405), MixedContent);
    EXPECT_EQ(files::readStart(folder / "longer", 405), MixedContent);
    EXPECT_EQ(files::readStart(folder / "longer", 2000), longer);
}

// The path is followed one name at a time by the layer itself; it must lead where the system's
// own walk leads: dots, doubled slashes, a slash at the end, links absolute and relative.
TEST_F(FilesTest, PathsLeadWhereTheSystemWouldLead) {
    fs::create_directory(folder / "sub");
    writeBytes(folder / "sub" / "game", MixedContent);
    writeBytes(folder / "plain", OldContent);
    fs::create_directory_symlink(folder / "sub", folder / "absolute");
    fs::create_symlink("sub/", folder / "relative");
    fs::create_symlink("relative/../plain", folder / "through");
    const struct {
        std::string path;
        std::string outcome;
    } cases[] = {
        {"sub/game", "read 405"},
        {"sub/../sub/./game", "read 405"},
        {"sub//game", "read 405"},
        {"absolute/game", "read 405"},
        {"relative/game", "read 405"},
        {"through", "read 405"},
        {"sub/game/", "Not a directory"},
        {"plain/..", "Not a directory"},
        {"sub/", "Is a directory"},
        {"relative", "Is a directory"},
        {"sub/absent/game", "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const fs::path path = folder.string() + "/" + c.path;
        const std::string outcome = readOutcome(path, 405);
        EXPECT_EQ(outcome, c.outcome.starts_with("read ")
                               ? c.outcome
                               : "Cannot open file " + quoted(path) + ". " + c.outcome);
    }
    EXPECT_EQ(files::readStart(folder.string() + "/through", 405), OldContent);
    EXPECT_EQ(readOutcome("/", 405), "Cannot open file \"/\". Is a directory");
}

} // namespace
} // namespace zelvano
