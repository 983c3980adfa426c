#include "gamefile.h"

#include "error.h"
#include "ordinaryfile.h"

#include <algorithm>
#include <string>

namespace zelvano {

namespace fs = std::filesystem;

namespace {

Error notAGame(const fs::path& path, const std::string& why) {
    return Error(files::quotedName(path).append(" is not a game file: ").append(why));
}

Error tooShort(const fs::path& path, std::uintmax_t size) {
    return notAGame(path, "it holds " + std::to_string(size) + " bytes, a game holds " +
                              std::to_string(GameFileSize));
}

// What the file layer says goes wrong, in the game's words where they differ.
template <typename Work> auto inGameWords(const fs::path& path, Work work) {
    try {
        return work();
    } catch (const files::NotOrdinaryFile& refused) {
        throw notAGame(path, "it is " + refused.kind());
    } catch (const files::ShortFile& refused) {
        throw tooShort(path, refused.size());
    } catch (const files::Failure& failure) {
        throw Error(failure.what());
    }
}

} // namespace

GameBytes encodeGame(const Board& board, const Notes& notes) {
    GameBytes bytes{};
    std::copy(notes.begin(), notes.end(), std::copy(board.begin(), board.end(), bytes.begin()));
    return bytes;
}

SavedGame decodeGame(std::span<const Byte, GameFileSize> bytes) {
    SavedGame game;
    std::copy_n(bytes.begin(), CellCount, game.board.begin());
    std::copy_n(bytes.begin() + CellCount, NoteCount, game.notes.begin());
    return game;
}

void saveGame(const fs::path& path, const Board& board, const Notes& notes) {
    const GameBytes bytes = encodeGame(board, notes);
    inGameWords(path, [&] { files::replaceContent(path, bytes); });
}

SavedGame loadGame(const fs::path& path) {
    const std::vector<Byte> bytes =
        inGameWords(path, [&] { return files::readStart(path, GameFileSize); });
    return decodeGame(std::span<const Byte, GameFileSize>(bytes.data(), GameFileSize));
}

void ignoreFileSizeSignal() { files::ignoreFileSizeSignal(); }

} // namespace zelvano
