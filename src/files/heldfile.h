// A file held by a handle that opens nothing, and opened later as the very file that was checked.
#pragma once

#include "descriptor.h"

#include <filesystem>
#include <string>

#include <sys/stat.h>

namespace zelvano::files {

// A path that leads to the very file a handle holds, whatever has come to stand at the file's
// own path since.
std::string pathOfHeld(const Descriptor& handle);

// The file an O_PATH handle holds, opened for reading or writing.
Descriptor reopen(const Descriptor& handle, int flags);

// What was opened must be the file that was checked; throws "Cannot <verb> file" otherwise.
void confirmSameFile(const Descriptor& opened, const struct stat& checked, const char* verb,
                     const std::filesystem::path& shown);

} // namespace zelvano::files
