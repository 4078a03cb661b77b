/*
 * Keeps one session object for the whole process, built on first use.
 */
#include "app/shell/AppSession.h"

namespace qz {

AppSession &appSession()
{
    static AppSession session;
    return session;
}

QString applicationTitle()
{
    return QStringLiteral("晨帆汽车美容快修管理系统2011标准版SQL");
}

} // namespace qz
