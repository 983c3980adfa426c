#include "random.h"

#include <chrono>

namespace zelvano {

void ClockRandom::reseed() {
    const auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    engine_.seed(static_cast<std::uint32_t>(ticks ^ (ticks >> 32)));
}

int ClockRandom::below(int bound) {
    return std::uniform_int_distribution<int>(0, bound - 1)(engine_);
}

} // namespace zelvano
