// Reads the memory of the program and every process it started, and calls out once when it
// passes the ceiling.
#pragma once

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>

namespace zelvano::webview {

// How often the memory is read: a handful of small files from /proc.
inline constexpr int memoryPollMs = 250;

// The resident memory of this program and every process it started, in bytes.
std::int64_t memoryOfThisProgram();

class MemoryWatch : public QObject {
public:
    using Reading = std::function<std::int64_t()>;

    // Starts reading at once, every memoryPollMs.
    MemoryWatch(std::int64_t ceiling, Reading reading, std::function<void()> outgrown,
                QObject* parent);

    void stop();

private:
    void check();

    std::int64_t ceiling_;
    Reading reading_;
    std::function<void()> outgrown_;
    QTimer timer_;
};

} // namespace zelvano::webview
