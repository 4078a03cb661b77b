#pragma once

#include <functional>

class QVBoxLayout;

namespace qz {

class TFrmABase;

// 确定 and 取消 at the right, as the last row of `layout` in `dialog`'s
// client area: 确定 calls `ok` (which closes the dialog itself when it is
// done), 取消 rejects the dialog. Neither is a default button, so Enter
// stays with the dialog's own keys.
void addOkCancelButtons(TFrmABase *dialog, QVBoxLayout *layout, const std::function<void()> &ok);

} // namespace qz
