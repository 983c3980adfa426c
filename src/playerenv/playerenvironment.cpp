#include "playerenvironment.h"

#include <cstdlib>
#include <cstring>

extern char** environ;

namespace zelvano {

namespace {

std::map<std::string, std::string> wholeEnvironment() {
    std::map<std::string, std::string> values;
    for (char** entry = environ; entry && *entry; ++entry) {
        const char* equals = std::strchr(*entry, '=');
        if (!equals)
            continue;
        // The C library finds the first of two entries of one name; so does this.
        values.emplace(std::string(*entry, static_cast<std::size_t>(equals - *entry)), equals + 1);
    }
    return values;
}

} // namespace

PlayerEnvironment::PlayerEnvironment() : atStart_(wholeEnvironment()) {}

void PlayerEnvironment::set(const std::string& name, const std::string& value) {
    setenv(name.c_str(), value.c_str(), 1);
}

PlayerEnvironment::Values PlayerEnvironment::changedSinceStart() const {
    const std::map<std::string, std::string> now = wholeEnvironment();
    Values changed;
    for (const auto& [name, value] : atStart_) {
        const auto found = now.find(name);
        if (found == now.end() || found->second != value)
            changed.emplace(name, value);
    }
    for (const auto& [name, value] : now)
        if (!atStart_.count(name))
            changed.emplace(name, std::nullopt);
    return changed;
}

} // namespace zelvano
