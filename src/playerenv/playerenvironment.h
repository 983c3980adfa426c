// The player's own environment, as far as the program changes it for itself. A few variables are
// settled for the program's libraries alone (which message bus they may use, say); programs that
// are started for the player (the browser, the mail program) get the player's values back.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace zelvano {

class PlayerEnvironment {
public:
    using Values = std::map<std::string, std::optional<std::string>>;

    // Sets the variable for this process, remembering the player's value the first time. Only
    // while no other thread runs: other threads may read the environment without a lock.
    void set(const std::string& name, const std::string& value);

    // The player's value of each variable set so far; nullopt where the player had none.
    const Values& playerValues() const { return playerValues_; }

private:
    Values playerValues_;
};

} // namespace zelvano
