#pragma once

#include "platform/ColumnLimits.h"
#include "platform/DbError.h"

#include <QString>
#include <stdexcept>

namespace qz {

// What the document services raise. `message()` is the text the window shows
// as it is ("存盘失败！", "此单已存在!" ...); the services never show it.
// A module's own checks (a stock document's warehouse ...) raise a subclass
// with kind Check.
class DocumentError : public std::runtime_error {
public:
    enum class Kind {
        EmptyBillNo,     // the document has no number (message per document; may be empty: refuse silently)
        Exists,          // "此单已存在!": the number belongs to a stored document; billNo() names it
        OtherShop,       // "非本店数据,不能修改!" / "非本店数据,不能删除!"
        Deleted,         // "此单已被删除!": the document was deleted meanwhile (by another counter)
        BadValue,        // a value that does not fit its column (not a number, not a date)
        SaveFailed,      // "存盘失败！": the unit of work failed (the caller's commit refuses)
        DeleteFailed,    // "删除失败！": the unit of work failed (the caller's commit refuses)
        Check,           // a check of the module's own; its error class tells which
        ChangedElsewhere, // the row was changed or deleted at another counter since the window read it (ShownRow)
    };

    DocumentError(Kind kind, const QString &message, const QString &detail = QString())
        : std::runtime_error((message + QLatin1Char(' ') + detail).toStdString()), m_kind(kind), m_message(message),
          m_detail(detail)
    {
    }

    Kind kind() const { return m_kind; }
    QString message() const { return m_message; }
    // The driver's text or the cause, for a log or a detail line.
    QString detail() const { return m_detail; }
    // Exists, Deleted: the number; otherwise empty.
    QString billNo() const { return m_billNo; }
    // A check of one line: position of the line (1 = first); otherwise 0.
    int line() const { return m_line; }
    // The failure came from a database server that cannot be reached (the
    // connection was lost or cannot be opened), not from the document.
    bool serverUnreachable() const { return m_serverUnreachable; }

    DocumentError &withBillNo(const QString &no)
    {
        m_billNo = no;
        return *this;
    }
    DocumentError &withLine(int line)
    {
        m_line = line;
        return *this;
    }
    DocumentError &withServerUnreachable(bool unreachable = true)
    {
        m_serverUnreachable = unreachable;
        return *this;
    }

    // The refusals a window tells apart and answers; every other failure of
    // a save or delete is reported as "存盘失败！" / "删除失败！".
    bool isRefusal() const { return m_kind == Kind::Exists || m_kind == Kind::OtherShop || m_kind == Kind::Deleted
                                   || m_kind == Kind::ChangedElsewhere; }

private:
    Kind m_kind;
    QString m_message;
    QString m_detail;
    QString m_billNo;
    int m_line = 0;
    bool m_serverUnreachable = false;
};

// A save or delete that failed on a database error: `failure` as the
// message, the driver's text as detail, and whether the server could not be
// reached (a lost connection).
inline DocumentError databaseFailure(DocumentError::Kind kind, const QString &failure, const DbError &e)
{
    return DocumentError(kind, failure, e.message()).withServerUnreachable(e.kind() == DbError::Kind::Connection);
}

// Whether a failure came from a database server that cannot be reached.
bool failedForUnreachableServer(const std::exception &e);

// What a window shows when a save failed: a document service's own
// message (a value it refused is named there), a value refused before it
// was written (the field and why, the same on both engines), otherwise
// `otherwise` ("存盘失败！"). A full disk or a set that cannot be written
// is named on a line of its own, with the set's file (the database server
// on PostgreSQL). When the database server could not be reached
// the connection message the lists show follows on a line of its own, so
// the cashier tells a lost server from a refused document.
QString saveFailureText(const std::exception &e, const QString &otherwise = QStringLiteral("存盘失败！"));

} // namespace qz
