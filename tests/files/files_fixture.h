// What the file tests share: a folder of their own per test, bytes on disk, a rescue for reads
// stuck on a named pipe, saves run in a child process as the player, and the file attributes
// that a save must keep.
#pragma once

#include "ordinaryfile.h"

#include <gtest/gtest.h>

#include <linux/fs.h>
#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace zelvano::test {

using files::Byte;

namespace fs = std::filesystem;
using Bytes = std::vector<Byte>;

inline Bytes readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeBytes(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

// The old content that saves are made over, and what they save: a game's size, though the
// layer knows nothing of games.
inline const Bytes OldContent(405, 0x11);
inline const Bytes NewContent(405, 0);
// Every byte value a file may hold, all over the place.
inline const Bytes MixedContent = [] {
    Bytes bytes(405);
    for (std::size_t at = 0; at < bytes.size(); ++at)
        bytes[at] = static_cast<Byte>(at * 37 + 11);
    return bytes;
}();
// Unlike the mixed content in every byte.
inline const Bytes OtherContent(405, 0x14);

inline std::string messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const files::Failure& error) {
        return error.what();
    }
    return "(nothing thrown)";
}

inline std::string quoted(const fs::path& path) {
    std::string text = "\"";
    return text.append(path.string()).append("\"");
}

inline struct stat statusOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status;
}

inline mode_t modeOf(const fs::path& path) { return statusOf(path).st_mode; }

// A socket file at `path`; it stays there after its descriptor is closed.
inline void makeSocket(const fs::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.string().size(), sizeof address.sun_path) << path;
    path.string().copy(address.sun_path, sizeof address.sun_path - 1);
    const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::close(fd);
    ASSERT_EQ(bound, 0) << path;
}

// Opens the writing end of a named pipe when the test is still busy a second later, and again
// until it is done, so that a load stuck waiting on the pipe fails the test instead of hanging.
class PipeRescue {
public:
    explicit PipeRescue(const fs::path& pipe)
        : thread_([this, pipe] {
              std::unique_lock lock(mutex_);
              std::chrono::milliseconds wait = std::chrono::seconds(1);
              while (!done_changed_.wait_for(lock, wait, [this] { return done_; })) {
                  rescued_ = true;
                  const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                  if (fd >= 0)
                      ::close(fd);
                  wait = std::chrono::milliseconds(100);
              }
          }) {}
    ~PipeRescue() { finish(); }
    PipeRescue(const PipeRescue&) = delete;
    PipeRescue& operator=(const PipeRescue&) = delete;

    // True when the test had to be freed.
    bool finish() {
        {
            const std::lock_guard lock(mutex_);
            done_ = true;
        }
        done_changed_.notify_all();
        if (thread_.joinable())
            thread_.join();
        return rescued_;
    }

private:
    std::mutex mutex_;
    std::condition_variable done_changed_;
    bool done_ = false;
    bool rescued_ = false;
    std::thread thread_;
};

// ---- Users -----------------------------------------------------------------------------------

// Root may do anything in any folder, so a save that depends on rights runs as nobody in
// particular when the tests run as root; anyone else plays as themselves.
constexpr uid_t NobodyId = 65534;
// Users and groups that need not exist: another local user, and one an access list names.
constexpr uid_t AnotherUser = 1234;
constexpr gid_t AnotherGroup = 5678;
constexpr uid_t ThirdUser = 4321;

inline bool isRoot() { return ::geteuid() == 0; }
inline uid_t playerUid() { return isRoot() ? NobodyId : ::geteuid(); }
inline gid_t playerGid() { return isRoot() ? NobodyId : ::getegid(); }

inline bool becomePlayer() {
    return !isRoot() ||
           (::setgroups(0, nullptr) == 0 && ::setgid(NobodyId) == 0 && ::setuid(NobodyId) == 0);
}

// Gives a file or folder to the player; a no-op when the tests run as the player.
inline void giveToPlayer(const fs::path& path) {
    ASSERT_EQ(::lchown(path.c_str(), playerUid(), playerGid()), 0) << path;
}

inline void giveToAnotherUser(const fs::path& path) {
    ASSERT_EQ(::lchown(path.c_str(), AnotherUser, AnotherGroup), 0) << path;
}

// ---- Child processes -------------------------------------------------------------------------

struct ChildEnd {
    bool exited = false;
    int signal = 0;
    std::string said;
};

constexpr unsigned ChildTimeLimitSeconds = 30;

// Runs `work` in a child process, which says what it returns through a pipe; how it ended.
inline ChildEnd inChild(const std::function<std::string()>& work) {
    int ends[2];
    if (::pipe(ends) != 0)
        return {false, 0, "no pipe"};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ends[0]);
        // A save that waits on something forever ends by this signal, which the test reports.
        ::alarm(ChildTimeLimitSeconds);
        const std::string said = work();
        const bool told =
            ::write(ends[1], said.data(), said.size()) == static_cast<ssize_t>(said.size());
        ::_exit(told ? 0 : 1);
    }
    ::close(ends[1]);
    ChildEnd end;
    char buffer[512];
    ssize_t got = 0;
    while (pid > 0 && (got = ::read(ends[0], buffer, sizeof buffer)) > 0)
        end.said.append(buffer, static_cast<std::size_t>(got));
    ::close(ends[0]);
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return {false, 0, "no child"};
    end.exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return end;
}

// What a child says when it could not set itself up, and why; the test skips with the reason.
constexpr std::string_view SkippedBecause = "SKIPPED: ";

// Runs `work` in a child process that sees no /proc, as in containers and sandboxes that lack
// it: in a mount namespace of the child's own, an empty, read-only file system lies over it.
// Making the namespace needs root (or the right to make one); where it cannot be made, the
// child says so, starting with SkippedBecause.
inline ChildEnd inChildWithoutProc(const std::function<std::string()>& work) {
    return inChild([&]() -> std::string {
        const auto skipped = [](const char* what) {
            return std::string(SkippedBecause) + what + " (" + std::strerror(errno) +
                   "): a mount namespace without /proc needs root";
        };
        if (::unshare(CLONE_NEWNS) != 0)
            return skipped("cannot make a mount namespace");
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return skipped("cannot keep the namespace's mounts to itself");
        if (::mount("none", "/proc", "tmpfs", MS_RDONLY | MS_NOSUID | MS_NODEV | MS_NOEXEC,
                    "size=4k") != 0)
            return skipped("cannot lay an empty file system over /proc");
        if (::access("/proc/self", F_OK) == 0)
            return "/proc is still there";
        return work();
    });
}

// What `work` returned, or the text of what it threw.
inline std::string outcomeOf(const std::function<std::string()>& work) {
    try {
        return work();
    } catch (const std::exception& error) {
        return error.what();
    }
}

// What the player's save of the new content onto `path` threw.
inline ChildEnd saveAsPlayer(const fs::path& path) {
    return inChild([&] {
        if (!becomePlayer())
            return std::string("cannot give up root");
        return messageOf([&] { files::replaceContent(path, NewContent); });
    });
}

// ---- Access lists and attributes -------------------------------------------------------------

constexpr const char* AccessListName = "system.posix_acl_access";
constexpr const char* DefaultAccessListName = "system.posix_acl_default";
constexpr const char* NoteAttributeName = "user.zelvano.note";

struct AccessEntry {
    std::uint16_t tag;
    std::uint16_t rights; // ACL_READ | ACL_WRITE | ACL_EXECUTE
    std::uint32_t id = ACL_UNDEFINED_ID;
    bool operator==(const AccessEntry&) const = default;
};
using AccessList = std::vector<AccessEntry>;

inline void PrintTo(const AccessEntry& entry, std::ostream* out) {
    *out << "{tag " << entry.tag << ", rights " << entry.rights << ", id " << entry.id << "}";
}

// An access list in the form the system keeps it in an attribute, entries in its order.
inline std::string accessListValue(const AccessList& list) {
    posix_acl_xattr_header header{POSIX_ACL_XATTR_VERSION};
    std::string value(reinterpret_cast<const char*>(&header), sizeof header);
    for (const AccessEntry& entry : list) {
        const posix_acl_xattr_entry raw{entry.tag, entry.rights, entry.id};
        value.append(reinterpret_cast<const char*>(&raw), sizeof raw);
    }
    return value;
}

inline bool setAttribute(const fs::path& path, const char* name, const std::string& value) {
    return ::setxattr(path.c_str(), name, value.data(), value.size(), 0) == 0;
}

// Every extended attribute a file carries, by name.
inline std::map<std::string, std::string> attributesOf(const fs::path& path) {
    std::map<std::string, std::string> attributes;
    std::string names(65536, '\0');
    const ssize_t size = ::llistxattr(path.c_str(), names.data(), names.size());
    for (std::size_t at = 0; size > 0 && at < static_cast<std::size_t>(size);) {
        const std::string name = names.c_str() + at;
        at += name.size() + 1;
        std::string value(65536, '\0');
        const ssize_t got = ::lgetxattr(path.c_str(), name.c_str(), value.data(), value.size());
        value.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        attributes[name] = value;
    }
    return attributes;
}

inline AccessList accessListOf(const fs::path& path) {
    const auto attributes = attributesOf(path);
    const auto found = attributes.find(AccessListName);
    AccessList list;
    if (found == attributes.end())
        return list;
    const std::string& value = found->second;
    for (std::size_t at = sizeof(posix_acl_xattr_header);
         at + sizeof(posix_acl_xattr_entry) <= value.size(); at += sizeof(posix_acl_xattr_entry)) {
        posix_acl_xattr_entry raw{};
        std::memcpy(&raw, value.data() + at, sizeof raw);
        list.push_back({raw.e_tag, raw.e_perm, raw.e_id});
    }
    return list;
}

// Whether files in `folder` take user attributes and access lists (tmpfs, for one, may not).
inline bool keepsAttributes(const fs::path& folder) {
    const fs::path probe = folder / ("zelvano-probe-" + std::to_string(::getpid()));
    { std::ofstream{probe}; }
    const bool kept = setAttribute(probe, NoteAttributeName, "probe") &&
                      setAttribute(probe, AccessListName,
                                   accessListValue({{ACL_USER_OBJ, ACL_READ | ACL_WRITE},
                                                    {ACL_USER, ACL_READ, ThirdUser},
                                                    {ACL_GROUP_OBJ, 0},
                                                    {ACL_MASK, ACL_READ},
                                                    {ACL_OTHER, 0}}));
    std::error_code ignored;
    fs::remove(probe, ignored);
    return kept;
}

// A child playing as nobody must be able to pass through every folder above its own.
inline bool reachableByAnyone(const fs::path& folder) {
    for (fs::path at = fs::absolute(folder); at != at.root_path(); at = at.parent_path()) {
        struct stat status {};
        if (::stat(at.c_str(), &status) != 0 || (status.st_mode & S_IXOTH) == 0)
            return false;
    }
    return true;
}

// Where the tests' folders go: the system's temporary folder, or the build tree where the tests
// run when only that keeps attributes.
inline const fs::path& testRoot() {
    static const fs::path root = [] {
        for (const fs::path& candidate : {fs::temp_directory_path(), fs::current_path()})
            if (keepsAttributes(candidate) && reachableByAnyone(candidate))
                return candidate;
        return fs::temp_directory_path();
    }();
    return root;
}

// Sets the umask for as long as it lives.
class Umask {
public:
    explicit Umask(mode_t mask) : saved_(::umask(mask)) {}
    ~Umask() { ::umask(saved_); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t saved_;
};

// ---- Folder attributes -----------------------------------------------------------------------

// A folder's append-only or immutable attribute (chattr +a, +i: FS_APPEND_FL, FS_IMMUTABLE_FL),
// set for as long as it lives, so that the test's files can go however the test ends. Only root
// may set them, and only on file systems that keep them (ext4 does, tmpfs does not).
class FolderAttribute {
public:
    FolderAttribute(const fs::path& path, int attribute) : path_(path), attribute_(attribute) {
        set_ = change(true);
        error_ = set_ ? 0 : errno;
    }
    ~FolderAttribute() {
        if (set_)
            change(false);
    }
    FolderAttribute(const FolderAttribute&) = delete;
    FolderAttribute& operator=(const FolderAttribute&) = delete;

    explicit operator bool() const { return set_; }
    // Why it could not be set.
    std::string refusal() const { return std::strerror(error_); }

private:
    bool change(bool on) const {
        const int fd = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return false;
        int attributes = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &attributes) == 0;
        if (done) {
            attributes = on ? attributes | attribute_ : attributes & ~attribute_;
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &attributes) == 0;
        }
        const int error = errno;
        ::close(fd);
        errno = error;
        return done;
    }

    fs::path path_;
    int attribute_;
    bool set_ = false;
    int error_ = 0;
};

// ---- The fixture -----------------------------------------------------------------------------

class FilesTest : public testing::Test {
protected:
    // The old content that a failing save must leave alone, and its bytes as saved.
    Bytes saveMixedContent(const fs::path& path) const {
        files::replaceContent(path, MixedContent);
        return readBytes(path);
    }

    void SetUp() override {
        static std::atomic<int> counter{0};
        std::string name = "zelvano-files-" + std::to_string(getpid()) + "-";
        name += testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');
        name.append("-").append(std::to_string(counter++));
        folder = testRoot() / name;
        fs::remove_all(folder);
        ASSERT_TRUE(fs::create_directories(folder)) << folder;
    }

    void TearDown() override {
        // Folders a test closed are opened again, so that the test's files can go.
        std::error_code ignored;
        ::chmod(folder.c_str(), 0755);
        for (auto at = fs::recursive_directory_iterator(folder, ignored);
             at != fs::recursive_directory_iterator(); at.increment(ignored))
            if (at->is_directory(ignored) && !at->is_symlink(ignored))
                ::chmod(at->path().c_str(), 0755);
        fs::remove_all(folder, ignored);
    }

    // What lies in the folder, so that a stray temporary file shows.
    std::vector<std::string> entries() const { return entriesOf(folder); }

    static std::vector<std::string> entriesOf(const fs::path& in) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(in))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Every file under the folder with its kind, mode, owner, group and content (a link's
    // target), one line each, so that a save that changed anything shows what.
    std::vector<std::string> snapshot() const {
        std::vector<std::string> lines;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            const struct stat status = statusOf(entry.path());
            std::string line = fs::relative(entry.path(), folder).string() + " " +
                               std::to_string(status.st_mode) + " " +
                               std::to_string(status.st_uid) + ":" + std::to_string(status.st_gid);
            if (S_ISREG(status.st_mode)) {
                const Bytes bytes = readBytes(entry.path());
                line.append(" ").append(bytes.begin(), bytes.end());
            } else if (S_ISLNK(status.st_mode)) {
                line.append(" -> ").append(fs::read_symlink(entry.path()).string());
            }
            lines.push_back(line);
        }
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    void skipUnlessAttributesAreKept() {
        if (!keepsAttributes(folder))
            GTEST_SKIP() << "neither " << fs::temp_directory_path() << " nor the build tree "
                         << fs::current_path()
                         << " keeps user attributes and access lists where anyone can reach them";
    }

    fs::path folder;
};

} // namespace zelvano::test
