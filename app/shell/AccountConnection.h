#pragma once

namespace qz {

// Opens the chosen account set for the running program and installs the
// shell's services over it (the connection, its text for the query library,
// the rights check of the operator table). Shows the connection failure and
// answers false when the account set cannot be opened.
bool OpenAccountConnection();

} // namespace qz
