#include "playerenvironment.h"

#include <cstdlib>

namespace zelvano {

void PlayerEnvironment::set(const std::string& name, const std::string& value) {
    if (!playerValues_.count(name)) {
        const char* player = std::getenv(name.c_str());
        playerValues_.emplace(name, player ? std::optional<std::string>(player) : std::nullopt);
    }
    setenv(name.c_str(), value.c_str(), 1);
}

} // namespace zelvano
