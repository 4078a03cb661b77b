/*
 * Catches exceptions that escape event handlers and turns them into a message box, and sets the
 * application's names and Chinese texts.
 */
#include "app/shell/widgets/AccountApplication.h"

#include "app/shell/AppSession.h"
#include "platform/DataSetTypes.h"
#include "platform/MessageService.h"
#include "platform/ValueStream.h"

#include <QLibraryInfo>
#include <QTranslator>

namespace qz {

void ShowErrorReport(const std::exception &error)
{
    // The two known error types carry their text as message(); for others what() is read as UTF-8.
    QString text;
    if (auto *db = dynamic_cast<const EDatabaseError *>(&error))
        text = db->message();
    else if (auto *stream = dynamic_cast<const StreamError *>(&error))
        text = stream->message();
    else
        text = QString::fromUtf8(error.what());
    showMessage(applicationTitle(), text, MsgKind::Error, MsgOk);
}

void NameApplication()
{
    QApplication::setApplicationName(QStringLiteral("Account"));
    QApplication::setApplicationDisplayName(applicationTitle());
}

bool TAccountApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const EAbort &) {
    } catch (const std::exception &e) {
        ShowErrorReport(e);
    }
    // After an exception the event counts as not handled.
    return false;
}

bool LoadQtChineseTexts()
{
    // installTranslator takes no ownership, so the application object is the parent and must
    // already exist.
    auto *translator = new QTranslator(qApp);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace qz
