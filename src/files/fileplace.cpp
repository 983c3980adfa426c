#include "fileplace.h"

#include "filefailure.h"

#include <array>
#include <cerrno>
#include <climits>
#include <deque>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace zelvano::files {

namespace fs = std::filesystem;

namespace {

// As many links as the system itself follows in one path before it calls it a loop.
constexpr int LinkLimit = 40;

// The names a path is made of, in order. A path that ends in a slash names a folder, as if "."
// followed; the root alone is the root's ".".
void prependNames(std::deque<std::string>& names, const std::string& path) {
    std::deque<std::string> found;
    std::size_t start = 0;
    while (start < path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (end > start)
            found.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    if (found.empty() || path.back() == '/')
        found.push_back(".");
    names.insert(names.begin(), found.begin(), found.end());
}

Descriptor openStart(const std::string& path) {
    return Descriptor(::open(path.starts_with('/') ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
}

// The text of the link a handle holds; empty with errno set when it cannot be read.
std::string linkText(const Descriptor& link) {
    std::array<char, PATH_MAX + 1> text{};
    const ssize_t size = ::readlinkat(link.get(), "", text.data(), text.size());
    if (size < 0)
        return {};
    if (static_cast<std::size_t>(size) == text.size()) {
        errno = ENAMETOOLONG;
        return {};
    }
    if (size == 0)
        errno = ENOENT; // an empty link leads nowhere
    return std::string(text.data(), static_cast<std::size_t>(size));
}

// The system's list of this process's open files, where /proc is there and is the system's own:
// each entry leads to the very file a handle holds.
Descriptor openListOfHandles() {
    Descriptor list(::open("/proc/self/fd", O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct statfs system {};
    if (!list || ::fstatfs(list.get(), &system) != 0 || system.f_type != PROC_SUPER_MAGIC)
        return Descriptor();
    return list;
}

} // namespace

Descriptor openHeld(const FilePlace& place, int flags) {
    flags |= O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (const Descriptor handles = openListOfHandles())
        return Descriptor(::openat(handles.get(), std::to_string(place.file.get()).c_str(), flags));
    Descriptor file(::openat(place.folder.get(), place.name.c_str(), flags | O_NOFOLLOW));
    if (!file && errno == ELOOP)
        errno = EAGAIN; // a link was swapped in after the look
    return file;
}

void confirmSameFile(const Descriptor& opened, const struct stat& looked, const char* verb,
                     const fs::path& shown) {
    struct stat status {};
    if (::fstat(opened.get(), &status) != 0)
        throw failure(verb, shown, errno);
    if (status.st_dev != looked.st_dev || status.st_ino != looked.st_ino)
        throw failure(verb, shown, EAGAIN);
}

bool isPlanted(const struct stat& folder, const struct stat& entry) {
    constexpr mode_t SharedFolder = S_ISVTX | S_IWOTH;
    return (folder.st_mode & SharedFolder) == SharedFolder && entry.st_uid != ::geteuid() &&
           entry.st_uid != folder.st_uid;
}

FilePlace findPlace(const fs::path& path, const char* verb) {
    const std::string& text = path.native();
    if (text.empty())
        throw failure(verb, path, ENOENT);
    std::deque<std::string> names;
    prependNames(names, text);
    FilePlace place;
    place.folder = openStart(text);
    int links = 0;
    for (;;) {
        if (!place.folder || ::fstat(place.folder.get(), &place.folderStatus) != 0)
            throw failure(verb, path, errno);
        place.name = std::move(names.front());
        names.pop_front();
        place.file = Descriptor(
            ::openat(place.folder.get(), place.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!place.file) {
            if (errno == ENOENT && names.empty())
                return place;
            throw failure(verb, path, errno);
        }
        if (::fstat(place.file.get(), &place.status) != 0)
            throw failure(verb, path, errno);
        if (S_ISLNK(place.status.st_mode)) {
            if (isPlanted(place.folderStatus, place.status))
                throw failure(verb, path, EACCES);
            if (++links > LinkLimit)
                throw failure(verb, path, ELOOP);
            const std::string target = linkText(place.file);
            if (target.empty())
                throw failure(verb, path, errno);
            prependNames(names, target);
            if (target.starts_with('/'))
                place.folder = openStart(target);
            continue;
        }
        if (names.empty())
            return place;
        if (!S_ISDIR(place.status.st_mode))
            throw failure(verb, path, ENOTDIR);
        place.folder = std::move(place.file);
    }
}

} // namespace zelvano::files
