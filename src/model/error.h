#pragma once

#include <stdexcept>

namespace zelvano {

// A failure the player is told about; the text is theirs to read, without a closing full stop.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace zelvano
