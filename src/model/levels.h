// Difficulty: how many givens the next new puzzle reveals.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zelvano {

// The default answer of the "User Define" box, and what Cancel means.
inline constexpr std::string_view DefaultUserHints = "45";

// Reads a whole signed 32-bit decimal number: leading spaces, an optional sign, digits, nothing
// after. Throws Error("'<text>' is not a valid integer value") otherwise.
std::int32_t parseInteger(std::string_view text);

// The player's answer to "User Define", brought into 20..60.
int userHintCount(std::string_view text);

} // namespace zelvano
