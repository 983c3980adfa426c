// Where the making of a puzzle gets its chance from. The game reseeds from the clock before
// each step; tests hand in a scripted source so that every puzzle is known in advance.
#pragma once

#include <cstdint>
#include <random>

namespace zelvano {

class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual void reseed() = 0;
    // A whole number from 0 to bound - 1, every value equally likely.
    virtual int below(int bound) = 0;
};

class ClockRandom final : public RandomSource {
public:
    void reseed() override;
    int below(int bound) override;

private:
    std::mt19937 engine_;
};

} // namespace zelvano
