#pragma once

// The rows a query read, kept cell after cell in large blocks (a result of
// many rows is read without copying what was read before, in blocks the
// thread keeps: KeptBlocks.h), with an identifier per row that stays with
// the row when others come or go.
// Rows may also be taken whole from a source (a result kept as it
// came): each of their cells is made the first time it is looked at, as a
// list of hundreds of rows shows a screenful and sums a few columns.

#include "platform/KeptBlocks.h"

#include <QVariant>
#include <QtGlobal>
#include <QVector>
#include <algorithm>
#include <bit>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace qz {

// Where the cells of rows taken whole come from.
class RowSource {
public:
    virtual ~RowSource() = default;
    virtual QVariant cell(int row, int column) const = 0;
};

class AdoRowStore {
public:
    // Empties the store for rows of `width` cells; identifiers start at
    // `firstId` (a store read again gives its rows new ones).
    void reset(int width, qint64 firstId = 0)
    {
        m_width = width;
        release();
        m_firstId = m_nextId = firstId;
    }
    qint64 nextId() const { return m_nextId; }
    void release()
    {
        // An empty cell (a NULL read) holds nothing to give back: most
        // cells of a wide table's rows are, and a call each costs as much
        // as reading them.
        if (m_source) {
            // Only the cells made from the source hold anything.
            for (size_t w = 0; w < m_made.size(); ++w)
                for (quint64 bits = m_made[w]; bits; bits &= bits - 1)
                    if (QVariant &c = cellAt(w * 64 + size_t(std::countr_zero(bits))); c.isValid())
                        c.~QVariant();
            m_source.reset();
            m_made = std::vector<quint64>();
        } else {
            for (size_t i = 0; i < m_size; ++i)
                if (QVariant &c = cellAt(i); c.isValid())
                    c.~QVariant();
        }
        for (Block *b : m_blocks)
            giveBlock(b);
        m_blocks.clear();
        m_blocks.shrink_to_fit();
        m_size = 0;
        m_ids = std::vector<qint64>();
        m_listed = false;
        m_count = 0;
        m_firstId = m_nextId;
    }
    AdoRowStore() = default;
    AdoRowStore(const AdoRowStore &) = delete;
    AdoRowStore &operator=(const AdoRowStore &) = delete;
    AdoRowStore(AdoRowStore &&o) noexcept { *this = std::move(o); }
    AdoRowStore &operator=(AdoRowStore &&o) noexcept
    {
        if (this != &o) {
            release();
            m_width = o.m_width;
            m_blocks = std::exchange(o.m_blocks, {});
            m_size = std::exchange(o.m_size, 0);
            m_ids = std::move(o.m_ids);
            m_listed = std::exchange(o.m_listed, false);
            m_count = std::exchange(o.m_count, 0);
            m_firstId = o.m_firstId;
            m_nextId = o.m_nextId;
            m_source = std::move(o.m_source);
            m_made = std::move(o.m_made);
        }
        return *this;
    }
    ~AdoRowStore() { release(); }
    int width() const { return m_width; }
    int count() const { return m_count; }
    const QVariant &at(int row, int column) const { return made(row, column); }
    QVariant &cell(int row, int column) { return made(row, column); }
    qint64 id(int row) const { return m_listed ? m_ids[size_t(row)] : m_firstId + row; }
    QVector<QVariant> row(int r) const
    {
        QVector<QVariant> out(m_width);
        for (int c = 0; c < m_width; ++c)
            out[c] = at(r, c);
        return out;
    }

    // Appends one cell of a row being read (width cells make a row; finish
    // it with endRow).
    void appendCell(QVariant &&v)
    {
        if ((m_size & BlockMask) == 0 && size_t(m_size >> BlockBits) == m_blocks.size())
            m_blocks.push_back(takeBlock());
        new (&cellAt(m_size)) QVariant(std::move(v));
        ++m_size;
    }
    // Takes `rows` rows whose cells the source makes when first looked at
    // (the store being empty, as reset leaves it).
    void adopt(std::unique_ptr<const RowSource> source, int rows)
    {
        const size_t cells = size_t(rows) * size_t(m_width);
        while (m_blocks.size() * BlockSize < cells)
            m_blocks.push_back(takeBlock());
        m_size = cells;
        m_made.assign((cells + 63) / 64, 0);
        m_source = std::move(source);
        for (int r = 0; r < rows; ++r)
            endRow();
    }
    void endRow()
    {
        if (m_listed)
            m_ids.push_back(m_nextId);
        ++m_nextId;
        ++m_count;
    }
    // Stores a whole row at `at` (0..count) under a new identifier.
    void insert(int at, const QVector<QVariant> &values)
    {
        makeAll();
        listIds();
        for (int c = 0; c < m_width; ++c)
            appendCell(QVariant());
        // Move the rows after `at` one row on, from the end.
        const size_t from = index(at, 0);
        for (size_t i = m_size; i-- > from + size_t(m_width);)
            cellAt(i) = std::move(cellAt(i - size_t(m_width)));
        for (int c = 0; c < m_width; ++c)
            cellAt(from + size_t(c)) = values.value(c);
        m_ids.insert(m_ids.begin() + at, m_nextId++);
        ++m_count;
    }
    // Row `r` takes the first `given` values (the rest of its cells become
    // null); a cell whose `kept` is set already holds its value.
    void replace(int r, const QVector<QVariant> &values, int given, const std::vector<char> &kept = {})
    {
        given = std::min(given, int(values.size()));
        for (int c = 0; c < m_width; ++c) {
            if (c < given && size_t(c) < kept.size() && kept[size_t(c)])
                continue;
            cell(r, c) = c < given ? values.at(c) : QVariant();
        }
    }
    void erase(int r)
    {
        makeAll();
        listIds();
        for (size_t i = index(r, 0); i + size_t(m_width) < m_size; ++i)
            cellAt(i) = std::move(cellAt(i + size_t(m_width)));
        for (int c = 0; c < m_width; ++c)
            cellAt(--m_size).~QVariant();
        m_ids.erase(m_ids.begin() + r);
        --m_count;
    }
    // Puts the rows into the order of `order` (old row numbers).
    void reorder(const std::vector<int> &order)
    {
        makeAll();
        AdoRowStore sorted;
        sorted.m_width = m_width;
        sorted.m_nextId = m_nextId;
        sorted.m_listed = true;
        sorted.m_count = m_count;
        sorted.m_ids.reserve(size_t(m_count));
        for (int r : order) {
            for (int c = 0; c < m_width; ++c)
                sorted.appendCell(std::move(cell(r, c)));
            sorted.m_ids.push_back(id(r));
        }
        *this = std::move(sorted);
    }

private:
    static constexpr int BlockBits = 10; // 1,024 cells make a kept block
    static constexpr size_t BlockSize = size_t(1) << BlockBits;
    static constexpr size_t BlockMask = BlockSize - 1;

    size_t index(int row, int column) const { return size_t(row) * size_t(m_width) + size_t(column); }
    // Raw room for cells: a cell is made when it is appended.
    struct Block {
        alignas(QVariant) unsigned char bytes[BlockSize * sizeof(QVariant)];
    };
    static_assert(sizeof(Block) == KeptBlockBytes);
    QVariant &cellAt(size_t i) const
    {
        return reinterpret_cast<QVariant *>(m_blocks[i >> BlockBits]->bytes)[i & BlockMask];
    }
    // The cell, made from the source first if it is yet to be.
    QVariant &made(int row, int column) const
    {
        const size_t i = index(row, column);
        if (m_source) {
            quint64 &word = m_made[i >> 6];
            const quint64 bit = quint64(1) << (i & 63);
            if (!(word & bit)) {
                new (&cellAt(i)) QVariant(m_source->cell(row, column));
                word |= bit;
            }
        }
        return cellAt(i);
    }
    // Makes every cell still to be made and lets the source go: rows are
    // about to move.
    void makeAll()
    {
        if (!m_source)
            return;
        for (int r = 0; r < m_count; ++r)
            for (int c = 0; c < m_width; ++c)
                made(r, c);
        m_source.reset();
        m_made = std::vector<quint64>();
    }
    // Rows read one after the other have identifiers one after the other,
    // worked out from the first; the list is made when rows come or go.
    void listIds()
    {
        if (m_listed)
            return;
        m_ids.resize(size_t(m_count));
        for (int r = 0; r < m_count; ++r)
            m_ids[size_t(r)] = m_firstId + r;
        m_listed = true;
    }
    static Block *takeBlock() { return static_cast<Block *>(takeKeptBlock()); }
    static void giveBlock(Block *block) { giveKeptBlock(block); }

    int m_width = 0;
    std::vector<Block *> m_blocks;
    size_t m_size = 0;
    std::vector<qint64> m_ids; // when listed
    bool m_listed = false;
    int m_count = 0;
    qint64 m_firstId = 0;
    qint64 m_nextId = 0;
    std::unique_ptr<const RowSource> m_source; // while cells are yet to be made
    mutable std::vector<quint64> m_made; // with a source: a bit per cell made
};

} // namespace qz
