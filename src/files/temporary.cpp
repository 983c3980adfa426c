#include "temporary.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>

namespace zelvano::files {

namespace {

// Temporary files this program leaves in a folder while it saves there.
constexpr std::string_view TemporaryPrefix = ".zelvano-";
constexpr std::string_view TemporarySuffix = ".tmp";
// Random bytes in a temporary's name, written as hexadecimal digits.
constexpr std::size_t TemporaryNameBytes = 8;
constexpr int TemporaryAttempts = 8;
// Names that claim to be the saver's temporaries looked at in one save: more than killed saves
// leave, and a bound on what names made to look alike can cost.
constexpr int LeftoverLooks = 64;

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

// Exactly the names makeTemporaryName makes for this user, so that a file of the user's that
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

} // namespace

Temporary::~Temporary() {
    if (file_ && !placed_)
        ::unlinkat(folder_.get(), name_.c_str(), 0);
}

bool Temporary::create(mode_t mode) {
    for (int attempt = 0; attempt < TemporaryAttempts; ++attempt) {
        if (!makeTemporaryName(name_))
            return false;
        file_ = Descriptor(::openat(folder_.get(), name_.c_str(),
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

bool Temporary::sync() const { return ::fsync(file_.get()) == 0; }

bool Temporary::moveTo(const std::string& name) {
    placed_ = ::renameat(folder_.get(), name_.c_str(), folder_.get(), name.c_str()) == 0;
    return placed_;
}

// Another save of the same user may have taken the file for a leftover before it was locked
// here; it removes the file itself. Without waiting: whoever holds the lock may hold it for good.
bool Temporary::isLockedAndStillNamed() const {
    struct stat status {};
    return ::flock(file_.get(), LOCK_EX | LOCK_NB) == 0 && ::fstat(file_.get(), &status) == 0 &&
           status.st_nlink > 0;
}

// The umask cannot be read without changing it for every thread of the process, and a folder's
// default access list would overrule it anyway: an empty file is made as any new file is made,
// looked at and removed again. It never holds a byte, so it gives nothing away while it stands,
// and it carries a temporary's name, so a save killed meanwhile leaves a leftover like any other.
bool newFileMode(const Descriptor& folder, mode_t& mode) {
    std::string name;
    for (int attempt = 0; attempt < TemporaryAttempts; ++attempt) {
        if (!makeTemporaryName(name))
            return false;
        const Descriptor probe(::openat(folder.get(), name.c_str(),
                                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                        NewFileMode));
        if (!probe && errno == EEXIST)
            continue;
        if (!probe)
            return false;
        struct stat status {};
        const bool seen = ::fstat(probe.get(), &status) == 0;
        const int error = errno;
        ::unlinkat(folder.get(), name.c_str(), 0);
        mode = status.st_mode & 07777;
        errno = error;
        return seen;
    }
    errno = EEXIST;
    return false;
}

// The owner is looked at before anything is opened, and only so many times in one save, so names
// that someone else made, however many, cost the listing and little more. A folder the saver may
// not list keeps its leftovers; the save itself goes ahead.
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

} // namespace zelvano::files
