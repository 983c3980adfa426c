// Difficulty: the Level menu's choices and how many givens the next new puzzle reveals.
#pragma once

#include "board.h"
#include "global.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zelvano {

// The Level menu's choices, in menu order; User Define is the last.
enum class Level { Practice, Level1, Level2, Level3, UserDefine };
inline constexpr std::size_t LevelCount = static_cast<std::size_t>(Level::UserDefine) + 1;

// Every run starts here; nothing is remembered from the last one.
inline constexpr Level StartLevel = Level::Level1;

// What the player may type in for a level of their own, and what its box offers (and Cancel keeps).
inline constexpr int MinUserHints = 20;
inline constexpr int MaxUserHints = 60;
inline constexpr Byte DefaultUserHints = 45;

// The givens of each choice, by menu position; User Define's is only its box's offer.
inline constexpr std::array<Byte, LevelCount> LevelHints = {PracticeHints, Level1Hints, Level2Hints,
                                                            Level3Hints, DefaultUserHints};

constexpr Byte hintsOf(Level level) { return LevelHints[static_cast<std::size_t>(level)]; }

// Reads a whole signed 32-bit decimal number: leading spaces, an optional sign, digits, nothing
// after. Throws Error("'<text>' is not a valid integer value") otherwise.
std::int32_t parseInteger(std::string_view text);

// The player's answer to "User Define", brought into 20..60.
int userHintCount(std::string_view text);

} // namespace zelvano
