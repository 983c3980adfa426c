// Saving: a finished new file moved over the old one, or the old one written in place.
#include "ordinaryfile.h"

#include "fileplace.h"
#include "temporary.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <string>
#include <string_view>
#include <tuple>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace zelvano::files {

namespace fs = std::filesystem;

namespace {

constexpr mode_t OwnerOnlyMode = 0600;
constexpr mode_t AnyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr mode_t ModeBits = 07777;
constexpr const char* AccessListAttribute = "system.posix_acl_access";
constexpr std::string_view SecurityLabelPrefix = "security.";

// ---- What may be saved over ------------------------------------------------------------------

// The file a save goes over, as the walk to it found it, opened for writing: the right to write
// it is what lets a save replace it, and what a save in place writes through. A file that someone
// else put in a folder anyone may add to was put there to catch the save, and its maker could
// read or change it: Linux's file protection, on by default, will not open such a file for
// creating one, and the saves here keep that rule whatever the system's setting. Any link was
// followed already: one that stands there now is refused with the other files that are not
// ordinary, and nothing but an ordinary file is opened.
Descriptor openOldFile(const FilePlace& old, const fs::path& shown) {
    if (isPlanted(old.folderStatus, old.status))
        throw failure("create", shown, EACCES);
    if (S_ISDIR(old.status.st_mode))
        throw failure("create", shown, EISDIR);
    if (!S_ISREG(old.status.st_mode))
        throw failure("create", shown, "Is " + kindOf(old.status.st_mode));
    // The system lets root replace anything; a file without a single write bit is read-only to
    // every user, as it is on systems with a read-only attribute.
    if ((old.status.st_mode & AnyWriteBit) == 0)
        throw failure("create", shown, EACCES);
    Descriptor file = openHeld(old, O_WRONLY);
    if (!file)
        throw failure("create", shown, errno);
    confirmSameFile(file, old.status, "create", shown);
    return file;
}

// Anything kept beside the mode: an access list, attributes of the user's. A security label
// does not count: the system gives one to every new file by its own rules.
bool carriesAttributes(const Descriptor& old) {
    const ssize_t size = ::flistxattr(old.get(), nullptr, 0);
    if (size <= 0)
        return false; // none, or a file system that keeps none
    std::string names(static_cast<std::size_t>(size), '\0');
    const ssize_t got = ::flistxattr(old.get(), names.data(), names.size());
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

// A replacement would be another file: the file's other names would keep the old content, and
// an access list or attributes given to it would be lost, which can open the file to its group.
bool mustStayTheSameFile(const FilePlace& place, const Descriptor& old) {
    return place.status.st_nlink > 1 || carriesAttributes(old);
}

// ---- Writing ---------------------------------------------------------------------------------

void writeAll(int file, std::span<const Byte> content, const fs::path& shown) {
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t put = ::write(file, content.data() + done, content.size() - done);
        if (put < 0 && errno != EINTR)
            throw failure("write", shown, errno);
        if (put > 0)
            done += static_cast<std::size_t>(put);
    }
}

// A size limit below the content is told before the first byte, so that it leaves the old file
// whole, and before a new file is made where it could not go again.
void refuseContentOverSizeLimit(std::span<const Byte> content, const fs::path& shown) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur < content.size())
        throw failure("write", shown, EFBIG);
}

// Saving by overwriting, where a replacement cannot be made or would be another file: the very
// file that was checked, opened for writing before anything else was done, takes the content
// from its start and is cut to the content's length.
void writeInPlace(const Descriptor& old, std::span<const Byte> content, const fs::path& shown) {
    refuseContentOverSizeLimit(content, shown);
    writeAll(old.get(), content, shown);
    if (::ftruncate(old.get(), static_cast<off_t>(content.size())) != 0 || ::fsync(old.get()) != 0)
        throw failure("write", shown, errno);
}

// Where the folder refuses a new file or the move, a file that stands there and may be written
// still takes the content.
void writeInPlaceOrThrow(const Descriptor& old, int refusal, std::span<const Byte> content,
                         const fs::path& shown) {
    if (!old || (refusal != EACCES && refusal != EPERM))
        throw failure("create", shown, refusal);
    writeInPlace(old, content, shown);
}

// A folder that lets names be added but never lets one go again, nor be moved (append-only,
// chattr +a): a temporary made there would stay for good.
bool keepsEveryName(const Descriptor& folder) {
    struct statx status {};
    return ::statx(folder.get(), "", AT_EMPTY_PATH, 0, &status) == 0 &&
           (status.stx_attributes_mask & STATX_ATTR_APPEND) != 0 &&
           (status.stx_attributes & STATX_ATTR_APPEND) != 0;
}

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
        throw failure("write", shown, errno);
}

// Saving a new file in a folder that keeps every name: the file itself is made, with the mode
// any new file gets, and written; it gives nobody more while it is written than when it is done.
void writeNewInPlace(const FilePlace& place, std::span<const Byte> content, const fs::path& shown) {
    refuseContentOverSizeLimit(content, shown);
    const Descriptor file(::openat(
        place.folder.get(), place.name.c_str(),
        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, NewFileMode));
    if (!file)
        throw failure("create", shown, errno);
    writeAll(file.get(), content, shown);
    if (::fsync(file.get()) != 0)
        throw failure("write", shown, errno);
    flushFolder(place.folder, shown);
}

} // namespace

void replaceContent(const fs::path& path, std::span<const Byte> content) {
    // The folder is held by a handle that only finds names: saving there needs the right to add
    // a file, not the right to list the folder.
    const FilePlace place = findPlace(path, "create");
    const Descriptor old = place.exists() ? openOldFile(place, path) : Descriptor();
    if (old && mustStayTheSameFile(place, old))
        return writeInPlace(old, content, path);
    if (keepsEveryName(place.folder))
        return old ? writeInPlace(old, content, path) : writeNewInPlace(place, content, path);

    removeLeftoverTemporaries(place.folder);
    Temporary temp(place.folder);
    // Nobody else may open the new file before it holds the whole content and the old owner;
    // then it gets the old file's mode, or the mode any new file made there gets.
    if (!temp.create(OwnerOnlyMode))
        return writeInPlaceOrThrow(old, errno, content, path);
    mode_t mode = 0;
    if (old) {
        // A replacement that someone else would own, or that another group would share, is
        // another file to the people the old one was kept for.
        if (!tookOwnerAndGroup(temp, place.status))
            return writeInPlace(old, content, path);
        dropInheritedAccessList(temp);
        mode = place.status.st_mode & ModeBits;
    } else if (!newFileMode(place.folder, mode)) {
        throw failure("create", path, errno);
    }
    writeAll(temp.fd(), content, path);
    if (::fchmod(temp.fd(), mode) != 0)
        throw failure("create", path, errno);
    if (!temp.sync())
        throw failure("write", path, errno);
    if (!temp.moveTo(place.name))
        return writeInPlaceOrThrow(old, errno, content, path);
    flushFolder(place.folder, path);
}

void ignoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

} // namespace zelvano::files
