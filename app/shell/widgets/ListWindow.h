#pragma once

#include "app/shell/widgets/ABusinessBase.h"

#include <QHash>

#include <functional>

namespace qz {

// What the list windows do alike (date lists, keyed lists, master lists):
// the list is read at the first show, when the grids' layouts kept under
// the title are loaded; they are kept again when the window hides. The keys
// a window names (F2, F3, F5 ...) run its commands; any other key goes on.
class TListWindow : public TFrmABusinessBase {
    Q_OBJECT
protected:
    explicit TListWindow(QWidget *parent) : TFrmABusinessBase(parent) {}

    // `key` runs `command` from now on.
    void onKey(int key, std::function<void()> command) { m_keys.insert(key, std::move(command)); }
    // The first list, read once at the first show.
    virtual void readOnFirstShow() = 0;
    bool wasShown() const { return m_loaded; }

    void FormShow() override;
    bool FormKeyDown(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QHash<int, std::function<void()>> m_keys;
    bool m_loaded = false;
};

} // namespace qz
