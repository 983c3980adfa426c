// Chance written out in advance, for the model, window and benchmark tests alike.
#pragma once

#include "random.h"

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace zelvano::test {

// Plays back a fixed list of draws and records what was asked of it. A draw past the end of the
// list, or one outside what was asked for, throws: a loop that keeps drawing cannot hang a test
// and a script that does not fit the code cannot pass unnoticed.
class ScriptedRandom final : public RandomSource {
public:
    ScriptedRandom(std::initializer_list<int> draws) : draws_(draws) { asked_.reserve(64); }
    explicit ScriptedRandom(std::vector<int> draws) : draws_(std::move(draws)) {
        asked_.reserve(draws_.size() + 8);
    }

    void reseed() override { asked_.push_back(Reseed); }

    int below(int bound) override {
        asked_.push_back(bound);
        if (next_ == draws_.size())
            throw std::logic_error("the script ran out of draws (asked for one below " +
                                   std::to_string(bound) + ")");
        const int value = draws_[next_++];
        if (value < 0 || value >= bound)
            throw std::logic_error("the scripted draw " + std::to_string(value) + " is not below " +
                                   std::to_string(bound));
        return value;
    }

    // Plays the script again from its first draw, for work repeated with the same chance.
    void rewind() {
        next_ = 0;
        asked_.clear();
    }

    std::size_t left() const { return draws_.size() - next_; }

    int reseeds() const {
        int count = 0;
        for (const int bound : asked_)
            count += bound == Reseed ? 1 : 0;
        return count;
    }

    // "R" for each reseed and the bound of each draw, in the order they came, e.g. "R 20".
    std::string log() const {
        std::string text;
        for (const int bound : asked_) {
            if (!text.empty())
                text += ' ';
            text += bound == Reseed ? std::string("R") : std::to_string(bound);
        }
        return text;
    }

private:
    static constexpr int Reseed = -1;
    std::vector<int> draws_;
    std::size_t next_ = 0;
    std::vector<int> asked_;
};

} // namespace zelvano::test
