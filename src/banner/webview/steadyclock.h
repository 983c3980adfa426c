// Time as the banner's rules count it: a steady clock in milliseconds from an arbitrary start.
// The rules take it as a function, so that a test can hand in a clock it moves itself.
#pragma once

#include <chrono>
#include <functional>

namespace zelvano::webview {

using Clock = std::function<std::chrono::milliseconds()>;

inline std::chrono::milliseconds steadyNow() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

} // namespace zelvano::webview
