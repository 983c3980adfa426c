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

// Saves so that a failure leaves whatever file stood there as complete as the system allows:
// a finished new file moved over the old one, or the old one written in place where a new one
// would not be the same file or the folder refuses it (files::replaceContent says how).
// Throws Error:
//   Cannot create file "<path>". <reason>   (no such folder, a folder, a named pipe or device,
//                                             a read-only file, a link loop, ...)
//   Cannot write file "<path>". <reason>    (disk full, size limit, ...)
void saveGame(const std::filesystem::path& path, const Board& board, const Notes& notes);

// Reads and checks the whole file before returning, so the caller can leave the game in play
// alone when it throws. Never waits on the path and never reads anything but the ordinary file
// it looked at, whatever is swapped in while it looks; follows links as a save does
// (files::readStart says more).
// Bytes past the 405th are ignored. Throws Error:
//   Cannot open file "<path>". <reason>
//   Cannot read file "<path>". <reason>
//   "<path>" is not a game file: it holds <n> bytes, a game holds 405
//   "<path>" is not a game file: it is a named pipe   (a socket, a character device, ...)
SavedGame loadGame(const std::filesystem::path& path);

// Lets a write past the process's file-size limit fail as "File too large" instead of ending
// the process. The program calls it once at start.
void ignoreFileSizeSignal();

} // namespace zelvano
