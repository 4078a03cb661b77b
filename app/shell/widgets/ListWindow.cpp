/*
 * Reads the list and then the kept grid layouts at the first show, saves the layouts at each later
 * hide, and runs the commands bound to keys.
 */
#include "app/shell/widgets/ListWindow.h"

#include "app/shell/widgets/MasterWindowSupport.h"

#include <QKeyEvent>

namespace qz {

void TListWindow::FormShow()
{
    if (!m_loaded) {
        m_loaded = true;
        readOnFirstShow();
        loadGridLayouts(this, windowTitle());
    }
    TFrmABusinessBase::FormShow();
}

void TListWindow::hideEvent(QHideEvent *event)
{
    // Before the first show no layouts were loaded, so saving then could overwrite the kept ones.
    if (m_loaded)
        saveGridLayouts(this, windowTitle());
    TFrmABusinessBase::hideEvent(event);
}

bool TListWindow::FormKeyDown(QKeyEvent *event)
{
    const auto command = m_keys.constFind(event->key());
    if (command == m_keys.constEnd())
        return TFrmABusinessBase::FormKeyDown(event);
    // A copy: the command may rebind the keys.
    const std::function<void()> run = *command;
    run();
    return true;
}

} // namespace qz
