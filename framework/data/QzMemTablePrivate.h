#pragma once

// Parts of the memory table shared by its source files (not an interface).

#include "framework/data/QzMemTable.h"

#include <vector>

namespace qz {

// The records shared by a table and the tables attached to it. Slots of
// deleted records are reused, the most recently freed first.
struct TQZRecordStore {
    std::vector<TQZRecord *> records;
    std::vector<int> freeIds;
    qint64 counter = 0;
    int live = 0;

    ~TQZRecordStore() { clear(); }
    // Serials of new records, counted across every store of the process.
    static quint64 nextSerial() { return ++s_serial; }
    static quint64 lastSerial() { return s_serial; }
    inline static quint64 s_serial = 0;
    void clear()
    {
        for (TQZRecord *r : records)
            delete r;
        records.clear();
        freeIds.clear();
        counter = 0;
        live = 0;
    }
};

// Follows the master data source of a detail table.
class TQzMasterLink : public TDataLink {
public:
    explicit TQzMasterLink(TQZCustomMemTable *t) : table(t) {}
    TQZCustomMemTable *table;

protected:
    void ActiveChanged() override { table->masterChanged(); }
    void DataSetChanged() override { table->masterChanged(); }
    void DataSetScrolled(int) override { table->masterChanged(); }
    void RecordChanged(TField *field) override
    {
        if (!field || table->GetFieldList(table->m_masterFields).contains(field) || masterField(field))
            table->masterChanged();
    }

private:
    bool masterField(TField *field) const
    {
        for (const QString &n : table->m_masterFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (n.trimmed().compare(field->FieldName(), Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }
};

} // namespace qz
