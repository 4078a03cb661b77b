#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace qz {

class Database;

// Runs `statement`, a "COPY <table> (<columns>) FROM STDIN" its caller
// wrote, on the PostgreSQL connection of `db` and hands the server the text
// `next` gives (COPY's text form, in pieces of any size: a piece may end
// inside a row) until it returns false. Throws DbError with the server's
// words when it refuses the statement or a row; what `next` throws ends the
// copy as failed and goes on to the caller. Either way the server has
// aborted the unit of work it ran in: the caller rolls it back.
void pgCopyIn(Database &db, const QString &statement, const std::function<bool(QByteArray &row)> &next);

} // namespace qz
