/*
 * Backs a TDataSet with plain row numbers. The cursor m_cursor is -1 before the first row, 0 to
 * size() - 1 on a row, and size() past the last, and the Internal overrides move it within that
 * range. Sequential reading goes through GetRecord, which moves the cursor, while GetRowRecord
 * fetches a row by number and leaves the cursor alone. Both fill buffers through load, which takes
 * values from the generator if one is set and from the list otherwise.
 */
#pragma once

// A data set for grid tests and benchmarks: rows kept in a list (editable),
// or, for large sizes, made up on demand from the row number so a million
// rows cost no memory. It answers only what a grid asks of a data set.

#include "platform/DataSet.h"
#include "platform/Field.h"

#include <functional>

namespace qz::test {

class GridRows : public TDataSet {
public:
    using Generator = std::function<QVariant(int row, int column)>;

    explicit GridRows(QObject *owner = nullptr) : TDataSet(owner) {}

    // Rows made up by `generate` (read-only).
    void generate(int count, Generator generate)
    {
        // The row list is ignored once a generator is set, and CanModify then answers false
        // whatever readOnly says.
        m_generated = count;
        m_generate = std::move(generate);
    }
    QList<QVariantList> rows;
    bool readOnly = false;
    int rowReads = 0; // random-access reads, to see what painting costs

    bool CanModify() const override { return !readOnly && !m_generate; }

protected:
    int size() const { return m_generate ? m_generated : int(rows.size()); }
    void InternalOpen() override { m_cursor = -1; }
    void InternalClose() override {}
    void InternalFirst() override { m_cursor = -1; }
    void InternalLast() override { m_cursor = size(); }
    TGetResult GetRecord(TRecordBuffer &buffer, TGetMode mode, bool) override
    {
        // Other modes read the row under the cursor without moving it. The clamps stop repeated
        // steps at -1 or size(), so one step back from the end lands on the last row.
        if (mode == TGetMode::gmNext)
            m_cursor = std::min(m_cursor + 1, size());
        else if (mode == TGetMode::gmPrior)
            m_cursor = std::max(m_cursor - 1, -1);
        if (m_cursor < 0)
            return TGetResult::grBOF;
        if (m_cursor >= size())
            return TGetResult::grEOF;
        load(m_cursor, buffer);
        return TGetResult::grOK;
    }
    void InternalSetToRecord(const TRecordBuffer &buffer) override { m_cursor = buffer.recNo - 1; }
    void InternalPost() override
    {
        QVariantList values;
        for (int i = 0; i < DataSlotCount(); ++i)
            values.append(ActiveBuffer().values.value(i));
        // An edit overwrites the row in place, while an insert goes in before the cursor row. The
        // clamp turns the -1 of an empty list into 0.
        if (State() == TDataSetState::dsEdit) {
            rows[m_cursor] = values;
            return;
        }
        m_cursor = Appending() ? int(rows.size()) : std::clamp(m_cursor, 0, int(rows.size()));
        rows.insert(m_cursor, values);
    }
    // The cursor keeps its number, so it now points at the row that followed, or at size() if the
    // last one went.
    void InternalDelete() override { rows.removeAt(m_cursor); }
    int GetRecordCount() const override { return size(); }
    TBookmark BookmarkOf(const TRecordBuffer &buffer) const override
    {
        // A bookmark is the one-based record number padded to ten digits: row 2 gives 0000000003,
        // and going back subtracts one. It marks a position, so after an earlier row is deleted it
        // names a different record.
        return QByteArray::number(buffer.recNo).rightJustified(10, '0');
    }
    void InternalGotoBookmark(const TBookmark &bookmark) override { m_cursor = bookmark.toInt() - 1; }
    bool GetRowRecord(int row, TRecordBuffer &buffer) const override
    {
        if (row < 0 || row >= size())
            return false;
        // The cast is needed because the count changes inside a const read.
        ++const_cast<GridRows *>(this)->rowReads;
        load(row, buffer);
        return true;
    }
    int CurrentRow() const override { return m_cursor; }
    void SetCurrentRow(int row) override { m_cursor = row; }

private:
    void load(int row, TRecordBuffer &buffer) const
    {
        buffer.values.resize(BufferSlotCount());
        for (int i = 0; i < DataSlotCount(); ++i)
            buffer.values[i] = m_generate ? m_generate(row, i) : rows[row].value(i);
        buffer.recNo = row + 1;
        buffer.id = row;
    }

    int m_cursor = -1;
    int m_generated = 0;
    Generator m_generate;
};

} // namespace qz::test
