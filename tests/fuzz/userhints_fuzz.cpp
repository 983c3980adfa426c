// Fuzzes the reading of the player's "User Define" answer against a second, deliberately
// different implementation built on strtoll: both must agree on every text, value and message.
#include "error.h"
#include "levels.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void fail(const std::string& text, const std::string& what) {
    std::string shown;
    for (const unsigned char c : text) {
        char hex[8];
        std::snprintf(hex, sizeof hex, c >= 0x20 && c < 0x7F ? "%c" : "\\x%02X", c);
        shown += hex;
    }
    std::fprintf(stderr, "userhints_fuzz: '%s': %s\n", shown.c_str(), what.c_str());
    std::abort();
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Spaces, an optional sign, at least one decimal digit and nothing else; strtoll does the
// arithmetic and the range once the grammar has been checked by hand.
std::optional<std::int32_t> reference(const std::string& text) {
    std::size_t at = 0;
    while (at < text.size() && text[at] == ' ')
        ++at;
    const std::size_t number = at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        ++at;
    if (at == text.size() || !std::all_of(text.begin() + at, text.end(), isDigit))
        return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str() + number, &end, 10);
    if (errno == ERANGE || end != text.c_str() + text.size())
        return std::nullopt;
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

template <typename Parse>
void expectAgreement(const std::string& text, const std::optional<std::int32_t>& expected,
                     Parse parse, const char* name) {
    const std::string message = "'" + text + "' is not a valid integer value";
    try {
        const auto value = parse(text);
        if (!expected)
            fail(text, std::string(name) + " accepted it as " + std::to_string(value));
        if (value != *expected)
            fail(text, std::string(name) + " gave " + std::to_string(value) + ", expected " +
                           std::to_string(*expected));
    } catch (const zelvano::Error& e) {
        if (expected)
            fail(text, std::string(name) + " refused " + std::to_string(*expected));
        // what() is a C string: a text holding a NUL ends there, and so must the message.
        if (e.what() != message.substr(0, message.find('\0')))
            fail(text, std::string(name) + " refused with \"" + e.what() + "\"");
    } catch (const std::exception& e) {
        fail(text, std::string(name) + " threw a foreign error: " + e.what());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::int32_t> value = reference(text);

    expectAgreement(
        text, value, [](const std::string& t) { return zelvano::parseInteger(t); }, "parseInteger");

    std::optional<std::int32_t> clamped;
    if (value)
        clamped = std::clamp<std::int32_t>(*value, 20, 60);
    expectAgreement(
        text, clamped,
        [&](const std::string& t) {
            const int count = zelvano::userHintCount(t);
            if (count < 20 || count > 60)
                fail(text, "userHintCount left 20..60: " + std::to_string(count));
            return count;
        },
        "userHintCount");
    return 0;
}
