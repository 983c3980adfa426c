// GTK keeps a few settings of its own through dconf (a file dialog's size, columns and folder,
// say), which saves them through the session's message bus. Where the program has told its
// libraries that there is no bus, every one of those saves fails, and GLib's writer prints a
// warning for each setting of each dialog: a dozen or more lines a dialog on the player's
// terminal about something nobody can change. Those lines, and only those, are left out.
#pragma once

#include <string_view>

namespace zelvano {

// Whether a warning says that dconf could not save a setting for want of a bus.
bool isLostSettingWarning(std::string_view domain, std::string_view message);

// Has GLib leave out the warnings isLostSettingWarning() picks and write every other message as
// it would have. Once, before anything logs: a program has one log writer for good.
void quietLostSettingWarnings();

} // namespace zelvano
