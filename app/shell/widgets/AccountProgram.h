#pragma once

#include <functional>

namespace qz {

class TFrmAMain;

// The program's run once the application object exists, in this order: the
// splash for half a second, the server test of ConSQL.ini, 帐套选择, the
// account set's connection (the data module), the main form (its first
// showing runs the login), the desktop, the daily reminders when INC.ini
// asks for them, and then the message loop until the main form closes. A
// failed server test, a cancelled selection, a connection that cannot be
// opened or a login left without an operator end the run before anything
// further is made. Returns the process's exit code.
//
// The message loop is handed the main form; the program runs the
// application's loop, a test looks at the windows and returns.
int RunAccountProgram(const std::function<int(TFrmAMain &)> &messageLoop);

} // namespace qz
