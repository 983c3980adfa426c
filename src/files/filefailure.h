// What goes wrong with a file, in the words the user reads.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

#include <sys/types.h>

namespace zelvano::files {

// Cannot <verb> file "<path>". <reason>   (the reason as the system words it, no full stop)
class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Something other than an ordinary file stands where one was to be read.
class NotOrdinaryFile : public std::runtime_error {
public:
    NotOrdinaryFile(const std::filesystem::path& path, std::string kind);
    // As it is called: "a named pipe", "a socket", "a character device", ...
    const std::string& kind() const { return kind_; }

private:
    std::string kind_;
};

// An ordinary file that holds fewer bytes than were to be read.
class ShortFile : public std::runtime_error {
public:
    ShortFile(const std::filesystem::path& path, std::uintmax_t size);
    std::uintmax_t size() const { return size_; }

private:
    std::uintmax_t size_;
};

// The path as the user wrote it, whatever bytes it holds.
std::string displayName(const std::filesystem::path& path);
// The same in double quotes, as the messages show a path.
std::string quotedName(const std::filesystem::path& path);

Failure failure(const char* verb, const std::filesystem::path& path, const std::string& reason);
Failure failure(const char* verb, const std::filesystem::path& path, int error);

// What stands at a path that is neither an ordinary file nor a folder, as the user calls it.
std::string kindOf(mode_t mode);

} // namespace zelvano::files
