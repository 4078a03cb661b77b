#pragma once

#include <QString>

namespace qz {

class Database;

// Sets one of PostgreSQL's session settings for as long as the guard lives
// and then gives it back its previous value. Nothing on SQLite. A session
// renewed meanwhile (a server restart) simply runs with the server's value.
class SessionSetting {
public:
    SessionSetting(Database &db, const QString &name, const QString &value);
    ~SessionSetting();
    SessionSetting(const SessionSetting &) = delete;
    SessionSetting &operator=(const SessionSetting &) = delete;

private:
    Database &m_db;
    QString m_name;
    QString m_previous;
    bool m_set = false;
};

} // namespace qz
