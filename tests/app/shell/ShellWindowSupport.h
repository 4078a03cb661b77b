#pragma once

// The main form's surroundings for window tests: the program's data module
// over an account set on one engine, with the operator "u1" logged in and
// holding the rights a test grants it.

#include "app/shell/AppOptions.h"
#include "app/shell/AppSession.h"
#include "app/shell/DmData.h"
#include "framework/data/widgets/QzImportWizard.h"
#include "platform/AdoConnection.h"
#include "platform/MessageService.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <memory>

namespace qz::test {

class ShellServicesFixture {
public:
    explicit ShellServicesFixture(const QString &engine) : scratch(engine, true)
    {
        appSession() = AppSession();
        appSession().currentUserCode = QStringLiteral("u1");
        appOptions() = AppOptions();
        dm = std::make_unique<TdmdataUnit>(scratch.params(), std::nullopt);
    }

    Database &db() { return scratch.db(); }
    // Whether the data module's account-set connection is still open.
    bool connected() const { return dm->ADOConnection->Connected(); }

    // `f.granted << "主-工单管理"` stores that right for the operator u1.
    struct Grants {
        ShellServicesFixture *f;
        Grants &operator<<(const QString &right)
        {
            f->db().exec(QStringLiteral("INSERT INTO t_UserDB (UserCode, PassWord, Rights, ShopNo) VALUES (?, '', ?, '01')"),
                         {QStringLiteral("u1"), right});
            return *this;
        }
    };

    ScratchDatabase scratch;
    std::unique_ptr<TdmdataUnit> dm;
    Grants granted{this};
};

// Runs `act` on the next modal dialog of that type once it shows.
template <typename T> void whenShown(std::function<void(T *)> act)
{
    QTimer::singleShot(0, [act] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<T *>(w); d && d->isVisible()) {
                act(d);
                return;
            }
    });
}

// What a click on a list's 导入数据 button opened: the import wizard's
// caption and the window it belongs to, both empty when none opened.
struct OpenedImport {
    QString caption;
    QWidget *owner = nullptr;
};

// Clicks the button and cancels the wizard as soon as it shows.
inline OpenedImport clickImport(QAbstractButton *button)
{
    auto seen = std::make_shared<OpenedImport>();
    whenShown<TFrmImport>([seen](TFrmImport *d) {
        seen->caption = d->windowTitle();
        seen->owner = d->parentWidget();
        d->BtnCancel()->click();
    });
    button->click();
    QCoreApplication::processEvents(); // a refused click leaves the watcher pending
    return *seen;
}

} // namespace qz::test
