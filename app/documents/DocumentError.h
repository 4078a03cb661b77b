#pragma once

#include <QString>
#include <stdexcept>

namespace qz {

// What the stock services raise. `message()` is the text the window shows
// as it is ("存盘失败！", "此单已存在!" ...); the services never show it.
class StockError : public std::runtime_error {
public:
    enum class Kind {
        EmptyBillNo,     // the document has no number (message per document; may be empty: refuse silently)
        EmptyWarehouse,  // "仓库编码不能为空!!" (a transfer: its source)
        EmptyTarget,     // "调入仓编码不能为空!!"
        EmptyItemCode,   // "材料编码不能为空!" / "配件编码不能为空!"; line() tells which line
        Exists,          // "此单已存在!": the number belongs to a stored document; billNo() names it
        OtherShop,       // "非本店数据,不能修改!" / "非本店数据,不能删除!"
        BadValue,        // a value that does not fit its column (not a number, not a date)
        SaveFailed,      // "存盘失败！": the transaction was rolled back
        DeleteFailed,    // "删除失败！": the transaction was rolled back
    };

    StockError(Kind kind, const QString &message, const QString &detail = QString())
        : std::runtime_error((message + QLatin1Char(' ') + detail).toStdString()), m_kind(kind), m_message(message),
          m_detail(detail)
    {
    }

    Kind kind() const { return m_kind; }
    QString message() const { return m_message; }
    // The driver's text or the cause, for a log or a detail line.
    QString detail() const { return m_detail; }
    // Exists: the stored number; EmptyItemCode: empty.
    QString billNo() const { return m_billNo; }
    // EmptyItemCode: position of the line (1 = first); otherwise 0.
    int line() const { return m_line; }

    StockError &withBillNo(const QString &no)
    {
        m_billNo = no;
        return *this;
    }
    StockError &withLine(int line)
    {
        m_line = line;
        return *this;
    }

private:
    Kind m_kind;
    QString m_message;
    QString m_detail;
    QString m_billNo;
    int m_line = 0;
};

} // namespace qz
