// Where a path leads, found one name at a time from a folder that is held, so that every link on
// the way is seen and judged, and what stands at the end is held rather than found again by path.
#pragma once

#include "descriptor.h"

#include <filesystem>
#include <string>

#include <sys/stat.h>

namespace zelvano::files {

struct FilePlace {
    Descriptor folder; // the folder that holds the last name; finds names, opens nothing
    struct stat folderStatus {};
    std::string name; // the last name, at the end of any links
    Descriptor file;  // what stands at that name, held by a handle that opens nothing; no handle
                      // when nothing stands there
    struct stat status {};

    bool exists() const { return static_cast<bool>(file); }
};

// Follows `path` as the system would, links and all, and holds what it finds. Linux's link
// protection, on by default, will not follow a link that someone other than the user or the
// folder's owner put in a folder anyone may add to and only owners may clear (/tmp and the like):
// such a link could steer the user onto any file they may read or write. The walk here keeps that
// rule for every link on the way, whatever the system's setting. Throws Failure ("Cannot <verb>
// file") for what the system would refuse on the way, and for a planted link (Permission denied);
// a missing last name is not a failure.
FilePlace findPlace(const std::filesystem::path& path, const char* verb);

// The file a place holds, opened with `flags` (O_RDONLY or O_WRONLY, without waiting and with no
// controlling terminal) as the very file that was looked at, or no handle with errno set. Where
// the system lists the process's open files (/proc), it is opened through the handle that holds
// it, whatever has come to stand at its name since. Without that list (some containers and
// sandboxes have no /proc) its name in the held folder is opened again: a link that stands
// there now is not followed, a named pipe is not waited on (neither is read: errno EAGAIN, as
// confirmSameFile says), and only someone who may make a device there could swap one in.
Descriptor openHeld(const FilePlace& place, int flags);

// What was opened must be the file that was looked at; throws "Cannot <verb> file" otherwise.
void confirmSameFile(const Descriptor& opened, const struct stat& looked, const char* verb,
                     const std::filesystem::path& shown);

// Whether a file or link that stands in a folder was put there by someone else to catch the user:
// a folder anyone may add to and only owners may clear, and an owner that is neither the user nor
// the folder's.
bool isPlanted(const struct stat& folder, const struct stat& entry);

} // namespace zelvano::files
