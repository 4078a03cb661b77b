#include "app/shell/DmData.h"

#include "app/shell/AppSession.h"
#include "platform/MessageService.h"

#include <QSysInfo>

namespace qz {

void ShowInfo(const QString &text)
{
    showMessage(QStringLiteral("信息"), text, MsgKind::Information, MsgOk);
}

void ShowPlainMessage(const QString &text)
{
    showMessage(applicationTitle(), text, MsgKind::Custom, MsgOk);
}

QString GetComputerNameText()
{
    const QString name = QSysInfo::machineHostName();
    return name.isEmpty() ? QStringLiteral("Unkown") : name;
}

} // namespace qz
