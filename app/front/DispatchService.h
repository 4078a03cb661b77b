#pragma once

#include "platform/Money.h"

#include <QList>
#include <QString>
#include <map>

namespace qz {

class Database;
class Transaction;

// One worker on one service item of a bill (t_Receptiondltpg).
struct DispatchRow {
    QString mainWorker;
    Money timeQty;    // 分配工时
    Money timeAmount; // 分配提成
};

// The dispatch of one bill as the editor works on it: the bill's service
// lines and, per item code, the workers given to it. Two lines with one item
// code share one set of workers.
class DispatchSheet {
public:
    struct Line {
        QString itemCode, itemName;
    };
    QString billNo;
    QString shopNo;
    QList<Line> lines;

    QList<DispatchRow> rowsOf(const QString &itemCode) const;
    // The worker rows of a line merged back (they replace the item's rows).
    void setRowsOf(const QString &itemCode, const QList<DispatchRow> &rows);
    // Every row in the order it is saved (ItemIndex 1, 2, ...): the items in
    // the order they first appear among the lines.
    struct Numbered {
        int itemIndex;
        QString itemCode, itemName;
        DispatchRow row;
    };
    QList<Numbered> numbered() const;

private:
    std::map<QString, QList<DispatchRow>> m_rows; // by item code (code rule key)
    QList<QString> m_order;                       // item keys as first given
    friend class DispatchService;
};

// Loads and saves a bill's dispatch rows in one unit of work.
class DispatchService {
public:
    explicit DispatchService(Database &db, QString shopNo);

    // The bill's head, service lines and stored rows; a bill that is not
    // stored gives an empty sheet with no lines.
    DispatchSheet load(const QString &billNo);

    // Replaces the bill's rows with the sheet's (only those whose item is
    // still a service line of the stored bill), numbered 1, 2, ... The bill
    // is locked; another shop's bill is refused ("非本店数据,不能派工!"); a
    // failure fails the unit, so the old rows stay.
    void save(Transaction &tx, const DispatchSheet &sheet);

private:
    Database &m_db;
    QString m_shopNo;
};

} // namespace qz
