#include "gamefile.h"

#include "error.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include <io.h>
#include <process.h>
#define ZELVANO_PID _getpid()
#else
#include <unistd.h>
#define ZELVANO_PID getpid()
#endif

namespace zelvano {

namespace fs = std::filesystem;

namespace {

std::string displayName(const fs::path& path) {
    const auto utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}

std::string reasonOf(int error) { return std::generic_category().message(error); }

Error fileError(const char* what, const fs::path& path, int error) {
    return Error(std::string("Cannot ") + what + " file \"" + displayName(path) + "\". " +
                 reasonOf(error));
}

std::FILE* openPath(const fs::path& path, const char* mode) {
#ifdef _WIN32
    const std::wstring wideMode(mode, mode + std::strlen(mode));
    return _wfopen(path.c_str(), wideMode.c_str());
#else
    return std::fopen(path.c_str(), mode);
#endif
}

class File {
public:
    File(const fs::path& path, const char* mode) : handle_(openPath(path, mode)) {}
    File(File&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File() {
        if (handle_)
            std::fclose(handle_);
    }
    explicit operator bool() const { return handle_ != nullptr; }
    std::FILE* get() const { return handle_; }

    // Flushes to the disk itself and closes; false with errno set when any of it failed.
    bool commit() {
        // The first failure names the cause; errno left over from earlier calls must not.
        bool ok = std::fflush(handle_) == 0;
#ifdef _WIN32
        ok = ok && _commit(_fileno(handle_)) == 0;
#else
        ok = ok && fsync(fileno(handle_)) == 0;
#endif
        const int error = errno;
        const bool closed = std::fclose(handle_) == 0;
        handle_ = nullptr;
        if (!ok)
            errno = error;
        return ok && closed;
    }

private:
    std::FILE* handle_;
};

// A short name of its own in the target's folder: the rename must not cross file systems, and
// a name built on the target's would be too long for the system whenever the target's own name
// is near the limit.
fs::path temporaryBeside(const fs::path& target, int attempt) {
    static std::atomic<unsigned> counter{0};
    return target.parent_path() /
           (".zelvano-" + std::to_string(ZELVANO_PID) + "-" + std::to_string(counter++) + "-" +
            std::to_string(attempt) + ".tmp");
}

// Creates a fresh file next to the target; "x" refuses to reuse anything already there.
File createTemporary(const fs::path& target, fs::path& temp) {
    for (int attempt = 0;; ++attempt) {
        temp = temporaryBeside(target, attempt);
        File file(temp, "wbx");
        if (file || errno != EEXIST || attempt == 8)
            return file;
    }
}

void keepPermissionsOf(const fs::path& target, const fs::path& temp) {
    std::error_code ignored;
    const auto status = fs::status(target, ignored);
    if (fs::exists(status))
        fs::permissions(temp, status.permissions(), ignored);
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
    std::error_code ignored;
    if (fs::is_directory(path, ignored))
        throw fileError("create", path, EISDIR);

    fs::path temp;
    File file = createTemporary(path, temp);
    if (!file)
        throw fileError("create", path, errno);

    const GameBytes bytes = encodeGame(board, notes);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    const int writeError = errno;
    // Closed before the temporary goes: some systems refuse to remove a file still open.
    const bool committed = file.commit();
    if (!written || !committed) {
        const int error = written ? errno : writeError;
        fs::remove(temp, ignored);
        throw fileError("write", path, error);
    }

    keepPermissionsOf(path, temp);
    std::error_code moved;
    fs::rename(temp, path, moved);
    if (moved) {
        fs::remove(temp, ignored);
        throw fileError("create", path, moved.value());
    }
}

SavedGame loadGame(const fs::path& path) {
    std::error_code ignored;
    // Opening a folder for reading succeeds on some systems; refuse it as the system would.
    if (fs::is_directory(path, ignored))
        throw fileError("open", path, EISDIR);
    File file(path, "rb");
    if (!file)
        throw fileError("open", path, errno);

    GameBytes bytes{};
    const std::size_t count = std::fread(bytes.data(), 1, bytes.size(), file.get());
    if (std::ferror(file.get()))
        throw fileError("read", path, errno);
    if (count < bytes.size())
        throw Error("\"" + displayName(path) + "\" is not a game file: it holds " +
                    std::to_string(count) + " bytes, a game holds " + std::to_string(GameFileSize));
    return decodeGame(bytes);
}

} // namespace zelvano
