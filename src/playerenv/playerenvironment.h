// The player's own environment, as the program was started with it. A few variables are settled
// for the program's libraries alone (which message bus they may use, say), and the libraries set
// some of their own as they go (the web engine does, once a banner shows); programs that are
// started for the player (the browser, the mail program) get the player's values back.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace zelvano {

class PlayerEnvironment {
public:
    using Values = std::map<std::string, std::optional<std::string>>;

    // Keeps the whole environment as it stands: made first thing in main, that is the player's.
    PlayerEnvironment();

    // Sets the variable for this process; the player's value stays known. Only while no other
    // thread runs: other threads may read the environment without a lock.
    void set(const std::string& name, const std::string& value);

    // The player's value of each variable that differs in the process now, whoever changed it;
    // nullopt where the player had none. Empty while the environment is still the player's.
    Values changedSinceStart() const;

private:
    std::map<std::string, std::string> atStart_;
};

} // namespace zelvano
