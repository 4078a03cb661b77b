#pragma once

#include "platform/ColumnLimits.h"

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

    // The refusals a window tells apart and answers; every other failure of
    // a save or delete is reported as "存盘失败！" / "删除失败！".
    bool isRefusal() const { return m_kind == Kind::Exists || m_kind == Kind::OtherShop || m_kind == Kind::Deleted; }

private:
    Kind m_kind;
    QString m_message;
    QString m_detail;
    QString m_billNo;
    int m_line = 0;
};

// What a window shows when a save failed: a document service's own
// message (a value it refused is named there), a value refused before it
// was written (the field and why, the same on both engines), otherwise
// `otherwise` ("存盘失败！").
inline QString saveFailureText(const std::exception &e, const QString &otherwise = QStringLiteral("存盘失败！"))
{
    if (const auto *document = dynamic_cast<const DocumentError *>(&e); document && !document->message().isEmpty())
        return document->message();
    if (const auto *refused = dynamic_cast<const ValueRefused *>(&e))
        return refused->message();
    return otherwise;
}

} // namespace qz
