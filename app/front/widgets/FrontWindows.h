#pragma once

namespace qz {

// Registers the front office's master windows and pickers with the form
// factory (the main menu's 基础资料 entries and the desktop open them).
void RegisterFrontWindows();

} // namespace qz
