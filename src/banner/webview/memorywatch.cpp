/*
 * Polls a memory reading on a timer and calls back the first time it is above the ceiling.
 */
#include "memorywatch.h"

#include "treememory.h"

#include <utility>

#include <unistd.h>

namespace zelvano::webview {

std::int64_t memoryOfThisProgram() { return residentBytesOfTree(getpid()); }

MemoryWatch::MemoryWatch(std::int64_t ceiling, Reading reading, std::function<void()> outgrown,
                         QObject* parent)
    : QObject(parent), ceiling_(ceiling), reading_(std::move(reading)),
      outgrown_(std::move(outgrown)) {
    connect(&timer_, &QTimer::timeout, this, [this] { check(); });
    // The first reading comes one interval from now, not inside the constructor.
    timer_.start(memoryPollMs);
}

void MemoryWatch::stop() { timer_.stop(); }

void MemoryWatch::check() {
    if (reading_() <= ceiling_)
        return;
    // Stopped before the callback, so no later tick calls it again.
    stop();
    outgrown_();
}

} // namespace zelvano::webview
