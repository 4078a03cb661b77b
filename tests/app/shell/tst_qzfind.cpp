// The query-condition dialog filled page by page through its controls, its
// answer run against both engines.

#include "ShellWindowSupport.h"
#include "app/shell/widgets/QZFind.h"
#include "framework/controls/widgets/QzEdits.h"
#include "platform/Clock.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QSet>
#include <QtTest>

using namespace qz;
using namespace qz::test;

namespace {

// Typed into every text condition: a quote and both wildcards.
const QString kTyped = QStringLiteral("O'B%_1");
// A row holds it inside its text columns; a decoy holds what the wildcards
// would match if they were not taken as typed text.
const QString kStored = QStringLiteral("xO'B%_1y");
// If the wildcards in kTyped worked as such, % would take the first A, _ the B after it, and the 1
// would follow, so this text would match as well.
const QString kDecoy = QStringLiteral("xO'BAB1y");

// A list with fixed entries is answered with its first one, so createFixture has to store that
// same text in the column. A list without entries gets kStored.
QString listValue(const FindField &f)
{
    return f.listValues.isEmpty() ? kStored : f.listValues.first();
}

// Choices without clauses are passed over because they add no condition. The pointer leads into
// f.choices and is valid only as long as f is.
const FindChoice *firstChoiceWithClauses(const FindField &f)
{
    for (const FindChoice &c : f.choices)
        if (!c.clauses.isEmpty())
            return &c;
    return nullptr;
}

// One table with every column the pages compare, and the receipt lines.
void createFixture(Database &db, const QDateTime &when)
{
    // Several pages may name the same column in different letter case. The lower-case key keeps it
    // to one column in the table.
    QMap<QString, QString> columns; // lower-case name → "Name TYPE"
    auto add = [&](const QString &name, const char *type) {
        columns.insert(name.toLower(), name + QLatin1Char(' ') + QLatin1String(type));
    };
    for (const char *n : {"TotalAmount", "Received", "DecAmount", "Payed"})
        add(QString::fromLatin1(n), "NUMERIC(19,4)");
    add(QStringLiteral("IsSettle"), "SMALLINT");
    for (const char *n : {"BillNo", "CName", "CCode", "PY", "WB", "WBH", "MileageUnit", "JD"})
        add(QString::fromLatin1(n), "VARCHAR(60)");
    for (const QString &page : findPageNames())
        for (const FindField &f : findPageFields(page)) {
            switch (f.kind) {
            case FindFieldKind::Range:
            case FindFieldKind::MileageRange:
                add(f.column, "NUMERIC(19,4)");
                break;
            case FindFieldKind::DateRange:
                add(f.column, "TIMESTAMP");
                break;
            case FindFieldKind::Text:
            case FindFieldKind::Name:
            case FindFieldKind::List:
                // Text kinds never replace a type that is already set, whereas ranges and dates
                // do. A column used both as number and as text is therefore NUMERIC, whichever
                // page comes first.
                if (!columns.contains(f.column.toLower()))
                    add(f.column, "VARCHAR(60)");
                break;
            // The remaining kinds add no column of their own from f.column.
            default:
                break;
            }
        }
    db.exec(QStringLiteral("CREATE TABLE find_rows (") + QStringList(columns.values()).join(QStringLiteral(", ")) +
            QLatin1Char(')'));

    // The row every page's filled conditions match, and its decoy.
    for (const QString &text : {kStored, kDecoy}) {
        QStringList names;
        QVariantList values;
        for (auto it = columns.begin(); it != columns.end(); ++it) {
            // Splits "Name TYPE" at the blank again. The type must therefore stay a single word,
            // as NUMERIC(19,4) is.
            const QString name = it.value().section(QLatin1Char(' '), 0, 0);
            const QString type = it.value().section(QLatin1Char(' '), 1);
            names << name;
            // 1.5 lies between the 1 and 2 that fillPage types into the ranges. Numbers, dates and
            // the fixed words are the same in both rows, so only the plain text columns tell the
            // decoy apart.
            if (type.startsWith(QLatin1String("NUMERIC")))
                values << QStringLiteral("1.5");
            else if (type == QLatin1String("SMALLINT"))
                values << 0;
            else if (type == QLatin1String("TIMESTAMP"))
                values << when;
            else if (it.key() == QLatin1String("checktype"))
                values << QStringLiteral("年审");
            else if (it.key() == QLatin1String("jd"))
                values << QStringLiteral("收入");
            else if (it.key() == QLatin1String("mileageunit"))
                values << QStringLiteral("公里");
            else
                values << text;
        }
        db.exec(QStringLiteral("INSERT INTO find_rows (") + names.join(QStringLiteral(", ")) +
                    QStringLiteral(") VALUES (") + QStringList(names.size(), QStringLiteral("?")).join(QLatin1Char(',')) +
                    QLatin1Char(')'),
                values);
    }
    // Only the stored row's bill gets a receipt line. The decoy has none.
    db.exec(QStringLiteral("INSERT INTO t_ReceptionDlt3 (BillNo, BNO, ReceivTime) VALUES (?,?,?)"), {kStored, kStored, when});
}

// Fills every condition of the page; returns how many values they bind.
int fillPage(TFrmFind &dlg, const QString &page)
{
    int bound = 0;
    for (const FindField &f : findPageFields(page)) {
        // Fields without an operator box give null here and are left alone. Where 包含于 is on offer
        // it is chosen, so that the typed text is found inside the longer kStored.
        if (QComboBox *op = dlg.operatorBox(f.label); op && op->findText(QStringLiteral("包含于")) > 0)
            op->setCurrentText(QStringLiteral("包含于"));
        switch (f.kind) {
        case FindFieldKind::Text:
        case FindFieldKind::VoucherNo:
            dlg.valueEdit(f.label)->setText(kTyped);
            bound += 1;
            break;
        case FindFieldKind::Name:
            dlg.valueEdit(f.label)->setText(kTyped);
            // One typed name is compared in four places, so the same input binds four values.
            bound += 4;
            break;
        case FindFieldKind::Holder:
            dlg.valueEdit(f.label)->setText(kTyped);
            bound += 2;
            break;
        case FindFieldKind::Range:
        case FindFieldKind::MileageRange:
            dlg.valueEdit(f.label)->setText(QStringLiteral("1"));
            dlg.secondEdit(f.label)->setText(QStringLiteral("2"));
            // A plain range binds its two limits. The mileage range binds one value more, 3 in
            // all.
            bound += f.kind == FindFieldKind::Range ? 2 : 3;
            break;
        case FindFieldKind::DateRange:
        case FindFieldKind::ReceiptDate:
            // Ticking the box is enough: the two dates already stand at the program's day, the day
            // of the stored rows.
            dlg.checkBox(f.label)->setChecked(true);
            bound += 2;
            break;
        case FindFieldKind::Choice:
            if (const FindChoice *c = firstChoiceWithClauses(f)) {
                dlg.choose(f.label, c->caption);
                // A choice brings its own values, possibly none, so their number is added instead
                // of a fixed count.
                bound += int(c->values.size());
            }
            break;
        case FindFieldKind::List: {
            QComboBox *box = dlg.listBox(f.label);
            // A box that is not editable can only select an entry it has, so a missing value is
            // added before it is set.
            if (box->findText(listValue(f)) < 0)
                box->addItem(listValue(f));
            box->setCurrentText(listValue(f));
            bound += 1;
            break;
        }
        }
    }
    return bound;
}

} // namespace

class TestQZFind : public QObject {
    Q_OBJECT
private slots:
    void everyPageFilled_data();
    void everyPageFilled();
    void pagesStartEmpty();
};

void TestQZFind::everyPageFilled_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("page");
    // One data row for each pair of engine and page, so a failure names both.
    for (const QString &e : engines())
        for (const QString &p : findPageNames())
            QTest::newRow(qPrintable(e + ": " + p)) << e << p;
}

void TestQZFind::everyPageFilled()
{
    QFETCH(QString, engine);
    QFETCH(QString, page);
    ShellServicesFixture f(engine);
    // The dates start at the program's day, which the stored rows carry.
    const FixedClock clock(QDate(2030, 7, 14));
    // Taken from the fixed clock, which also has to be in place before the dialog is built,
    // because the dialog's dates start from it.
    const QDateTime when = Clock::now();
    createFixture(f.db(), when);
    ScriptedMessages msgs;
    TFrmFind dlg;
    // The page is asked for in lower case to show that its name is matched without regard to case.
    QVERIFY(dlg.setPage(page.toLower()));
    dlg.show();
    const int bound = fillPage(dlg, page);
    dlg.BtnOkClick();
    QVERIFY2(msgs.requests().isEmpty(), qPrintable(msgs.texts().join(QLatin1Char('|'))));
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    const QueryCondition c = dlg.Result();
    QVERIFY(c.text.startsWith(QStringLiteral(" Where ")));
    // Every filled condition is in, with its values bound, and nothing typed
    // reaches the text.
    QCOMPARE(c.values.size(), bound);
    // As many placeholders as values. A mismatch would make the query fail or shift values onto
    // the wrong condition.
    QCOMPARE(c.text.count(QLatin1Char('?')), bound);
    QVERIFY(!c.text.contains(QStringLiteral("O'B")));
    SqlQuery q(f.db(), QStringLiteral("SELECT BillNo, CName FROM find_rows") + c.whereClause());
    q.exec(c.values);
    QStringList found;
    while (q.next())
        found << q.value(0).toString() + QLatin1Char('/') + q.value(1).toString();
    // The stored row must come back and the decoy must not. A page therefore needs at least one
    // condition that tells the two apart, such as a text column or the receipt line.
    QCOMPARE(found, QStringList{kStored + QLatin1Char('/') + kStored});
}

void TestQZFind::pagesStartEmpty()
{
    // No query is run here, so one engine is enough.
    ShellServicesFixture f(QStringLiteral("sqlite"));
    const FixedClock clock(QDate(2030, 7, 14));
    TFrmFind dlg;
    // One dialog goes through all the pages, so input carried over from one page to the next would
    // show up as well.
    for (const QString &page : findPageNames()) {
        QVERIFY(dlg.setPage(page));
        for (const FindField &field : findPageFields(page)) {
            if (QComboBox *op = dlg.operatorBox(field.label))
                QVERIFY(op->currentText().isEmpty());
            if (QDateEdit *d = dlg.fromDate(field.label)) {
                QCOMPARE(d->date(), QDate(2030, 7, 14));
                QCOMPARE(dlg.toDate(field.label)->date(), QDate(2030, 7, 14));
                QVERIFY(!dlg.checkBox(field.label)->isChecked());
            }
        }
    }
    // Nothing filled anywhere: no condition.
    dlg.BtnOkClick();
    // The answer is then the bare text 1, neither empty nor starting with Where as a filled page's
    // text does.
    QCOMPARE(dlg.Result().text, QStringLiteral("1"));
}

// The dialog is made of widgets, which need a QApplication, so the guiless main of the
// neighbouring tests would not do.
QTEST_MAIN(TestQZFind)
#include "tst_qzfind.moc"
