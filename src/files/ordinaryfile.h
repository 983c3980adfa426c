// Reading and writing whole files safely, whatever stands at a path or is swapped in there:
// only an ordinary file is read, and a file is replaced by a finished new one or, where a new one
// would not be the same file or the folder refuses it, written in place.
#pragma once

#include "filefailure.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace zelvano::files {

using Byte = std::uint8_t;

// The first `count` bytes of the file at `path`; the rest is never read. Never waits on the path
// and never reads anything but the ordinary file it looked at, whatever is swapped in while it
// looks; it opens nothing else either, but where /proc is missing a named pipe swapped in at
// that very moment is opened, without waiting, and refused unread (openHeld in fileplace.h).
// Links are followed as for a save (below), so not one that someone else planted. Throws
//   Failure          Cannot open file "<path>". <reason>   (also a folder: "Is a directory")
//                    Cannot read file "<path>". <reason>
//   NotOrdinaryFile  a named pipe, a socket, a device
//   ShortFile        fewer than `count` bytes (files of the system's own that say they hold
//                    none, and make their text up on reading, are not read)
std::vector<Byte> readStart(const std::filesystem::path& path, std::size_t count);

// Puts `content` in the file at `path` so that a failure leaves whatever file stood there as
// complete as the system allows. A symbolic link, wherever it stands in the path, is followed
// to what it names (the link stays), but not one that someone else planted in a folder anyone
// may add to (findPlace in fileplace.h), whatever the system's setting. Where it can, the
// save writes a new file beside the target and moves it into place once it is all on the disk,
// then flushes the folder too. That file is the saver's alone until it holds the whole content;
// then it takes the old file's owner, group and mode, or the mode any new file gets there. A
// file with a second name, an access list or attributes of its own, or an owner or group the
// saver may not give a new file, is written in place instead, so that it stays the same file
// and grants what it granted, and so is a writable file in a folder that will not take a new
// file or the move. A folder that lets no name go again (append-only) would keep a temporary for
// good: there the old file is written in place, or a new one made and written where it stands.
// The saver's own temporaries that killed saves left in the folder are removed first. Nothing
// leans on /proc. Throws Failure:
//   Cannot create file "<path>". <reason>   (no such folder, a folder, a named pipe or device,
//                                             a read-only file, a link loop, ...)
//   Cannot write file "<path>". <reason>    (disk full, size limit, ...)
void replaceContent(const std::filesystem::path& path, std::span<const Byte> content);

// Lets a write past the process's file-size limit fail as "File too large" instead of ending
// the process.
void ignoreFileSizeSignal();

} // namespace zelvano::files
