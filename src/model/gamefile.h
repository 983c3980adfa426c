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

// Writes the game beside the target first and moves it into place only once it is all on disk,
// so a failure leaves whatever file stood there untouched. Throws Error:
//   Cannot create file "<path>". <reason>   (no such folder, the path is a folder, ...)
//   Cannot write file "<path>". <reason>    (disk full, size limit, ...)
void saveGame(const std::filesystem::path& path, const Board& board, const Notes& notes);

// Reads and checks the whole file before returning, so the caller can leave the game in play
// alone when it throws. Bytes past the 405th are ignored. Throws Error:
//   Cannot open file "<path>". <reason>
//   Cannot read file "<path>". <reason>
//   "<path>" is not a game file: it holds <n> bytes, a game holds 405
SavedGame loadGame(const std::filesystem::path& path);

} // namespace zelvano
