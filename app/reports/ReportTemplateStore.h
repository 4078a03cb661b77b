#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <stdexcept>

namespace qz {

class Database;
class Transaction;

// One template row of tRctReport without its data.
struct ReportTemplateRow {
    qint64 id = 0;
    QString reportClass;
    int orderId = 0;
    QString name;
    QString type;
    int revision = 0;
};

// A refusal of the template store, with the text to show.
class ReportTemplateError : public std::runtime_error {
public:
    enum class Kind { Missing, Conflict, BadType, BadClass };
    ReportTemplateError(Kind kind, const QString &message)
        : std::runtime_error(message.toStdString()), m_kind(kind), m_message(message)
    {
    }
    Kind kind() const { return m_kind; }
    QString message() const { return m_message; }

private:
    Kind m_kind;
    QString m_message;
};

// The report templates of the account set (tRctReport): each printing
// window has its own list, keyed by its caption (ReportClass, letter case
// aside) and numbered by OrderID. A new row takes the largest number of its
// list + 1 inside the caller's unit and tries again when another counter
// took that number first. A design is saved only over the revision it was
// loaded from, so two counters cannot silently overwrite each other.
class ReportTemplateStore {
public:
    static const QString &standardType(); // "标准式"
    static const QString &receiptType();  // "小票式"
    // The list's query: every column but ReportData, one bound value
    // (the class), in OrderID order.
    static QString listSql(const Database &db);

    explicit ReportTemplateStore(Database &db) : m_db(db) {}

    QList<ReportTemplateRow> list(const QString &reportClass);
    std::optional<ReportTemplateRow> find(qint64 id);
    // The first row of the class with this name (exact, trimmed).
    std::optional<ReportTemplateRow> findByName(const QString &reportClass, const QString &name);

    ReportTemplateRow add(Transaction &tx, const QString &reportClass, const QString &name,
                          const QString &type = standardType(), const QByteArray &data = {});
    // Renames a row and sets its type; Missing when it is gone.
    void update(Transaction &tx, qint64 id, const QString &name, const QString &type);
    // Missing when it is gone already.
    void remove(Transaction &tx, qint64 id);

    // The template of a row and the revision it has; Missing when it is gone.
    QByteArray data(qint64 id, int *revision = nullptr);
    // Stores a design made from `loadedRevision`; Conflict when the row has
    // been saved since, Missing when it is gone. Gives the new revision.
    int saveData(Transaction &tx, qint64 id, const QByteArray &data, int loadedRevision);

private:
    Database &m_db;
    void lockList(const QString &reportClass);
    int nextOrderId(const QString &reportClass);
};

} // namespace qz
