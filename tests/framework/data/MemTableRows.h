#pragma once

// A memory table filled with given rows, for tests that hand a data set to
// an exporter, a printer or a report.

#include "framework/data/QzMemTable.h"
#include "platform/Field.h"

#include <QList>
#include <QVariantList>
#include <memory>

namespace qz::test {

struct MemColumn {
    QString name;
    TFieldType type;
    int size = 0;
};

// The table with these columns and rows, on its first row.
inline std::unique_ptr<TQzMemTable> memTable(const QList<MemColumn> &columns, const QList<QVariantList> &rows)
{
    auto t = std::make_unique<TQzMemTable>();
    for (const MemColumn &c : columns)
        t->FieldDefs().Add(c.name, c.type, c.size);
    t->CreateTable();
    t->Open();
    for (const QVariantList &r : rows)
        t->AppendRecord(r);
    t->First();
    return t;
}

} // namespace qz::test
