#include "filefailure.h"

#include <system_error>

#include <sys/stat.h>

namespace zelvano::files {

namespace fs = std::filesystem;

// The messages are put together by appending to one string that starts out as the quoted path:
// GCC 12's optimiser takes a literal put before a temporary string for an overlapping copy and
// warns (-Wrestrict) where nothing overlaps.
NotOrdinaryFile::NotOrdinaryFile(const fs::path& path, std::string kind)
    : std::runtime_error(quotedName(path).append(" is ").append(kind)), kind_(std::move(kind)) {}

ShortFile::ShortFile(const fs::path& path, std::uintmax_t size)
    : std::runtime_error(
          quotedName(path).append(" holds ").append(std::to_string(size)).append(" bytes")),
      size_(size) {}

std::string displayName(const fs::path& path) {
    const auto utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}

std::string quotedName(const fs::path& path) {
    std::string quoted = "\"";
    quoted.append(displayName(path)).append("\"");
    return quoted;
}

Failure failure(const char* verb, const fs::path& path, const std::string& reason) {
    std::string message = "Cannot ";
    message.append(verb).append(" file ").append(quotedName(path)).append(". ").append(reason);
    return Failure(message);
}

Failure failure(const char* verb, const fs::path& path, int error) {
    return failure(verb, path, std::generic_category().message(error));
}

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

} // namespace zelvano::files
