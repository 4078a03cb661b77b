#pragma once

namespace qz {

// Lends the grids, the data edits and the flat edits the framework's
// look-ups: the selection dialog of bill structures (which leaves every
// other data set alone), the material name picker and the form dressing.
// Called once by the program's start-up; each hook set is read, changed
// and written back, so other hooks stay.
void InstallFrameworkLookups();

} // namespace qz
