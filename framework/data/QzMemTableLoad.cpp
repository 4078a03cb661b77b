#include "framework/data/QzMemTableLoad.h"

#include "framework/data/QzIndex.h"
#include "framework/data/QzMemTablePrivate.h"

#include <optional>

// What every load and save of a memory table shares: the table switched into
// its loading or saving state and back, the undoing of a failed load, the
// field selection, and the structure changes of a definition block.

namespace qz {

// ------------------------------------------------------------ load scope

MemTableLoadScope::MemTableLoadScope(TQZCustomMemTable *table)
    : m_table(table), m_persistent(table->m_persistent), m_enableIndexes(table->m_enableIndexes),
      m_serial(TQZRecordStore::lastSerial())
{
    table->m_persistent = false;
    table->m_enableIndexes = false;
    m_bookmark = table->GetBookmark();
    ++table->m_loading;
    table->DisableControls();
}

MemTableLoadScope::~MemTableLoadScope()
{
    finish(true);
}

void MemTableLoadScope::replaceStructure()
{
    TQZCustomMemTable *t = m_table;
    if (m_structureSaved) {
        // A second definition block in one stream: it simply replaces the first.
        MemTableStructure::reset(t);
        return;
    }
    m_structureSaved = true;
    m_wasActive = t->Active();
    m_savedDefs = t->FieldDefs();
    m_savedAutoInc = t->owner()->m_autoIncValue;
    // A table on its own keeps its records aside until the load has
    // succeeded; one that shares records gives them up, as closing does.
    if (!t->m_attachedTo && t->m_attachedTables.isEmpty()) {
        m_savedStore = t->m_store;
        t->m_store = std::make_shared<TQZRecordStore>();
    }
    t->Close();
    m_savedFields = t->Fields();
    for (TField *f : std::as_const(m_savedFields))
        f->setDataSet(nullptr); // kept (still owned by the table) until the load ends
    t->FieldDefs().Clear();
}

void MemTableLoadScope::structureRead()
{
    // Index definitions over fields the new structure lacks cannot apply:
    // they go (the file's own index definitions, if any, follow).
    TQZCustomMemTable *t = m_table;
    if (m_indexDefsFromFile)
        return; // the file's own: they must fit, or the load fails
    TIndexDefs kept;
    for (const TIndexDef &d : t->IndexDefs()) {
        bool fits = true;
        for (const QString &name : d.Fields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            fits = fits && t->FieldDefs().IndexOf(name.trimmed()) >= 0;
        if (fits)
            kept.Add(d.Name, d.Fields, d.Options);
    }
    if (kept.Count() != t->IndexDefs().Count()) {
        if (!m_indexDefsSaved) {
            m_indexDefsSaved = true;
            m_savedIndexDefs = t->IndexDefs();
            m_savedIndexName = t->m_indexName;
            m_savedIndexFieldNames = t->m_indexFieldNames;
        }
        t->IndexDefs() = kept;
        indexDefsRead();
    }
}

void MemTableLoadScope::replaceIndexDefs()
{
    TQZCustomMemTable *t = m_table;
    m_indexDefsFromFile = true;
    if (!m_indexDefsSaved) {
        m_indexDefsSaved = true;
        m_savedIndexDefs = t->IndexDefs();
        m_savedIndexName = t->m_indexName;
        m_savedIndexFieldNames = t->m_indexFieldNames;
    }
    t->m_indexes.resize(1);
    t->m_current = t->m_indexes.front().get();
    t->applyCurrentKeyFields();
    t->IndexDefs().Clear();
}

void MemTableLoadScope::indexDefsRead()
{
    TQZCustomMemTable *t = m_table;
    // The current index stays current when the new definitions still hold it.
    bool held = false;
    for (const TIndexDef &d : t->IndexDefs())
        if ((!t->m_indexName.isEmpty() && d.Name.compare(t->m_indexName, Qt::CaseInsensitive) == 0)
            || (!t->m_indexFieldNames.isEmpty() && d.Fields == t->m_indexFieldNames))
            held = true;
    if (!held) {
        t->m_indexName.clear();
        t->m_indexFieldNames.clear();
    }
    if (t->Active())
        selectSavedIndex();
}

void MemTableLoadScope::selectSavedIndex()
{
    TQZCustomMemTable *t = m_table;
    t->rebuildIndexObjects();
    TQzIndex *current = nullptr;
    for (int i = 1; i < t->indexCount() && !current; ++i) {
        TQzIndex *idx = t->indexAt(i);
        if ((!t->m_indexName.isEmpty() && idx->name().compare(t->m_indexName, Qt::CaseInsensitive) == 0)
            || (t->m_indexName.isEmpty() && !t->m_indexFieldNames.isEmpty()
                && idx->fieldsText() == t->m_indexFieldNames))
            current = idx;
    }
    if (current) {
        t->m_current = current;
        t->applyCurrentKeyFields();
    }
    t->invalidateVisible();
}

void MemTableLoadScope::undo()
{
    TQZCustomMemTable *t = m_table;
    t->discardRecordsAfter(m_serial);
    if (m_indexDefsSaved) {
        t->IndexDefs() = m_savedIndexDefs;
        t->m_indexName = m_savedIndexName;
        t->m_indexFieldNames = m_savedIndexFieldNames;
    }
    if (m_structureSaved) {
        MemTableStructure::reset(t);
        t->FieldDefs() = m_savedDefs;
        for (TField *f : std::as_const(m_savedFields))
            f->setDataSet(t);
        m_savedFields.clear();
        if (m_savedStore)
            t->m_store = std::move(m_savedStore);
        t->owner()->m_autoIncValue = m_savedAutoInc;
        if (m_wasActive)
            t->Open(); // rebuilds the indexes over the records kept aside
    } else if (m_indexDefsSaved && t->Active()) {
        selectSavedIndex();
    }
}

void MemTableLoadScope::finish(bool failed)
{
    if (m_done)
        return;
    m_done = true;
    const bool callerFailed = failed; // the caller's own error is on its way
    TQZCustomMemTable *t = m_table;
    --t->m_loading;
    t->m_persistent = m_persistent;
    t->m_enableIndexes = m_enableIndexes;
    std::optional<EMemTableError> error;
    try {
        if (t->State() == TDataSetState::dsInsert || t->State() == TDataSetState::dsEdit)
            t->Cancel();
        if (!failed && t->Active()) {
            // Unique indexes were not checked while loading: records that
            // break one make the whole load fail.
            try {
                t->UpdateIndexes();
            } catch (const EDatabaseError &e) {
                error.emplace(e.message());
                failed = true;
            }
        }
        if (failed)
            undo();
        // What the load replaced and kept aside is no longer needed.
        qDeleteAll(std::exchange(m_savedFields, {}));
        m_savedStore.reset();
        if (t->Active()) {
            t->UpdateIndexes();
            t->invalidateVisible();
            if (!m_bookmark.isEmpty() && t->BookmarkValid(m_bookmark))
                t->GotoBookmark(m_bookmark);
            else
                t->First();
        }
    } catch (const EDatabaseError &e) {
        if (!error)
            error.emplace(e.message());
    }
    t->EnableControls();
    if (error && !callerFailed)
        throw *error;
}

QIODevice *MemTableLoadScope::input(QIODevice *in)
{
    if (!m_table->OnDecompressLoad)
        return in;
    m_scratch.open(QIODevice::ReadWrite);
    m_table->OnDecompressLoad(in, &m_scratch);
    m_scratch.seek(0);
    return &m_scratch;
}

void MemTableLoadScope::endRecord()
{
    bool accept = true;
    if (m_table->OnLoadRecord)
        m_table->OnLoadRecord(m_table, accept);
    if (accept)
        m_table->Post();
    else
        m_table->Cancel();
}

// ------------------------------------------------------------ save scope

MemTableSaveScope::MemTableSaveScope(TQZCustomMemTable *table, TQzMemTableSaveFlags flags) : m_table(table)
{
    table->CheckBrowseMode();
    // The position is taken first: switching the filter off moves to the first record.
    m_bookmark = table->GetBookmark();
    table->DisableControls();
    if (flags.testFlag(mtfSaveFiltered) && table->Filtered()) {
        m_unfiltered = true;
        table->setFiltered(false);
    }
}

MemTableSaveScope::~MemTableSaveScope()
{
    try {
        if (m_unfiltered)
            m_table->setFiltered(true);
        if (!m_bookmark.isEmpty() && m_table->BookmarkValid(m_bookmark))
            m_table->GotoBookmark(m_bookmark);
    } catch (...) {
    }
    m_table->EnableControls();
}

QIODevice *MemTableSaveScope::output(QIODevice *out)
{
    if (!m_table->OnCompressSave)
        return out;
    m_scratch.open(QIODevice::WriteOnly);
    return &m_scratch;
}

bool MemTableSaveScope::acceptRecord() const
{
    bool accept = true;
    if (m_table->OnSaveRecord)
        m_table->OnSaveRecord(m_table, accept);
    return accept;
}

void MemTableSaveScope::finishOutput(QIODevice *out)
{
    if (!m_table->OnCompressSave)
        return;
    QBuffer plain(&m_scratch.buffer());
    plain.open(QIODevice::ReadOnly);
    m_table->OnCompressSave(&plain, out);
}

bool memTableFieldSelected(const TField *field, TQzMemTableSaveFlags flags)
{
    bool selected;
    if (isBlobType(field->DataType())) {
        selected = flags.testFlag(mtfSaveBlobs);
    } else {
        switch (field->FieldKind()) {
        case TFieldKind::fkData: selected = flags.testFlag(mtfSaveData); break;
        case TFieldKind::fkCalculated: selected = flags.testFlag(mtfSaveCalculated); break;
        case TFieldKind::fkLookup: selected = flags.testFlag(mtfSaveLookup); break;
        default: selected = true; break;
        }
    }
    if (selected && !field->Visible() && !flags.testFlag(mtfSaveNonVisible))
        selected = false;
    return selected;
}

// ------------------------------------------------------- structure changes

void MemTableStructure::reset(TQZCustomMemTable *t)
{
    t->Close();
    t->FieldDefs().Clear();
    const QList<TField *> old = t->Fields();
    for (TField *f : old)
        delete f;
}

void MemTableStructure::addField(TQZCustomMemTable *t, const QString &name, TFieldType type, int size,
                                 const QString &label, const QString &mask, int width, bool required,
                                 bool readOnly, bool visible)
{
    t->FieldDefs().Add(name, type, size, required);
    TField *f = TField::create(type, t);
    f->setFieldName(name);
    if (size > 0 || isStringType(type))
        f->setSize(size);
    f->setRequired(required);
    f->setDisplayLabel(label == name ? QString() : label);
    f->setEditMask(mask);
    f->setReadOnly(readOnly);
    f->setDisplayWidth(width);
    f->setVisible(visible);
    f->setDataSet(t);
}

} // namespace qz
