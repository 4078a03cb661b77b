#include "platform/AdoQuery.h"

#include "platform/DataSource.h"
#include "platform/IdentifierSpelling.h"
#include "platform/Money.h"
#include "platform/PgRows.h"
#include "platform/SqliteRows.h"

#include <QSqlQuery>
#include <QtEndian>
#include <algorithm>
#include <utility>

namespace qz {

// Follows the master rows of a query whose parameters come from them.
class TADOQuery::MasterLink : public TDataLink {
public:
    explicit MasterLink(TADOQuery *q) : query(q) {}
    TADOQuery *query;

protected:
    void ActiveChanged() override { query->masterChanged(); }
    void DataSetChanged() override { query->masterChanged(); }
    void DataSetScrolled(int) override { query->masterChanged(); }
    void RecordChanged(TField *field) override
    {
        if (!field || query->m_params.FindParam(field->FieldName()))
            query->masterChanged();
    }
};

namespace {

TBookmark makeBookmark(qint64 id, int recNo)
{
    TBookmark b(12, Qt::Uninitialized);
    qToLittleEndian<qint64>(id, b.data());
    qToLittleEndian<qint32>(recNo, b.data() + 8);
    return b;
}

bool readBookmark(const TBookmark &b, qint64 *id, int *recNo)
{
    if (b.size() != 12)
        return false;
    *id = qFromLittleEndian<qint64>(b.constData());
    *recNo = qFromLittleEndian<qint32>(b.constData() + 8);
    return true;
}

// Order of two values of one column for Sort: nulls first, then by value.
int compareValues(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    if (a.metaType() == QMetaType::fromType<Money>() && b.metaType() == QMetaType::fromType<Money>()) {
        const Money x = a.value<Money>(), y = b.value<Money>();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    if (a.metaType().id() == QMetaType::QString)
        return a.toString().compare(b.toString(), Qt::CaseInsensitive);
    const QPartialOrdering o = QVariant::compare(a, b);
    if (o == QPartialOrdering::Less)
        return -1;
    if (o == QPartialOrdering::Greater)
        return 1;
    return 0;
}

} // namespace

TADOQuery::TADOQuery(QObject *owner) : TDataSet(owner), m_masterLink(std::make_unique<MasterLink>(this))
{
    m_sql.OnChange = [this] { sqlChanged(); };
}

TADOQuery::~TADOQuery()
{
    try {
        Close();
    } catch (...) {
        // Nothing to report to while being freed.
    }
    m_masterLink->setDataSource(nullptr);
    if (m_connection)
        m_connection->detach(this);
}

// ------------------------------------------------------------- properties

void TADOQuery::setConnection(TADOConnection *connection)
{
    if (connection == m_connection)
        return;
    Close();
    if (m_connection)
        m_connection->detach(this);
    m_connection = connection;
    if (m_connection)
        m_connection->attach(this);
}

QObject *TADOQuery::connectionObject() const
{
    return m_connection;
}

void TADOQuery::setConnectionObject(QObject *o)
{
    setConnection(qobject_cast<TADOConnection *>(o));
}

TDataSource *TADOQuery::DataSource() const
{
    return m_masterLink->DataSource();
}

void TADOQuery::setDataSource(TDataSource *source)
{
    if (source && IsLinkedTo(source))
        DatabaseError(QStringLiteral("Circular datalinks are not allowed"));
    m_masterLink->setDataSource(source);
}

QObject *TADOQuery::dataSourceObject() const
{
    return DataSource();
}

void TADOQuery::setDataSourceObject(QObject *o)
{
    setDataSource(qobject_cast<TDataSource *>(o));
}

void TADOQuery::sqlChanged()
{
    // A new text is a new query: the open result no longer belongs to it.
    if (Active())
        Close();
    m_parsed = parseSqlParameters(m_sql.Text());
    m_params.rebuild(m_parsed.names, m_parsed.positions);
}

void TADOQuery::takeMasterValues()
{
    TDataSource *src = DataSource();
    TDataSet *master = src ? src->DataSet() : nullptr;
    if (!master || !master->Active())
        return;
    for (int i = 0; i < m_params.Count(); ++i) {
        TParameter &p = m_params.Items(i);
        if (TField *f = p.Name().isEmpty() ? nullptr : master->FindField(p.Name()))
            p.setValue(f->AsVariant());
    }
}

void TADOQuery::masterChanged()
{
    if (!Active() || State() == TDataSetState::dsOpening)
        return;
    Close();
    Open();
}

QVariantList TADOQuery::boundValues()
{
    takeMasterValues();
    return m_params.boundValues();
}

// ------------------------------------------------------------ open, close

namespace {

// The length a value's text adds to a column sized from its data. Only
// texts and bytes can pass the least width: numbers, dates and times
// print in fewer than 255 characters, so they are not turned into text.
int textLength(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::QString:
        return int(static_cast<const QString *>(v.constData())->size());
    case QMetaType::QByteArray:
        return int(v.toString().size());
    default:
        return 0;
    }
}

// A PostgreSQL result kept as the server sent it, a cell made when first
// looked at: a day's list of hundreds of wide rows shows a screenful and
// its totals read a few columns. Amounts are made the exact amounts they
// are read as every time (the form a posted amount is kept in); a text of
// another form stays text, as the driver's.
class PgResultCells final : public RowSource {
public:
    PgResultCells(PgRows rows, const QList<ResultColumn> &columns) : m_rows(std::move(rows))
    {
        m_amount.reserve(size_t(columns.size()));
        for (const ResultColumn &c : columns)
            m_amount.push_back(c.type == TFieldType::ftCurrency);
    }
    QVariant cell(int row, int column) const override
    {
        if (m_rows.isNull(row, column))
            return QVariant();
        if (m_amount[size_t(column)])
            if (const std::optional<Money> m = Money::fromDecimalText(m_rows.text(row, column)))
                return QVariant::fromValue(*m);
        return m_rows.presentValue(row, column);
    }

private:
    PgRows m_rows;
    std::vector<char> m_amount; // per column
};

// A SQLite read's rows: the first as the driver fetched it, the rest as
// SQLite handed them (see SqliteKeptRows).
class SqliteResultCells final : public RowSource {
public:
    SqliteResultCells(QVector<QVariant> first, SqliteKeptRows rest) : m_first(std::move(first)), m_rest(std::move(rest)) {}
    QVariant cell(int row, int column) const override
    {
        return row == 0 ? m_first.at(column) : m_rest.value(row - 1, column);
    }

private:
    QVector<QVariant> m_first;
    SqliteKeptRows m_rest;
};

} // namespace

void TADOQuery::readResult(QList<ResultColumn> &columns, AdoRowStore &rows)
{
    if (!m_connection)
        DatabaseError(QStringLiteral("Missing Connection or ConnectionString"));
    if (!m_connection->Connected())
        m_connection->Open();
    Database &db = m_connection->database();
    if (m_parsed.driverText.trimmed().isEmpty())
        DatabaseError(QStringLiteral("CommandText does not return a result set"));
    const QVariantList values = boundValues();
    // What the rows are read into, column by column: texts of undeclared
    // length are measured, columns without a declared type take the type
    // of their values.
    QVector<int> untyped, measured;
    QVector<ValueTypeVote> votes;
    QVector<int> longest;
    const auto describe = [&](QList<ResultColumn> described) {
        columns = std::move(described);
        const int n = int(columns.size());
        for (int i = 0; i < n; ++i) {
            if (columns[i].type == TFieldType::ftUnknown)
                untyped << i;
            else if (columns[i].sizeFromData)
                measured << i;
        }
        votes.resize(n);
        longest.fill(0, n);
        rows.reset(n, m_rows.nextId());
    };
    const auto rowRead = [&](int r) {
        for (int i : std::as_const(untyped)) {
            const QVariant &v = rows.at(r, i);
            votes[i].add(v);
            if (!v.isNull())
                longest[i] = std::max(longest[i], textLength(v));
        }
        for (int i : std::as_const(measured))
            if (!rows.at(r, i).isNull())
                longest[i] = std::max(longest[i], textLength(rows.at(r, i)));
    };
    // PostgreSQL's rows come straight from its client library where the
    // session is free for it: the whole result in one exchange.
    if (std::optional<PgRows> read = readRows(db, m_parsed.driverText, values)) {
        if (!read->returnsRows())
            DatabaseError(QStringLiteral("CommandText does not return a result set"));
        describe(describePostgresResult(read->result()));
        const int count = read->rowCount();
        rows.adopt(std::make_unique<PgResultCells>(std::move(*read), columns), count);
        for (int r = 0; r < count; ++r)
            rowRead(r);
    } else {
        SqlQuery q(db);
        if (db.engine() == Engine::PostgreSQL)
            q.raw().setNumericalPrecisionPolicy(QSql::HighPrecision); // numerics as exact text
        q.prepare(m_parsed.driverText);
        q.exec(values);
        if (!q.raw().isSelect())
            DatabaseError(QStringLiteral("CommandText does not return a result set"));
        describe(describeResultColumns(db, q.raw()));
        const int n = int(columns.size());
        // The driver fetched the first row as it ran the statement; SQLite's
        // rows after it are stepped straight through its own interface and
        // kept as SQLite hands them, each cell made when first looked at.
        SqliteRows rest(q.raw());
        bool more = q.next();
        if (more && rest.isValid()) {
            QVector<QVariant> first(n);
            for (int i = 0; i < n; ++i)
                first[i] = q.value(i);
            SqliteKeptRows kept(n);
            while (rest.next())
                kept.keep(rest);
            const int count = 1 + kept.rowCount();
            rows.adopt(std::make_unique<SqliteResultCells>(std::move(first), std::move(kept)), count);
            for (int r = 0; r < count; ++r)
                rowRead(r);
        }
        for (; more && !rest.isValid(); more = q.next()) {
            for (int i = 0; i < n; ++i)
                rows.appendCell(q.value(i));
            rows.endRow();
            rowRead(rows.count() - 1);
        }
    }
    for (int i : std::as_const(untyped)) {
        columns[i].type = votes[i].type();
        columns[i].sizeFromData = isStringType(columns[i].type);
    }
    for (int i = 0; i < int(columns.size()); ++i)
        if (columns[i].sizeFromData)
            columns[i].size = std::max(255, longest[i]);
    resolveOrigins(db, columns);
}

QStringList TADOQuery::fieldNames(const QList<ResultColumn> &columns)
{
    // A list opened again over the same statement names its fields as
    // before: finding each name's spelling in the text costs more than
    // reading a day's rows.
    // (The engine is part of the key: PostgreSQL's folded names are spelled
    // from the text or the schema, SQLite's are taken as they come.)
    const bool folded = m_connection->dialect().isPostgres();
    const QString key = (folded ? QStringLiteral("folded:") : QStringLiteral("as read:")) + m_sql.Text();
    QStringList read;
    read.reserve(columns.size());
    for (const ResultColumn &c : columns)
        read << c.name;
    if (read == m_namedColumns && key == m_namedFor)
        return m_fieldNames;
    QStringList names;
    const auto taken = [&](const QString &name) {
        return std::any_of(names.cbegin(), names.cend(), [&](const QString &n) { return sameFieldName(n, name); });
    };
    for (const QString &column : std::as_const(read)) {
        QString name = folded ? spelledIdentifier(column, m_sql.Text()) : column;
        // A name the result repeats (two tables' Id) gets a number, as the
        // platform's query numbers it.
        const QString base = name;
        for (int k = 1; taken(name); ++k)
            name = base + QLatin1Char('_') + QString::number(k);
        names << name;
    }
    m_namedFor = key;
    m_namedColumns = std::move(read);
    m_fieldNames = names;
    return names;
}

void TADOQuery::InternalOpen()
{
    QList<ResultColumn> columns;
    AdoRowStore rows;
    readResult(columns, rows);
    const QStringList names = fieldNames(columns);
    FieldDefs().Clear();
    for (int i = 0; i < int(columns.size()); ++i) {
        const ResultColumn &c = columns[i];
        FieldDefs().Add(names[i], c.type, isStringType(c.type) ? c.size : 0, false);
    }
    m_columns = std::move(columns);
    m_rows = std::move(rows);
    m_target = UpdateTarget();
    m_statements.clear();
    m_lastShape.clear();
    m_lastStatement = nullptr;
    m_slotTypes.clear();
    m_slotForms.clear();
    m_pos = -1;
    invalidateView();
    if (!m_sort.isEmpty())
        applySort();
}

void TADOQuery::InternalClose()
{
    m_rows.release();
    m_columns.clear();
    m_target = UpdateTarget();
    m_statements.clear();
    m_lastShape.clear();
    m_lastStatement = nullptr;
    m_slotTypes.clear();
    m_slotForms.clear();
    m_view.clear();
    m_viewValid = false;
    m_pos = -1;
}

int TADOQuery::ExecSQL()
{
    if (!m_connection)
        DatabaseError(QStringLiteral("Missing Connection or ConnectionString"));
    if (!m_connection->Connected())
        m_connection->Open();
    SqlQuery q(m_connection->database());
    q.prepare(m_parsed.driverText);
    q.exec(boundValues());
    m_rowsAffected = q.numRowsAffected();
    return m_rowsAffected;
}

void TADOQuery::Requery()
{
    const int recNo = Active() ? RecNo() : -1;
    Close();
    Open();
    if (recNo > 1)
        setRecNo(std::min(recNo, RecordCount()));
}

void TADOQuery::holdRows()
{
    // A row being edited goes, as closing would drop it; the statements
    // and the table's column limits belong to the connection closing.
    if (isEditState(State()))
        Cancel();
    m_heldRow.clear();
    if (HasActiveRecord())
        m_heldRow = ActiveBuffer().values.mid(0, DataSlotCount());
    m_target = UpdateTarget();
    m_statements.clear();
    m_lastShape.clear();
    m_lastStatement = nullptr;
}

void TADOQuery::readRowsAgain()
{
    const QVector<QVariant> held = std::exchange(m_heldRow, {});
    Refresh(); // the same statement and values; by position first
    if (held.isEmpty())
        return;
    // Back on the very row where it is still there: found by its table's key.
    const UpdateTarget &t = updateTarget();
    if (t.keySlots.isEmpty())
        return;
    QStringList names;
    QVariantList values;
    for (int slot : t.keySlots) {
        const TField *f = dataField(slot);
        if (!f || slot >= held.size())
            return;
        names << f->FieldName();
        values << held.at(slot);
    }
    Locate(names.join(QLatin1Char(';')), values.size() == 1 ? values.first() : QVariant(values));
}

void TADOQuery::InternalRefresh()
{
    invalidateView();
    if (m_filterChanging)
        return;
    // Refresh reads the rows again from the database; the fields stay.
    QList<ResultColumn> columns;
    AdoRowStore rows;
    readResult(columns, rows);
    if (columns.size() != m_columns.size())
        DatabaseError(QStringLiteral("The query's columns changed; it must be opened again"));
    m_rows = std::move(rows);
    if (!m_sort.isEmpty())
        applySort();
}

void TADOQuery::setFiltered(bool on)
{
    // Switching the filter shows other rows of what was read; nothing is
    // read again.
    m_filterChanging = true;
    try {
        TDataSet::setFiltered(on);
    } catch (...) {
        m_filterChanging = false;
        throw;
    }
    m_filterChanging = false;
}

// ------------------------------------------------------------------ sorting

void TADOQuery::setSort(const QString &sort)
{
    m_sort = sort.trimmed();
    if (!Active() || m_sort.isEmpty())
        return;
    CheckBrowseMode();
    const TRecordBuffer current = ActiveBuffer();
    const bool had = HasActiveRecord();
    applySort();
    invalidateView();
    if (had)
        InternalSetToRecord(current);
    Resync();
}

void TADOQuery::applySort()
{
    struct Key {
        int slot;
        bool descending;
    };
    QList<Key> keys;
    for (const QString &part : m_sort.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        QStringList words = part.simplified().split(QLatin1Char(' '));
        bool desc = false;
        if (words.size() > 1) {
            const QString dir = words.takeLast();
            if (dir.compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0)
                desc = true;
            else if (dir.compare(QLatin1String("ASC"), Qt::CaseInsensitive) != 0)
                words << dir;
        }
        const QString name = words.join(QLatin1Char(' ')).remove(QLatin1Char('[')).remove(QLatin1Char(']'));
        const int slot = FieldDefs().IndexOf(name);
        if (slot < 0)
            DatabaseError(QStringLiteral("Field '%1' not found").arg(name));
        keys << Key{slot, desc};
    }
    const int count = m_rows.count();
    std::vector<QVector<QVariant>> sortValues(static_cast<size_t>(count));
    for (int r = 0; r < count; ++r)
        for (const Key &k : std::as_const(keys))
            sortValues[size_t(r)] << valueFromDriver(m_rows.at(r, k.slot), m_columns[k.slot].type);
    std::vector<int> order(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        order[size_t(i)] = i;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        for (int k = 0; k < keys.size(); ++k) {
            int c = compareValues(sortValues[size_t(a)][k], sortValues[size_t(b)][k]);
            if (c != 0)
                return keys[k].descending ? c > 0 : c < 0;
        }
        return false;
    });
    m_rows.reorder(order);
}

// ------------------------------------------------------------- row access

bool TADOQuery::filterActive() const
{
    return Filtered() && OnFilterRecord;
}

void TADOQuery::ensureSlotTypes() const
{
    if (m_slotTypes.size() == DataSlotCount() && DataSlotCount() > 0)
        return;
    m_slotTypes.resize(DataSlotCount());
    for (int i = 0; i < DataSlotCount() && i < m_columns.size(); ++i)
        m_slotTypes[i] = m_columns[i].type;
    for (TField *f : Fields())
        if (f->FieldKind() == TFieldKind::fkData && f->FieldNo() >= 0 && f->FieldNo() < m_slotTypes.size())
            m_slotTypes[f->FieldNo()] = f->DataType();
    m_slotForms.resize(m_slotTypes.size());
    for (int i = 0; i < m_slotTypes.size(); ++i)
        m_slotForms[i] = storedFormId(m_slotTypes[i]);
}

QVariant TADOQuery::convertedValue(int rowIndex, int slot) const
{
    ensureSlotTypes();
    return valueFromDriver(m_rows.at(rowIndex, slot), m_slotTypes.value(slot, TFieldType::ftString));
}

QVariant TADOQuery::ValueAt(int row, const TField *field) const
{
    const int index = rowIndexAt(row);
    if (index < 0 || !field || field->FieldKind() != TFieldKind::fkData || field->FieldNo() < 0
        || field->FieldNo() >= m_rows.width())
        return QVariant();
    return convertedValue(index, field->FieldNo());
}

void TADOQuery::ensureView() const
{
    if (m_viewValid)
        return;
    m_view.clear();
    if (filterActive()) {
        auto *self = const_cast<TADOQuery *>(this);
        for (int i = 0; i < m_rows.count(); ++i) {
            TRecordBuffer b;
            self->fillBufferFromRow(b, i, i);
            if (HasCalcFields())
                self->CalculateFields(b);
            if (self->FilterAccepts(b))
                m_view.push_back(i);
        }
    }
    m_viewValid = true;
}

int TADOQuery::viewCount() const
{
    if (!filterActive())
        return m_rows.count();
    ensureView();
    return int(m_view.size());
}

int TADOQuery::rowIndexAt(int view) const
{
    if (!filterActive())
        return view >= 0 && view < m_rows.count() ? view : -1;
    ensureView();
    return view >= 0 && view < int(m_view.size()) ? m_view[size_t(view)] : -1;
}

int TADOQuery::viewOfRow(int rowIndex) const
{
    if (!filterActive())
        return rowIndex;
    ensureView();
    auto it = std::lower_bound(m_view.begin(), m_view.end(), rowIndex);
    return it != m_view.end() && *it == rowIndex ? int(it - m_view.begin()) : -1;
}

int TADOQuery::findRowIndex(qint64 id, int hintView) const
{
    const int hint = rowIndexAt(hintView);
    if (hint >= 0 && m_rows.id(hint) == id)
        return hint;
    for (int i = 0; i < m_rows.count(); ++i)
        if (m_rows.id(i) == id)
            return i;
    return -1;
}

void TADOQuery::fillBufferFromRow(TRecordBuffer &buffer, int rowIndex, int view) const
{
    ensureSlotTypes();
    const int data = std::min(DataSlotCount(), m_rows.width());
    // Values are made in place in the buffer's room (a spare buffer comes
    // empty), not made empty and then assigned.
    QVector<QVariant> &values = buffer.values;
    values.clear();
    values.reserve(BufferSlotCount());
    for (int i = 0; i < data; ++i) {
        // A value read or posted before is copied as it is.
        const QVariant &stored = m_rows.at(rowIndex, i);
        if (isInStoredForm(stored, m_slotForms[i]))
            values.append(stored);
        else
            values.append(valueFromDriver(stored, m_slotTypes[i]));
    }
    values.resize(BufferSlotCount());
    buffer.recNo = view + 1;
    buffer.id = m_rows.id(rowIndex);
}

void TADOQuery::fillBuffer(TRecordBuffer &buffer, int view) const
{
    fillBufferFromRow(buffer, rowIndexAt(view), view);
}

void TADOQuery::InternalFirst()
{
    m_pos = -1;
}

void TADOQuery::InternalLast()
{
    m_pos = viewCount();
}

TGetResult TADOQuery::GetRecord(TRecordBuffer &buffer, TGetMode mode, bool)
{
    const int n = viewCount();
    m_pos = qBound(-1, m_pos, n);
    if (mode == TGetMode::gmNext && m_pos < n)
        ++m_pos;
    else if (mode == TGetMode::gmPrior && m_pos >= 0)
        --m_pos;
    if (m_pos >= n)
        return TGetResult::grEOF;
    if (m_pos < 0)
        return TGetResult::grBOF;
    fillBuffer(buffer, m_pos);
    return TGetResult::grOK;
}

void TADOQuery::InternalSetToRecord(const TRecordBuffer &buffer)
{
    const int idx = findRowIndex(buffer.id, buffer.recNo - 1);
    const int view = idx >= 0 ? viewOfRow(idx) : -1;
    m_pos = view >= 0 ? view : qBound(-1, buffer.recNo - 1, viewCount());
}

int TADOQuery::GetRecordCount() const
{
    return viewCount();
}

int TADOQuery::CurrentRow() const
{
    return m_pos;
}

void TADOQuery::SetCurrentRow(int row)
{
    m_pos = row;
}

bool TADOQuery::GetRowRecord(int row, TRecordBuffer &buffer) const
{
    if (row < 0 || row >= viewCount())
        return false;
    fillBuffer(buffer, row);
    return true;
}

TBookmark TADOQuery::BookmarkOf(const TRecordBuffer &buffer) const
{
    return makeBookmark(buffer.id, buffer.recNo);
}

void TADOQuery::InternalGotoBookmark(const TBookmark &bookmark)
{
    qint64 id = -1;
    int recNo = 0;
    const int idx = readBookmark(bookmark, &id, &recNo) ? findRowIndex(id, recNo - 1) : -1;
    const int view = idx >= 0 ? viewOfRow(idx) : -1;
    if (view < 0)
        DatabaseError(QStringLiteral("Record not found"));
    m_pos = view;
}

bool TADOQuery::BookmarkValid(const TBookmark &bookmark) const
{
    qint64 id = -1;
    int recNo = 0;
    if (!readBookmark(bookmark, &id, &recNo))
        return false;
    const int idx = findRowIndex(id, recNo - 1);
    return idx >= 0 && viewOfRow(idx) >= 0;
}

int TADOQuery::CompareBookmarks(const TBookmark &a, const TBookmark &b) const
{
    qint64 ia = -1, ib = -1;
    int ra = 0, rb = 0;
    const bool ha = readBookmark(a, &ia, &ra), hb = readBookmark(b, &ib, &rb);
    if (!ha || !hb)
        return ha ? -1 : (hb ? 1 : 0);
    const int pa = findRowIndex(ia, ra - 1), pb = findRowIndex(ib, rb - 1);
    return pa < pb ? -1 : (pa > pb ? 1 : 0);
}

QByteArray TADOQuery::BookmarkIdentity(const TBookmark &bookmark) const
{
    // The row's own id; the position after it is only a hint.
    qint64 id = -1;
    int recNo = 0;
    return readBookmark(bookmark, &id, &recNo) ? bookmark.left(8) : bookmark;
}

// ------------------------------------------------------------------ editing

void TADOQuery::InternalPost()
{
    m_postedAsActive = false;
    ensureSlotTypes();
    const TRecordBuffer &buf = ActiveBuffer();
    if (State() == TDataSetState::dsInsert) {
        QVector<QVariant> values = buf.values.mid(0, DataSlotCount());
        writeInsert(values);
        int at = m_rows.count();
        if (!Appending() && m_pos >= 0 && m_pos < viewCount())
            at = rowIndexAt(m_pos);
        m_rows.insert(at, values);
        invalidateView();
        const int view = viewOfRow(at);
        m_pos = view >= 0 ? view : std::min(m_pos, viewCount() - 1);
        return;
    }
    const int idx = findRowIndex(buf.id, m_pos);
    if (idx < 0)
        DatabaseError(QStringLiteral("Record not found"));
    writeUpdate(idx, m_keptSlots);
    m_rows.replace(idx, buf.values, DataSlotCount(), m_keptSlots);
    invalidateView();
    const int view = viewOfRow(idx);
    m_pos = view >= 0 ? view : std::min(m_pos, viewCount() - 1);
    // Read back, a row whose every value is stored in its field's own form
    // gives the buffer's values again; a filter may drop it from view.
    m_postedAsActive = !filterActive() && view >= 0 && view + 1 == buf.recNo && rowInStoredForm(idx);
}

bool TADOQuery::rowInStoredForm(int rowIndex) const
{
    // The cells the post kept are known to be (see writeUpdate).
    const int data = std::min(DataSlotCount(), m_rows.width());
    for (int i = 0; i < data; ++i)
        if (!(size_t(i) < m_keptSlots.size() && m_keptSlots[size_t(i)])
            && !isInStoredForm(m_rows.at(rowIndex, i), m_slotForms[i]))
            return false;
    return true;
}

void TADOQuery::InternalDelete()
{
    const int idx = findRowIndex(ActiveBuffer().id, m_pos);
    if (idx < 0)
        DatabaseError(QStringLiteral("Record not found"));
    writeDelete(idx);
    m_rows.erase(idx);
    invalidateView();
    m_pos = std::min(m_pos, viewCount() - 1);
}

} // namespace qz
