// The game file: Board's 81 cell bytes, then Notes' 324 slot bytes, 405 bytes and nothing else.
#pragma once

#include "board.h"

#include <array>
#include <cstddef>
#include <filesystem>
#include <span>

namespace zelvano {

inline constexpr std::size_t GameFileSize = CellCount + NoteCount;
using GameBytes = std::array<Byte, GameFileSize>;

struct SavedGame {
    Board board{};
    Notes notes{};
};

GameBytes encodeGame(const Board& board, const Notes& notes);
SavedGame decodeGame(std::span<const Byte, GameFileSize> bytes);

// Saves so that a failure leaves whatever file stood there as complete as the system allows.
// A symbolic link is followed to the file it names (the link stays), but not one that someone
// else planted in a folder anyone may add to. Where it can, the save writes a new file beside
// the target and moves it into place once it is all on the disk, then flushes the folder too.
// That file is the saver's alone until it holds the whole game; then it takes the old file's
// owner, group and mode. A file with a second name, an access list or attributes of its own, or
// an owner or group the saver may not give a new file, is written in place instead, so that it
// stays the same file and grants what it granted, and so is a writable file in a folder that
// will not take a new file or the move. The saver's own temporaries that killed saves left in the
// folder are removed first. Throws Error:
//   Cannot create file "<path>". <reason>   (no such folder, a folder, a named pipe or device,
//                                             a read-only file, a link loop, ...)
//   Cannot write file "<path>". <reason>    (disk full, size limit, ...)
void saveGame(const std::filesystem::path& path, const Board& board, const Notes& notes);

// Reads and checks the whole file before returning, so the caller can leave the game in play
// alone when it throws. Never waits on the path and never opens anything but an ordinary file,
// whatever is swapped in while it looks. Bytes past the 405th are ignored. Throws Error:
//   Cannot open file "<path>". <reason>
//   Cannot read file "<path>". <reason>
//   "<path>" is not a game file: it holds <n> bytes, a game holds 405
//   "<path>" is not a game file: it is a named pipe   (a socket, a character device, ...)
SavedGame loadGame(const std::filesystem::path& path);

// Lets a write past the process's file-size limit fail as "File too large" instead of ending
// the process. The program calls it once at start.
void ignoreFileSizeSignal();

} // namespace zelvano
