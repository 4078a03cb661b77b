/*
 * Writes a table to a binary stream as tagged values and reads such a stream back. After the
 * signature and one integer come three lists in fixed order: field definitions, index definitions
 * and record values. A list with nothing to hold is still written, because load reads all three.
 * writeValue and readValue choose the stored form by field type, so a change to one needs the
 * matching change in the other. Load lets the first entry of a definition list replace what the
 * table had, and an empty list leaves it alone.
 */
#include "framework/data/QzMemTableLoad.h"

#include "platform/ValueStream.h"

#include <QBuffer>
#include <cmath>

namespace qz {

namespace {

// Type codes 0, 22 and above 27 are refused, so a definition in a stream cannot create a field of
// such a type.
bool acceptedType(TFieldType t)
{
    int n = int(t);
    return (n >= 1 && n <= 21) || (n >= 23 && n <= 27);
}

// ftLargeint is left out because readValue treats it separately: it also accepts a float there.
bool isWholeNumber(TFieldType t)
{
    return t == TFieldType::ftSmallint || t == TFieldType::ftInteger || t == TFieldType::ftWord
        || t == TFieldType::ftAutoInc;
}

bool isDateKind(TFieldType t)
{
    return t == TFieldType::ftDate || t == TFieldType::ftTime || t == TFieldType::ftDateTime;
}

// The order of the tests matters: null comes first, and a blob that counts as text must miss the
// binary branch and go out as a string.
void writeValue(ValueWriter &w, TField *f)
{
    const TFieldType t = f->DataType();
    if (f->IsNull()) {
        // A null is written as nil so it reads back as a null (not as 0 or false).
        w.writeNil();
        return;
    }
    if (isWholeNumber(t) || t == TFieldType::ftLargeint)
        w.writeInteger(f->AsLargeInt()); // large integers too, so no digit is lost
    else if (t == TFieldType::ftBoolean)
        w.writeBoolean(f->AsBoolean());
    else if (t == TFieldType::ftFloat)
        w.writeFloat(f->AsFloat());
    else if (t == TFieldType::ftCurrency || t == TFieldType::ftBCD)
        w.writeFloat(f->AsCurrency().toDouble());
    else if (isDateKind(t))
        w.writeFloat(dateTimeToNumber(f->AsDateTime()));
    else if (isBlobType(t) && !isTextType(t))
        w.writeBinary(f->AsBytes()); // raw bytes: their text form would not keep them
    else
        w.writeString(f->AsString());
}

// Takes exactly one value from the stream, whatever the type, so that the next field starts at its
// own value.
void readValue(ValueReader &r, TField *f)
{
    const TFieldType t = f->DataType();
    if (r.peekTag() == ValueTag::Nil) {
        // The tag was only peeked at, so it has to be consumed here or the next field would meet
        // it again.
        r.readTag();
        f->Clear();
        return;
    }
    if (isWholeNumber(t)) {
        f->setAsVariant(r.readInteger());
    } else if (t == TFieldType::ftBoolean) {
        f->setAsBoolean(r.readBoolean());
    } else if (t == TFieldType::ftLargeint) {
        // Integer tags are read as integers, since a double cannot hold every 64-bit value
        // exactly. Any other tag is read as a float, so 12.9 gives 12.
        ValueTag tag = r.peekTag();
        if (tag == ValueTag::Int8 || tag == ValueTag::Int16 || tag == ValueTag::Int32 || tag == ValueTag::Int64)
            f->setAsLargeInt(r.readInteger());
        else
            f->setAsVariant(qlonglong(r.readFloat())); // truncated toward zero
    } else if (t == TFieldType::ftFloat) {
        f->setAsFloat(r.readFloat());
    } else if (t == TFieldType::ftCurrency || t == TFieldType::ftBCD) {
        double v = r.readFloat();
        // The finite test is needed beside the limit because a comparison with NaN is false and
        // would let it through.
        if (!std::isfinite(v) || std::fabs(v) > 9e14)
            r.fail(QStringLiteral("a money value out of range"));
        f->setAsCurrency(Money::fromDouble(v));
    } else if (isDateKind(t)) {
        double v = r.readFloat();
        if (!std::isfinite(v) || std::fabs(v) > 3e6)
            r.fail(QStringLiteral("a date out of range"));
        // A stored 0 means no date here and leaves the field null.
        if (v == 0)
            f->Clear();
        else
            f->setAsDateTime(numberToDateTime(v));
    } else if (isBlobType(t) && !isTextType(t) && r.peekTag() == ValueTag::Binary) {
        // A blob stored under another tag goes to the last branch and is read as text.
        f->setAsBytes(r.readBinary());
    } else {
        f->setAsString(r.readString());
    }
}

} // namespace

// Walks the table from its first record, so the current position moves while saving.
void MemTableBinary::save(TQZCustomMemTable *t, QIODevice *out, TQzMemTableSaveFlags flags)
{
    MemTableSaveScope scope(t, flags);
    QIODevice *target = scope.output(out);
    const QList<TField *> fields = t->Fields();
    QList<TField *> selected;
    for (TField *f : fields)
        if (memTableFieldSelected(f, flags))
            selected.append(f);
    // Without a definition block the reader takes one value per field of the
    // table: a field left out is written as nil so later ones keep their place.
    const bool placeholders = !flags.testFlag(mtfSaveDef) && !flags.testFlag(mtfSkipRest);
    {
        // The inner block ends the writer's life, after its flush, before finishOutput deals with
        // the target.
        ValueWriter w(target);
        w.writeSignature();
        // Load reads this integer but does not act on its value.
        w.writeInteger(200);
        w.writeListBegin();
        if (flags.testFlag(mtfSaveDef)) {
            for (TField *f : std::as_const(selected)) {
                w.writeString(f->FieldName());
                w.writeString(fieldTypeName(f->DataType()));
                w.writeInteger(f->Size());
                w.writeString(f->DisplayName());
                w.writeString(f->EditMask());
                w.writeInteger(f->DisplayWidth());
                w.writeBoolean(f->Required());
                w.writeBoolean(f->ReadOnly());
            }
        }
        w.writeListEnd();
        w.writeListBegin();
        if (flags.testFlag(mtfSaveIndexDef)) {
            for (const TIndexDef &d : t->IndexDefs()) {
                w.writeString(d.Name);
                w.writeString(d.Fields);
                // Load prefers this name for the index and falls back to the first one when it is
                // empty.
                w.writeString(d.DisplayName());
                // The four booleans carry no labels, so load must read them in this same order.
                w.writeBoolean(d.Options.testFlag(TIndexOption::ixDescending));
                w.writeBoolean(d.Options.testFlag(TIndexOption::ixCaseInsensitive));
                w.writeBoolean(d.Options.testFlag(TIndexOption::ixNonMaintained));
                w.writeBoolean(d.Options.testFlag(TIndexOption::ixUnique));
            }
        }
        w.writeListEnd();
        w.writeListBegin();
        for (t->First(); !t->Eof(); t->Next()) {
            if (!scope.acceptRecord())
                continue;
            // Records have no separator: with three fields, six values make two records. If the
            // middle field of A, B, C is not selected, the placeholders give A, nil, C. With
            // definitions saved, only A and C are described and written.
            for (int i = 0; i < fields.size(); ++i) {
                TField *f = fields[i];
                if (!selected.contains(f)) {
                    if (placeholders)
                        w.writeNil();
                    continue;
                }
                // The handler runs before the value is taken, and gets the field's place among all
                // fields, not among the selected ones.
                if (t->OnSaveField)
                    t->OnSaveField(t, i, f);
                writeValue(w, f);
            }
        }
        w.writeListEnd();
        w.flush();
    }
    scope.finishOutput(out);
}

// A stream without field definitions fills the table's present fields, so the table must then
// already be open.
void MemTableBinary::load(TQZCustomMemTable *t, QIODevice *in)
{
    MemTableLoadScope scope(t);
    bool structureReset = false;
    try {
        QIODevice *source = scope.input(in);
        ValueReader r(source);
        r.readSignature();
        r.readInteger();
        r.readListBegin();
        while (!r.endOfList()) {
            if (!structureReset) {
                // Done once, at the first definition; repeating it would drop the fields just
                // added.
                scope.replaceStructure();
                structureReset = true;
            }
            QString name = r.readString();
            QString typeName = r.readString();
            int size = r.readInt32();
            QString label = r.readString();
            QString mask = r.readString();
            int width = r.readInt32();
            bool required = r.readBoolean();
            bool readOnly = r.readBoolean();
            bool ok = false;
            TFieldType type = fieldTypeFromName(typeName, &ok);
            if (!ok || !acceptedType(type))
                throw EMemTableError(QStringLiteral("Unknown field type (%1)").arg(typeName));
            // Sizes from 0 to 1048576 pass.
            if (size < 0 || size > 1 << 20)
                r.fail(QStringLiteral("a field size of %1").arg(size));
            MemTableStructure::addField(t, name, type, size, label, mask, width, required, readOnly, true);
        }
        r.readListEnd();
        if (structureReset) {
            scope.structureRead();
            t->Open();
        }
        // Reached with or without new definitions; raises when the table is closed, before any
        // record is appended.
        t->CheckActive();
        r.readListBegin();
        bool indexesReset = false;
        while (!r.endOfList()) {
            if (!indexesReset) {
                scope.replaceIndexDefs();
                indexesReset = true;
            }
            QString name = r.readString();
            QString fieldList = r.readString();
            QString display = r.readString();
            TIndexOptions options;
            if (r.readBoolean())
                options |= TIndexOption::ixDescending;
            if (r.readBoolean())
                options |= TIndexOption::ixCaseInsensitive;
            if (r.readBoolean())
                options |= TIndexOption::ixNonMaintained;
            if (r.readBoolean())
                options |= TIndexOption::ixUnique;
            t->IndexDefs().Add(display.isEmpty() ? name : display, fieldList, options);
        }
        r.readListEnd();
        if (indexesReset)
            scope.indexDefsRead();
        r.readListBegin();
        // Fetched only now, because new definitions may have replaced the fields above.
        const QList<TField *> fields = t->Fields();
        // The end is tested only between records, so the list must hold a whole multiple of the
        // field count.
        while (!r.endOfList()) {
            t->Append();
            for (int i = 0; i < fields.size(); ++i) {
                readValue(r, fields[i]);
                if (t->OnLoadField)
                    t->OnLoadField(t, i, fields[i]);
            }
            scope.endRecord();
        }
        r.readListEnd();
    } catch (...) {
        // The scope is told of the failure before the error travels on.
        scope.finish(true);
        // Rethrowing inside sorts the error by type. EMemTableError derives from EDatabaseError,
        // so it is caught first and passes unchanged. Stream and other database errors become
        // EMemTableError with the same message, and anything else leaves as it was.
        try {
            throw;
        } catch (const EMemTableError &) {
            throw;
        } catch (const StreamError &e) {
            throw EMemTableError(e.message());
        } catch (const EDatabaseError &e) {
            throw EMemTableError(e.message());
        }
    }
    // Outside the try block, so an error raised here does not lead to a second finish.
    scope.finish(false);
}

} // namespace qz
