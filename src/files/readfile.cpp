// Reading: nothing is read but the ordinary file that was looked at.
#include "ordinaryfile.h"

#include "fileplace.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelvano::files {

namespace fs = std::filesystem;

namespace {

void refuseToRead(const fs::path& path, const struct stat& status, std::size_t count) {
    if (S_ISDIR(status.st_mode))
        throw failure("open", path, EISDIR);
    if (!S_ISREG(status.st_mode))
        throw NotOrdinaryFile(path, kindOf(status.st_mode));
    // Files of the system's own (/proc and the like) report 0 and make their text up on reading.
    if (status.st_size < static_cast<off_t>(count))
        throw ShortFile(path, static_cast<std::uintmax_t>(status.st_size));
}

Descriptor openToRead(const fs::path& path, std::size_t count) {
    // Opening a device can set it going, so what stands at the path is first held by a handle
    // that opens nothing, and only the ordinary file that handle holds is opened for reading.
    const FilePlace place = findPlace(path, "open");
    if (!place.exists())
        throw failure("open", path, ENOENT);
    refuseToRead(path, place.status, count);
    Descriptor file = openHeld(place, O_RDONLY);
    if (!file)
        throw failure("open", path, errno);
    confirmSameFile(file, place.status, "open", path);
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
            throw failure("read", path, errno);
        if (got > 0)
            count += static_cast<std::size_t>(got);
    }
    return count;
}

} // namespace

std::vector<Byte> readStart(const fs::path& path, std::size_t count) {
    const Descriptor file = openToRead(path, count);
    std::vector<Byte> bytes(count);
    const std::size_t got = readInto(file, path, bytes);
    // The file may have shrunk since it was looked at.
    if (got < count)
        throw ShortFile(path, got);
    return bytes;
}

} // namespace zelvano::files
