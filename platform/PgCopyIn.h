#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace qz {

class Database;

// Runs `statement`, a "COPY <table> (<columns>) FROM STDIN" its caller
// wrote, on the PostgreSQL connection of `db` and hands the server the rows
// `next` gives (each a line of COPY's text form, its end of line included)
// until it returns false. Throws DbError with the server's words when it
// refuses the statement or a row (the server has then aborted the unit of
// work it ran in: the caller rolls it back).
void pgCopyIn(Database &db, const QString &statement, const std::function<bool(QByteArray &row)> &next);

} // namespace qz
