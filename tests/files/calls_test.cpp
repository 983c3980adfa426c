// The file layer's system calls seen from outside the program's own code. This executable alone
// is linked with the C library's open, openat, stat, fstatat, write, fsync and renameat wrapped
// (CMakeLists.txt), so that a test can watch each call, or step in just before or after it as
// another process might at that moment.
#include "files_fixture.h"

#include <gmock/gmock.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>

namespace zelvano::test {
namespace {

// What a test does at the calls it watches. Calls made from inside a watcher go straight
// through, unwatched.
class Watcher {
public:
    virtual ~Watcher() = default;
    virtual void beforeOpen(int /*folder*/, const char* /*path*/, int /*flags*/) {}
    virtual void afterOpen(int /*folder*/, const char* /*path*/, int /*flags*/, int /*fd*/) {}
    virtual void afterLook(const char* /*path*/) {} // stat, fstatat
    virtual void beforeWrite(int /*fd*/) {}
    virtual void beforeFsync(int /*fd*/) {}
    virtual void afterRename(int /*result*/) {}
};

Watcher* watcher = nullptr;
bool inWatcher = false;

// Watches the calls for as long as it lives.
class Watching {
public:
    explicit Watching(Watcher& chosen) { watcher = &chosen; }
    ~Watching() { watcher = nullptr; }
    Watching(const Watching&) = delete;
    Watching& operator=(const Watching&) = delete;
};

} // namespace

// Tells the watcher, leaving errno as the call left it.
template <typename Tell> void notify(Tell tell) {
    if (!watcher || inWatcher)
        return;
    const int error = errno;
    inWatcher = true;
    tell(*watcher);
    inWatcher = false;
    errno = error;
}

} // namespace zelvano::test

using zelvano::test::notify;
using zelvano::test::Watcher;

extern "C" {
int __real_open(const char* path, int flags, ...);
int __real_openat(int folder, const char* path, int flags, ...);
int __real_stat(const char* path, struct stat* status);
int __real_fstatat(int folder, const char* path, struct stat* status, int flags);
ssize_t __real_write(int fd, const void* data, size_t size);
int __real_fsync(int fd);
int __real_renameat(int fromFolder, const char* from, int toFolder, const char* to);

static mode_t modeArgument(int flags, va_list arguments) {
    const bool given = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
    return given ? static_cast<mode_t>(va_arg(arguments, unsigned)) : 0;
}

int __wrap_open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    notify([&](Watcher& w) { w.beforeOpen(AT_FDCWD, path, flags); });
    const int fd = __real_open(path, flags, mode);
    notify([&](Watcher& w) { w.afterOpen(AT_FDCWD, path, flags, fd); });
    return fd;
}

int __wrap_openat(int folder, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    notify([&](Watcher& w) { w.beforeOpen(folder, path, flags); });
    const int fd = __real_openat(folder, path, flags, mode);
    notify([&](Watcher& w) { w.afterOpen(folder, path, flags, fd); });
    return fd;
}

int __wrap_stat(const char* path, struct stat* status) {
    const int result = __real_stat(path, status);
    notify([&](Watcher& w) { w.afterLook(path); });
    return result;
}

int __wrap_fstatat(int folder, const char* path, struct stat* status, int flags) {
    const int result = __real_fstatat(folder, path, status, flags);
    notify([&](Watcher& w) { w.afterLook(path); });
    return result;
}

ssize_t __wrap_write(int fd, const void* data, size_t size) {
    notify([&](Watcher& w) { w.beforeWrite(fd); });
    return __real_write(fd, data, size);
}

int __wrap_fsync(int fd) {
    notify([&](Watcher& w) { w.beforeFsync(fd); });
    return __real_fsync(fd);
}

int __wrap_renameat(int fromFolder, const char* from, int toFolder, const char* to) {
    const int result = __real_renameat(fromFolder, from, toFolder, to);
    notify([&](Watcher& w) { w.afterRename(result); });
    return result;
}
}

namespace zelvano {
namespace {

using namespace test;
using testing::Each;
using testing::IsEmpty;

struct stat statusOfOpen(int fd) {
    struct stat status {};
    EXPECT_EQ(::fstat(fd, &status), 0);
    return status;
}

bool isTemporaryName(const char* path) { return std::string_view(path).starts_with(".zelvano-"); }

// What a save of the new content onto `path` threw, with `watcher` watching its calls.
std::string saveWatchedBy(Watcher& watcher, const fs::path& path) {
    const Watching watching(watcher);
    return messageOf([&] { files::replaceContent(path, NewContent); });
}

// ---- The new file's mode ---------------------------------------------------------------------

std::string octal(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "0%o", static_cast<unsigned>(mode));
    return text;
}

// What the save's new file allows, seen from the file itself when it is made and at each write.
// Only a file that is written counts: one that never holds a byte can give nothing away.
class ModeWatcher : public Watcher {
public:
    void afterOpen(int, const char*, int flags, int fd) override {
        if ((flags & O_CREAT) != 0 && fd >= 0)
            whenMade[fd] = octal(statusOfOpen(fd).st_mode & 07777);
    }
    void beforeWrite(int fd) override {
        const auto made = whenMade.find(fd);
        if (made == whenMade.end())
            return;
        if (!made->second.empty())
            seen.push_back(std::exchange(made->second, std::string()));
        seen.push_back(octal(statusOfOpen(fd).st_mode & 07777));
    }

    std::map<int, std::string> whenMade;
    std::vector<std::string> seen;
};

// Whoever the old file was closed to cannot open the new one while it is written, and nobody
// else can open a file that has no old one: it is the saver's alone until it holds the whole
// content. Then it gets the old file's mode, or the usual mode of a new file.
TEST_F(FilesTest, NewFileIsTheSaversAloneUntilItIsWritten) {
    constexpr mode_t NoOldFile = 0;
    const struct {
        mode_t old;
        mode_t umask;
        mode_t whileWritten;
        mode_t saved;
    } cases[] = {{0600, 022, 0600, 0600},      {0640, 022, 0600, 0640},
                 {0666, 022, 0600, 0666},      {NoOldFile, 022, 0600, 0644},
                 {NoOldFile, 027, 0600, 0640}, {NoOldFile, 002, 0600, 0664}};
    const fs::path path = folder / "game.SDO";
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::oct << "old " << c.old << ", umask " << c.umask);
        fs::remove(path);
        if (c.old != NoOldFile) {
            writeBytes(path, OldContent);
            ASSERT_EQ(::chmod(path.c_str(), c.old), 0);
        }
        const Umask mask(c.umask);
        ModeWatcher modes;
        ASSERT_EQ(saveWatchedBy(modes, path), "(nothing thrown)");
        ASSERT_GE(modes.seen.size(), 2u) << "the new file was made and written";
        EXPECT_THAT(modes.seen, Each(octal(c.whileWritten)));
        EXPECT_EQ(octal(modeOf(path) & 07777), octal(c.saved));
        EXPECT_EQ(readBytes(path), NewContent);
    }
}

// ---- Load never opens a device ---------------------------------------------------------------

// Puts a link to a device in the file's place right after the load's first look at the path,
// and notes every device that is opened.
class SwapForADevice : public Watcher {
public:
    SwapForADevice(fs::path game, fs::path link) : game_(std::move(game)), link_(std::move(link)) {}

    void afterLook(const char* path) override { swapAt(path); }
    void afterOpen(int, const char* path, int flags, int fd) override {
        if (fd >= 0 && (flags & O_PATH) == 0) {
            const mode_t mode = statusOfOpen(fd).st_mode;
            if (S_ISCHR(mode) || S_ISBLK(mode))
                devicesOpened.push_back(path);
        }
        swapAt(path);
    }

    bool swapped = false;
    std::vector<std::string> devicesOpened;

private:
    // The path may be given whole or as the last name in a folder that is held.
    void swapAt(const char* path) {
        if (swapped || game_.filename() != fs::path(path).filename())
            return;
        swapped = true;
        EXPECT_EQ(std::rename(link_.c_str(), game_.c_str()), 0);
    }

    fs::path game_;
    fs::path link_;
};

TEST_F(FilesTest, LoadNeverOpensADeviceSwappedInAfterItsFirstLook) {
    const fs::path path = folder / "game.SDO";
    writeBytes(path, MixedContent);
    const fs::path link = folder / "zero.SDO";
    fs::create_symlink("/dev/zero", link);

    SwapForADevice swap(path, link);
    Bytes loaded;
    std::string message;
    {
        const Watching watching(swap);
        message = messageOf([&] { loaded = files::readStart(path, 405); });
    }
    ASSERT_TRUE(swap.swapped) << "the load never looked at the path";
    EXPECT_THAT(swap.devicesOpened, IsEmpty());
    EXPECT_TRUE(fs::is_symlink(path));
    // What is read is the file the first look found.
    EXPECT_EQ(message, "(nothing thrown)");
    EXPECT_EQ(loaded, MixedContent);
}

// Without /proc the file that was looked at cannot be opened through the handle that holds it,
// so its name is opened again: a link swapped in is not followed, a named pipe is not waited on,
// and neither is read.
TEST_F(FilesTest, LoadWithoutProcReadsNothingSwappedInAfterItsFirstLook) {
    const fs::path path = folder / "game.SDO";
    const fs::path link = folder / "zero.SDO";
    fs::create_symlink("/dev/zero", link);
    const fs::path pipe = folder / "pipe.SDO";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);

    const ChildEnd end = inChildWithoutProc([&] {
        std::string said;
        for (const fs::path& swappedIn : {link, pipe}) {
            fs::remove(path);
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(MixedContent.data()), 405);
            SwapForADevice swap(path, swappedIn);
            PipeRescue rescue(path);
            std::string message;
            {
                const Watching watching(swap);
                message =
                    outcomeOf([&] { return std::to_string(files::readStart(path, 405).size()); });
            }
            said += swappedIn.filename().string() + ": " +
                    (swap.swapped ? "swapped" : "never looked at") + ", " +
                    std::to_string(swap.devicesOpened.size()) + " devices opened, " +
                    (rescue.finish() ? "waited, " : "") + message + "\n";
        }
        return said;
    });
    if (end.said.starts_with(SkippedBecause))
        GTEST_SKIP() << end.said.substr(SkippedBecause.size());
    EXPECT_TRUE(end.exited) << "ended by signal " << end.signal;
    const std::string refused =
        "Cannot open file " + quoted(path) + ". Resource temporarily unavailable";
    EXPECT_EQ(end.said, "zero.SDO: swapped, 0 devices opened, " + refused + "\n" +
                            "pipe.SDO: swapped, 0 devices opened, " + refused + "\n");
}

// ---- The new file's name ---------------------------------------------------------------------

// Someone takes the name a save chose for its new file just before the save makes it.
class TakeTheFirstName : public Watcher {
public:
    void beforeOpen(int folder, const char* path, int flags) override {
        if ((flags & O_CREAT) == 0 || !taken.empty())
            return;
        taken = path;
        const int fd = ::openat(folder, path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::write(fd, "someone's", 9), 9);
        ::close(fd);
    }

    std::string taken;
};

TEST_F(FilesTest, NameTakenFirstIsPassedOver) {
    const fs::path path = folder / "game.SDO";
    writeBytes(path, OldContent);
    TakeTheFirstName taker;
    const std::string message = saveWatchedBy(taker, path);
    ASSERT_TRUE(isTemporaryName(taker.taken.c_str())) << taker.taken;
    EXPECT_EQ(message, "(nothing thrown)");
    EXPECT_EQ(readBytes(path), NewContent);
    const Bytes someones = {'s', 'o', 'm', 'e', 'o', 'n', 'e', '\'', 's'};
    EXPECT_EQ(readBytes(folder / taker.taken), someones);
    EXPECT_EQ(entries().size(), 2u);
}

// Another save of the same user clears up leftovers while this save makes its new file: it may
// take the file for a leftover before the save has locked it.
class ClearUpTheNewFile : public Watcher {
public:
    explicit ClearUpTheNewFile(bool locksFirst) : locksFirst_(locksFirst) {}
    ~ClearUpTheNewFile() override {
        if (held_ >= 0)
            ::close(held_);
    }

    void afterOpen(int folder, const char* path, int flags, int fd) override {
        if ((flags & O_CREAT) == 0 || fd < 0 || !taken.empty())
            return;
        taken = path;
        folder_ = folder;
        if (!locksFirst_) {
            EXPECT_EQ(::unlinkat(folder, path, 0), 0);
            return;
        }
        // It holds the file's lock now, and removes the file a moment later.
        held_ = ::openat(folder, path, O_RDONLY | O_CLOEXEC);
        EXPECT_EQ(::flock(held_, LOCK_EX | LOCK_NB), 0);
    }
    void beforeWrite(int) override {
        if (held_ >= 0 && !removed_) {
            removed_ = true;
            ::unlinkat(folder_, taken.c_str(), 0);
        }
    }

    std::string taken;

private:
    bool locksFirst_;
    int folder_ = -1;
    int held_ = -1;
    bool removed_ = false;
};

TEST_F(FilesTest, NewFileTakenForALeftoverIsPassedOver) {
    const fs::path path = folder / "game.SDO";
    for (const bool locksFirst : {false, true}) {
        SCOPED_TRACE(locksFirst ? "locked, then removed" : "removed");
        writeBytes(path, OldContent);
        ClearUpTheNewFile clearUp(locksFirst);
        const std::string message = saveWatchedBy(clearUp, path);
        ASSERT_TRUE(isTemporaryName(clearUp.taken.c_str())) << clearUp.taken;
        EXPECT_EQ(message, "(nothing thrown)");
        EXPECT_EQ(readBytes(path), NewContent);
        EXPECT_EQ(entries(), std::vector<std::string>{"game.SDO"});
    }
}

// ---- Flushing to the disk --------------------------------------------------------------------

// The flushes and the move, in order.
class SyncWatcher : public Watcher {
public:
    explicit SyncWatcher(ino_t folder) : folder_(folder) {}
    void beforeFsync(int fd) override {
        const struct stat status = statusOfOpen(fd);
        if (!S_ISDIR(status.st_mode))
            steps.push_back("flush file");
        else
            steps.push_back(status.st_ino == folder_ ? "flush folder" : "flush another folder");
    }
    void afterRename(int result) override { steps.push_back(result == 0 ? "move" : "no move"); }

    std::vector<std::string> steps;

private:
    ino_t folder_;
};

// A moved file survives a power cut only once its folder is on the disk too.
TEST_F(FilesTest, FileIsOnTheDiskWithItsFolderBeforeTheSaveReturns) {
    const std::vector<std::string> replaced = {"flush file", "move", "flush folder"};
    const struct {
        const char* what;
        const char* secondName; // nullptr: none
        std::vector<std::string> steps;
    } cases[] = {{"a new file", nullptr, replaced},
                 {"a file saved over", nullptr, replaced},
                 {"a file written in place", "copy.SDO", {"flush file"}}};
    const fs::path path = folder / "game.SDO";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.secondName)
            fs::create_hard_link(path, folder / c.secondName);
        SyncWatcher sync(statusOf(folder).st_ino);
        ASSERT_EQ(saveWatchedBy(sync, path), "(nothing thrown)");
        EXPECT_EQ(sync.steps, c.steps);
        EXPECT_EQ(readBytes(path), NewContent);
    }
}

// ---- Names that someone else made ------------------------------------------------------------

// Which of the names of interest a save opened, and how many it looked at.
class NameWatcher : public Watcher {
public:
    explicit NameWatcher(std::vector<std::string> names) : names_(std::move(names)) {}
    void afterOpen(int, const char* path, int, int) override {
        if (isWatched(path))
            opened.push_back(path);
    }
    void afterLook(const char* path) override { looks += isWatched(path) ? 1 : 0; }

    std::vector<std::string> opened;
    int looks = 0;

private:
    bool isWatched(const char* path) const {
        return std::find(names_.begin(), names_.end(), fs::path(path).filename().string()) !=
               names_.end();
    }

    std::vector<std::string> names_;
};

// Before anything is opened, the owner is checked, and however many names look like the saver's
// own, a save looks at only a few of them.
TEST_F(FilesTest, ClearingUpNeverOpensAnotherUsersFilesAndLooksAtFew) {
    if (!isRoot())
        GTEST_SKIP() << "needs root to make files of another user";
    constexpr int LookAlikes = 1000;
    ASSERT_EQ(::chmod(folder.c_str(), 01777), 0);
    std::vector<std::string> names;
    // The names an earlier version of this program used, and names of the form used now.
    for (int count = 0; count < 100; ++count)
        names.push_back(".zelvano-" + std::to_string(::getpid()) + "-" + std::to_string(count) +
                        ".tmp");
    for (int count = 0; count < LookAlikes; ++count) {
        char random[17];
        std::snprintf(random, sizeof random, "%016x", count);
        names.push_back(".zelvano-" + std::to_string(::geteuid()) + "-" + random + ".tmp");
    }
    for (const std::string& name : names) {
        writeBytes(folder / name, OldContent);
        giveToAnotherUser(folder / name);
    }
    const std::vector<std::string> before = snapshot();

    NameWatcher watcher(names);
    ASSERT_EQ(saveWatchedBy(watcher, folder / "game.SDO"), "(nothing thrown)");
    EXPECT_THAT(watcher.opened, IsEmpty());
    EXPECT_LT(watcher.looks, LookAlikes / 10);
    EXPECT_EQ(readBytes(folder / "game.SDO"), NewContent);
    std::vector<std::string> after = snapshot();
    after.erase(
        std::remove_if(after.begin(), after.end(),
                       [](const std::string& line) { return line.starts_with("game.SDO"); }),
        after.end());
    EXPECT_EQ(after, before);
}

} // namespace
} // namespace zelvano
