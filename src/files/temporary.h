// The saver's new files beside a target, and what killed saves left of them.
#pragma once

#include "descriptor.h"

#include <string>

#include <sys/types.h>

namespace zelvano::files {

// What a new file is made with, less the user's umask, as for any new file.
inline constexpr mode_t NewFileMode = 0666;

// A new file of the saver's own in the target's folder, removed again unless it is moved into
// place: the move must not cross file systems, and a name built on the target's would be too
// long for the system whenever the target's own name is near the limit.
class Temporary {
public:
    explicit Temporary(const Descriptor& folder) : folder_(folder) {}
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;
    ~Temporary();

    // False with errno set. A name someone else has taken is passed over for another.
    bool create(mode_t mode);

    int fd() const { return file_.get(); }

    // Flushes to the disk itself; false with errno set when that failed.
    bool sync() const;

    // Replaces `name` in the same folder; false with errno set when that failed.
    bool moveTo(const std::string& name);

private:
    bool isLockedAndStillNamed() const;

    const Descriptor& folder_;
    std::string name_;
    Descriptor file_;
    bool placed_ = false;
};

// The mode any new file made in the folder gets: 0666 less the user's umask, or what the
// folder's default access list allows; false with errno set.
bool newFileMode(const Descriptor& folder, mode_t& mode);

// A save holds a lock on its temporary until it is in place, and the system drops the lock of a
// process that is killed: a temporary of the saver's own that nobody holds is a leftover, and
// goes.
void removeLeftoverTemporaries(const Descriptor& folder);

} // namespace zelvano::files
