#include "heldfile.h"

#include "filefailure.h"

#include <cerrno>

#include <fcntl.h>

namespace zelvano::files {

std::string pathOfHeld(const Descriptor& handle) {
    return "/proc/self/fd/" + std::to_string(handle.get());
}

Descriptor reopen(const Descriptor& handle, int flags) {
    return Descriptor(::open(pathOfHeld(handle).c_str(), flags));
}

// A reopened handle cannot lead elsewhere; one look makes sure.
void confirmSameFile(const Descriptor& opened, const struct stat& checked, const char* verb,
                     const std::filesystem::path& shown) {
    struct stat status {};
    if (::fstat(opened.get(), &status) != 0)
        throw failure(verb, shown, errno);
    if (status.st_dev != checked.st_dev || status.st_ino != checked.st_ino)
        throw failure(verb, shown, EAGAIN);
}

} // namespace zelvano::files
