#include "platform/SessionSetting.h"

#include "platform/Database.h"

namespace qz {

SessionSetting::SessionSetting(Database &db, const QString &name, const QString &value) : m_db(db), m_name(name)
{
    if (db.dialect().isSQLite())
        return;
    m_previous = db.scalar(QStringLiteral("SELECT current_setting(?)"), {name}).toString();
    db.exec(QStringLiteral("SELECT set_config(?, ?, false)"), {name, value});
    m_set = true;
}

SessionSetting::~SessionSetting()
{
    if (!m_set)
        return;
    try {
        m_db.exec(QStringLiteral("SELECT set_config(?, ?, false)"), {m_name, m_previous});
    } catch (const DbError &e) {
        // The session is gone with its setting; a new one has the server's.
        qWarning("cannot restore %s: %s", qPrintable(m_name), qPrintable(e.message()));
    }
}

} // namespace qz
