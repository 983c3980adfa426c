#include "filefailure.h"

#include <system_error>

#include <sys/stat.h>

namespace zelvano::files {

namespace fs = std::filesystem;

NotOrdinaryFile::NotOrdinaryFile(const fs::path& path, std::string kind)
    : std::runtime_error("\"" + displayName(path) + "\" is " + kind), kind_(std::move(kind)) {}

ShortFile::ShortFile(const fs::path& path, std::uintmax_t size)
    : std::runtime_error("\"" + displayName(path) + "\" holds " + std::to_string(size) + " bytes"),
      size_(size) {}

std::string displayName(const fs::path& path) {
    const auto utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}

Failure failure(const char* verb, const fs::path& path, const std::string& reason) {
    return Failure(std::string("Cannot ") + verb + " file \"" + displayName(path) + "\". " +
                   reason);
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
