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

} // namespace
} // namespace zelvano
