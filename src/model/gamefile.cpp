#include "gamefile.h"

#include "error.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <tuple>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace zelvano {

namespace fs = std::filesystem;

namespace {

// As many links as the system itself follows in one path before it calls it a loop.
constexpr int LinkLimit = 40;
// Temporary files this program leaves in a game's folder while it saves there.
constexpr std::string_view TemporaryPrefix = ".zelvano-";
constexpr std::string_view TemporarySuffix = ".tmp";
// Random bytes in a temporary's name, written as hexadecimal digits.
constexpr std::size_t TemporaryNameBytes = 8;
constexpr int TemporaryAttempts = 8;
// Names that claim to be the saver's temporaries looked at in one save: more than killed saves
// leave, and a bound on what names made to look alike can cost.
constexpr int LeftoverLooks = 64;
constexpr mode_t NewFileMode = 0666; // less the user's umask, as for any new file
constexpr mode_t OwnerOnlyMode = 0600;
constexpr mode_t AnyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr mode_t ModeBits = 07777;
constexpr const char* AccessListAttribute = "system.posix_acl_access";
constexpr std::string_view SecurityLabelPrefix = "security.";

std::string displayName(const fs::path& path) {
    const auto utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}

std::string reasonOf(int error) { return std::generic_category().message(error); }

Error fileError(const char* what, const fs::path& path, const std::string& reason) {
    return Error(std::string("Cannot ") + what + " file \"" + displayName(path) + "\". " + reason);
}

Error fileError(const char* what, const fs::path& path, int error) {
    return fileError(what, path, reasonOf(error));
}

Error notAGame(const fs::path& path, const std::string& why) {
    return Error("\"" + displayName(path) + "\" is not a game file: " + why);
}

Error tooShort(const fs::path& path, long long size) {
    return notAGame(path, "it holds " + std::to_string(size) + " bytes, a game holds " +
                              std::to_string(GameFileSize));
}

// What stands at a path that is neither an ordinary file nor a folder, as the player calls it.
std::string kindOf(mode_t mode) {
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    return "not an ordinary file";
}

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    explicit operator bool() const { return fd_ >= 0; }
    int get() const { return fd_; }

private:
    int fd_;
};

// A path that leads to the very file a handle holds, whatever has come to stand at the file's
// own path since.
std::string pathOfHeld(const Descriptor& handle) {
    return "/proc/self/fd/" + std::to_string(handle.get());
}

// The file an O_PATH handle holds, opened for reading or writing.
Descriptor reopen(const Descriptor& handle, int flags) {
    return Descriptor(::open(pathOfHeld(handle).c_str(), flags));
}

// What was opened must be the file that was checked. A reopened handle cannot lead elsewhere;
// one look makes sure.
void confirmSameFile(const Descriptor& opened, const struct stat& checked, const char* what,
                     const fs::path& shown) {
    struct stat status {};
    if (::fstat(opened.get(), &status) != 0)
        throw fileError(what, shown, errno);
    if (status.st_dev != checked.st_dev || status.st_ino != checked.st_ino)
        throw fileError(what, shown, EAGAIN);
}

// ---- Loading ---------------------------------------------------------------------------------

void refuseToLoad(const fs::path& path, const struct stat& status) {
    if (S_ISDIR(status.st_mode))
        throw fileError("open", path, EISDIR);
    if (!S_ISREG(status.st_mode))
        throw notAGame(path, "it is " + kindOf(status.st_mode));
    // Files of the system's own (/proc and the like) report 0 and make their text up on reading.
    if (status.st_size < static_cast<off_t>(GameFileSize))
        throw tooShort(path, status.st_size);
}

Descriptor openToRead(const fs::path& path) {
    // Opening a device can set it going, so the path is first taken by a handle that opens
    // nothing, and only the ordinary file that handle holds is opened for reading. Non-blocking
    // and with no controlling terminal all the same.
    const Descriptor handle(::open(path.c_str(), O_PATH | O_CLOEXEC));
    if (!handle)
        throw fileError("open", path, errno);
    struct stat status {};
    if (::fstat(handle.get(), &status) != 0)
        throw fileError("open", path, errno);
    refuseToLoad(path, status);
    Descriptor file = reopen(handle, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (!file)
        throw fileError("open", path, errno);
    confirmSameFile(file, status, "open", path);
    return file;
}

// Reads until the buffer is full or the file ends; the count read.
std::size_t readInto(const Descriptor& file, const fs::path& path, std::span<Byte> buffer) {
    std::size_t count = 0;
    while (count < buffer.size()) {
        const ssize_t got = ::read(file.get(), buffer.data() + count, buffer.size() - count);
        if (got == 0)
            break;
        if (got < 0 && errno != EINTR)
            throw fileError("read", path, errno);
        if (got > 0)
            count += static_cast<std::size_t>(got);
    }
    return count;
}

// ---- Saving: what may be saved over ----------------------------------------------------------

fs::path folderOf(const fs::path& path) {
    return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

// Linux's link and file protections, on by default, will not follow a link, nor open for
// creating a file, that someone other than the saver or the folder's owner put in a folder
// anyone may add to and only owners may clear (/tmp and the like). Such a link could steer the
// save onto any file the player may write; such a file was put there to catch the game, and its
// maker could read or change it. The saves here keep that rule whatever the system's setting.
bool isPlanted(const fs::path& path, const struct stat& status) {
    constexpr mode_t SharedFolder = S_ISVTX | S_IWOTH;
    struct stat folder {};
    return ::stat(folderOf(path).c_str(), &folder) == 0 &&
           (folder.st_mode & SharedFolder) == SharedFolder && status.st_uid != ::geteuid() &&
           status.st_uid != folder.st_uid;
}

// The file a path names at the end of its symbolic links; the path itself when it is no link.
fs::path followLinks(const fs::path& shown) {
    fs::path path = shown;
    for (int hops = 0; hops <= LinkLimit; ++hops) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return path;
        if (isPlanted(path, status))
            throw fileError("create", shown, EACCES);
        std::error_code error;
        const fs::path target = fs::read_symlink(path, error);
        if (error)
            throw fileError("create", shown, error.value());
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    throw fileError("create", shown, ELOOP);
}

// The file a save goes over, held as it was checked by a handle that opens nothing.
struct OldFile {
    Descriptor handle;
    struct stat status {};
};

void refuseToReplace(const fs::path& shown, const OldFile& old) {
    if (S_ISDIR(old.status.st_mode))
        throw fileError("create", shown, EISDIR);
    if (!S_ISREG(old.status.st_mode))
        throw fileError("create", shown, "Is " + kindOf(old.status.st_mode));
    // The system lets root replace anything; a file without a single write bit is read-only to
    // every user, as it is on systems with a read-only attribute.
    if ((old.status.st_mode & AnyWriteBit) == 0)
        throw fileError("create", shown, EACCES);
    if (::faccessat(AT_FDCWD, pathOfHeld(old.handle).c_str(), W_OK, AT_EACCESS) != 0)
        throw fileError("create", shown, errno);
}

// The ordinary, writable file at the end of the links, or nothing when there is none yet. The
// links were followed already: one that stands there now is refused with the other files that
// are not games.
std::optional<OldFile> lookAtOldFile(const fs::path& target, const fs::path& shown) {
    OldFile old{Descriptor(::open(target.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC))};
    if (!old.handle) {
        if (errno == ENOENT)
            return std::nullopt;
        throw fileError("create", shown, errno);
    }
    if (::fstat(old.handle.get(), &old.status) != 0)
        throw fileError("create", shown, errno);
    if (isPlanted(target, old.status))
        throw fileError("create", shown, EACCES);
    refuseToReplace(shown, old);
    return old;
}

// Anything kept beside the mode: an access list, attributes of the user's. A security label
// does not count: the system gives one to every new file by its own rules.
bool carriesAttributes(const OldFile& old) {
    const std::string held = pathOfHeld(old.handle);
    const ssize_t size = ::listxattr(held.c_str(), nullptr, 0);
    if (size <= 0)
        return false; // none, or a file system that keeps none
    std::string names(static_cast<std::size_t>(size), '\0');
    const ssize_t got = ::listxattr(held.c_str(), names.data(), names.size());
    if (got < 0)
        return true; // they changed while they were read, so there are some
    std::string_view rest(names.data(), static_cast<std::size_t>(got));
    while (!rest.empty()) {
        const std::string_view name = rest.substr(0, rest.find('\0'));
        if (!name.starts_with(SecurityLabelPrefix))
            return true;
        rest.remove_prefix(std::min(rest.size(), name.size() + 1));
    }
    return false;
}

// A replacement would be another file: the file's other names would keep the old game, and an
// access list or attributes given to it would be lost, which can open the game to its group.
bool mustStayTheSameFile(const OldFile& old) {
    return old.status.st_nlink > 1 || carriesAttributes(old);
}

// ---- Saving: writing -------------------------------------------------------------------------

void writeAll(int file, const GameBytes& bytes, const fs::path& shown) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(file, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno != EINTR)
            throw fileError("write", shown, errno);
        if (put > 0)
            done += static_cast<std::size_t>(put);
    }
}

// Saving by overwriting, where a replacement cannot be made or would be another file: the very
// file that was checked takes the game from its start and is cut to the game's length.
// A size limit below a game is told before the first byte, so that it leaves the old game whole.
void writeInPlace(const OldFile& old, const GameBytes& bytes, const fs::path& shown) {
    const Descriptor file = reopen(old.handle, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (!file)
        throw fileError("create", shown, errno);
    confirmSameFile(file, old.status, "create", shown);
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur < GameFileSize)
        throw fileError("write", shown, EFBIG);
    writeAll(file.get(), bytes, shown);
    if (::ftruncate(file.get(), static_cast<off_t>(GameFileSize)) != 0 || ::fsync(file.get()) != 0)
        throw fileError("write", shown, errno);
}

// Where the folder refuses a new file or the move, a file that stands there and may be written
// still takes the game.
void writeInPlaceOrThrow(const std::optional<OldFile>& old, int refusal, const GameBytes& bytes,
                         const fs::path& shown) {
    if (!old || (refusal != EACCES && refusal != EPERM))
        throw fileError("create", shown, refusal);
    writeInPlace(*old, bytes, shown);
}

// Every temporary name starts with the saver's user id, so that a save passes over the names of
// other users' saves without a look at their files.
std::string temporaryNameStart() {
    return std::string(TemporaryPrefix) + std::to_string(::geteuid()) + "-";
}

// A name nobody can foresee, so that names made beforehand by someone else never stand in the
// way; false with errno set.
bool makeTemporaryName(std::string& name) {
    std::array<unsigned char, TemporaryNameBytes> random{};
    if (::getrandom(random.data(), random.size(), 0) != static_cast<ssize_t>(random.size()))
        return false;
    constexpr std::string_view Digits = "0123456789abcdef";
    name = temporaryNameStart();
    for (const unsigned char byte : random) {
        name += Digits[byte >> 4];
        name += Digits[byte & 0xF];
    }
    name += TemporarySuffix;
    return true;
}

// Exactly the names makeTemporaryName makes for this user, so that a file of the player's that
// merely looks alike is never taken for a leftover.
bool isSaversTemporaryName(std::string_view name, std::string_view start) {
    if (name.size() != start.size() + 2 * TemporaryNameBytes + TemporarySuffix.size() ||
        !name.starts_with(start) || !name.ends_with(TemporarySuffix))
        return false;
    name = name.substr(start.size(), 2 * TemporaryNameBytes);
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool isSaversOwnFile(const struct stat& status) {
    return S_ISREG(status.st_mode) && status.st_uid == ::geteuid();
}

// A save holds a lock on its temporary until it is in place, and the system drops the lock of a
// process that is killed: a temporary of the saver's own that nobody holds is a leftover. The
// owner is looked at before anything is opened, and only so many times in one save, so names
// that someone else made, however many, cost the listing and little more. A folder the saver
// may not list keeps its leftovers; the save itself goes ahead.
void removeLeftoverTemporaries(const Descriptor& folder) {
    const int listing = ::openat(folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(listing), &::closedir);
    if (!dir) {
        ::close(listing);
        return;
    }
    const std::string start = temporaryNameStart();
    int looks = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        if (!isSaversTemporaryName(entry->d_name, start))
            continue;
        if (++looks > LeftoverLooks)
            return;
        struct stat status {};
        if (::fstatat(folder.get(), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
            !isSaversOwnFile(status))
            continue;
        const Descriptor file(::openat(folder.get(), entry->d_name,
                                       O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (file && ::fstat(file.get(), &status) == 0 && isSaversOwnFile(status) &&
            ::flock(file.get(), LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(folder.get(), entry->d_name, 0);
    }
}

// A new file of the program's own in the target's folder, removed again unless it is moved into
// place: the move must not cross file systems, and a name built on the target's would be too
// long for the system whenever the target's own name is near the limit.
class Temporary {
public:
    explicit Temporary(const Descriptor& folder) : folder_(folder) {}
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;
    ~Temporary() {
        if (file_ && !placed_)
            ::unlinkat(folder_.get(), name_.c_str(), 0);
    }

    // False with errno set. A name someone else has taken is passed over for another.
    bool create(mode_t mode) {
        for (int attempt = 0; attempt < TemporaryAttempts; ++attempt) {
            if (!makeTemporaryName(name_))
                return false;
            file_ =
                Descriptor(::openat(folder_.get(), name_.c_str(),
                                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
            if (file_ && isLockedAndStillNamed())
                return true;
            if (!file_ && errno != EEXIST)
                return false;
            file_ = Descriptor();
        }
        errno = EEXIST;
        return false;
    }

    int fd() const { return file_.get(); }

    // Flushes to the disk itself; false with errno set when that failed.
    bool sync() const { return ::fsync(file_.get()) == 0; }

    // Replaces `name` in the same folder; false with errno set when that failed.
    bool moveTo(const std::string& name) {
        placed_ = ::renameat(folder_.get(), name_.c_str(), folder_.get(), name.c_str()) == 0;
        return placed_;
    }

private:
    // Another save of the same user may have taken the file for a leftover before it was locked
    // here; it removes the file itself. Without waiting: whoever holds the lock may hold it for
    // good.
    bool isLockedAndStillNamed() const {
        struct stat status {};
        return ::flock(file_.get(), LOCK_EX | LOCK_NB) == 0 && ::fstat(file_.get(), &status) == 0 &&
               status.st_nlink > 0;
    }

    const Descriptor& folder_;
    std::string name_;
    Descriptor file_;
    bool placed_ = false;
};

// Only root may give a file away, and anyone else only to a group they belong to; false where
// the new file cannot have the old one's owner and group.
bool tookOwnerAndGroup(const Temporary& temp, const struct stat& old) {
    return ::fchown(temp.fd(), old.st_uid, old.st_gid) == 0;
}

// A replacement grants what the old file granted, which had no access list of its own (or it
// would be written in place): one that the folder hands down to new files is dropped.
void dropInheritedAccessList(const Temporary& temp) {
    std::ignore = ::fremovexattr(temp.fd(), AccessListAttribute);
}

// A rename survives a power cut only once the folder is on the disk too. The folder's handle
// only finds names and cannot be flushed; a folder the saver may not read cannot be opened to be
// flushed, and the save stands without.
void flushFolder(const Descriptor& folder, const fs::path& shown) {
    const Descriptor listing(::openat(folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (listing && ::fsync(listing.get()) != 0 && errno != EINVAL)
        throw fileError("write", shown, errno);
}

// Only a handle for the calls that work inside the folder: saving there needs the right to add
// a file, not the right to list the folder.
Descriptor openFolderOf(const fs::path& target, const fs::path& shown) {
    Descriptor descriptor(::open(folderOf(target).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!descriptor)
        throw fileError("create", shown, errno);
    return descriptor;
}

} // namespace

GameBytes encodeGame(const Board& board, const Notes& notes) {
    GameBytes bytes{};
    std::copy(notes.begin(), notes.end(), std::copy(board.begin(), board.end(), bytes.begin()));
    return bytes;
}

SavedGame decodeGame(std::span<const Byte, GameFileSize> bytes) {
    SavedGame game;
    std::copy_n(bytes.begin(), CellCount, game.board.begin());
    std::copy_n(bytes.begin() + CellCount, NoteCount, game.notes.begin());
    return game;
}

void saveGame(const fs::path& path, const Board& board, const Notes& notes) {
    const fs::path target = followLinks(path);
    const std::optional<OldFile> old = lookAtOldFile(target, path);
    const GameBytes bytes = encodeGame(board, notes);
    if (old && mustStayTheSameFile(*old))
        return writeInPlace(*old, bytes, path);

    const Descriptor folder = openFolderOf(target, path);
    removeLeftoverTemporaries(folder);
    Temporary temp(folder);
    // Nobody else may open the new file before it holds the whole game and the old owner.
    if (!temp.create(old ? OwnerOnlyMode : NewFileMode))
        return writeInPlaceOrThrow(old, errno, bytes, path);
    if (old) {
        // A replacement that someone else would own, or that another group would share, is
        // another file to the people the game was kept for.
        if (!tookOwnerAndGroup(temp, old->status))
            return writeInPlace(*old, bytes, path);
        dropInheritedAccessList(temp);
    }
    writeAll(temp.fd(), bytes, path);
    if (old && ::fchmod(temp.fd(), old->status.st_mode & ModeBits) != 0)
        throw fileError("create", path, errno);
    if (!temp.sync())
        throw fileError("write", path, errno);
    if (!temp.moveTo(target.filename().string()))
        return writeInPlaceOrThrow(old, errno, bytes, path);
    flushFolder(folder, path);
}

SavedGame loadGame(const fs::path& path) {
    const Descriptor file = openToRead(path);
    GameBytes bytes{};
    const std::size_t count = readInto(file, path, bytes);
    // The file may have shrunk since it was looked at.
    if (count < bytes.size())
        throw tooShort(path, static_cast<long long>(count));
    return decodeGame(bytes);
}

void ignoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

} // namespace zelvano
