#include "levels.h"

#include "error.h"
#include "global.h"

#include <algorithm>
#include <charconv>

namespace zelvano {

namespace {

Error notAnInteger(std::string_view text) {
    std::string message = "'";
    message.append(text).append("' is not a valid integer value");
    return Error(message);
}

bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

std::int32_t parseInteger(std::string_view text) {
    std::string_view rest = text;
    rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
    bool negative = false;
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    if (rest.empty() || !std::all_of(rest.begin(), rest.end(), isDecimalDigit))
        throw notAnInteger(text);
    // Leading zeros may run long; what is left must fit in 64 bits before the range test.
    rest.remove_prefix(std::min(rest.find_first_not_of('0'), rest.size() - 1));
    if (rest.size() > 10)
        throw notAnInteger(text);
    std::int64_t magnitude = 0;
    std::from_chars(rest.data(), rest.data() + rest.size(), magnitude);
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value < INT32_MIN || value > INT32_MAX)
        throw notAnInteger(text);
    return static_cast<std::int32_t>(value);
}

int userHintCount(std::string_view text) {
    return std::clamp<int>(parseInteger(text), MinUserHints, MaxUserHints);
}

} // namespace zelvano
