/*
 * Drives the import wizard from code over a small grid of materials, and checks which page it
 * lands on, what it loaded, how the fields are mapped and what reaches the database. Rows go from
 * a file into tblImportData, and from there, by the mapping records in tblSetFields, into
 * tMaterial. The wizard keeps a saved mapping as a template file in the application directory, so
 * the tests create a TempAppDir before the wizard to keep one test's template out of the next.
 * Where messages matter, ScriptedMessages is set up before the wizard and its recorded requests
 * are counted.
 */
#include "MemGridFixture.h"
#include "framework/controls/widgets/QzEdits.h"
#include "framework/data/widgets/QzDBGridServices.h"
#include "framework/data/widgets/QzImportWizard.h"
#include "platform/Database.h"
#include "platform/MessageService.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QtTest>

using namespace qz;
using namespace qz::test;

namespace {

QString fixturePath(const QString &name)
{
    return fixture(QStringLiteral("loaders/") + name);
}

// A list window's grid of materials on a named form.
struct MaterialList {
    // Declared first and so destroyed last. The grid is its child and is deleted with it, at a
    // time when source and table are already gone.
    QWidget form;
    TQzMemTable table;
    TDataSource source;
    TQZDBGrid *grid;

    MaterialList()
    {
        // Together with the grid's name this forms the template's file name, FrmAMaterial-DBGrid1,
        // so renaming either one breaks the check in pagesAndControls.
        form.setObjectName(QStringLiteral("FrmAMaterial"));
        grid = new TQZDBGrid(&form);
        grid->setObjectName(QStringLiteral("DBGrid1"));
        table.FieldDefs().Add("ItemIndex", TFieldType::ftInteger);
        table.FieldDefs().Add("ItemCode", TFieldType::ftString, 30);
        table.FieldDefs().Add("ItemName", TFieldType::ftString, 60);
        table.FieldDefs().Add("Price", TFieldType::ftCurrency);
        // Stays in the table without a grid column, so a mapping built from the table's fields
        // instead of the grid's columns would show an extra row in defaultMapping.
        table.FieldDefs().Add("Remark", TFieldType::ftString, 60);
        table.CreateTable();
        table.Open();
        source.setDataSet(&table);
        grid->SetDataSource(&source);
        grid->Columns()->Clear();
        const QStringList fields{"ItemIndex", "ItemCode", "ItemName", "Price"};
        // Runs parallel to fields, index by index. These titles come back as the second part of
        // each mapping row, as in "ItemCode|编号|||".
        const QStringList titles{"序号", "编号", "名称", "单价"};
        for (int i = 0; i < fields.size(); ++i) {
            TQZColumn *c = grid->Columns()->Add();
            c->SetFieldName(fields[i]);
            c->Title()->SetCaption(titles[i]);
        }
    }
    // The grid outlives source, so it has to let go of it here. Otherwise it would still point to
    // a destroyed source when the form deletes it.
    ~MaterialList() { grid->SetDataSource(nullptr); }
};

// Flattens each mapping record to field, title, prefix, source column and default value, joined by
// bars, so a whole mapping compares as one list. An unmapped field ends in three bars,
// "ItemName|名称|||"; with prefix "P-" and source 名称 it reads "ItemName|名称|P-|名称|".
QStringList mapRows(TFrmImport &w)
{
    QStringList out;
    for (const TImportFieldMap &m : ReadFieldMap(w.tblSetFields()))
        out << QStringList{m.fieldName, m.cFieldName, m.preValue, m.sFieldName, m.defaultValue}.join('|');
    return out;
}

QStringList fieldNames(const TDataSet *t)
{
    QStringList names;
    for (const TField *f : t->Fields())
        names << f->FieldName();
    return names;
}

// Chooses the kind of source and its file on the first page and goes on.
void loadFile(TFrmImport &w, const char *source, const QString &file)
{
    // The button is found by its caption. Kind and file must both be set before the click, because
    // the click is what reads the file; if the load fails the wizard stays on the first page, so
    // callers check PageName afterwards.
    w.SourceButton(QString::fromUtf8(source))->setChecked(true);
    w.EdtFile()->setText(file);
    w.NextClick();
}

// Sets a mapping record's source column (and prefix).
void mapField(TFrmImport &w, const QString &field, const QString &from, const QString &prefix = {})
{
    TQzMemTable *t = w.tblSetFields();
    // Moves to the record that the lines below edit. On a miss QVERIFY returns from this helper
    // only: the test is marked as failed, but its remaining lines still run.
    QVERIFY(t->Locate(QStringLiteral("FieldName"), field));
    t->Edit();
    t->FieldByName(QStringLiteral("SFieldName"))->setAsString(from);
    // Written even when no prefix is passed, so a call without one clears a prefix set earlier.
    t->FieldByName(QStringLiteral("PreValue"))->setAsString(prefix);
    t->Post();
}

} // namespace

class TestImportWizard : public QObject {
    Q_OBJECT

private slots:
    void pagesAndControls();
    void defaultMapping();
    void templateSaveReloadDelete();
    void nextWithoutFileDoesNothing();
    void emptyParameterGivesMessage();
    void dbfForwardAndBack();
    void failedLoadStays();
    void ownFormatReadsMemoryTable();
    // Qt Test runs the test once for each row added here, and the test fetches the row's "engine"
    // value.
    void importThroughWizard_data() { addEngineRows(); }
    void importThroughWizard();
};

void TestImportWizard::pagesAndControls()
{
    TempAppDir app;
    MaterialList list;
    TFrmImport w(list.grid, QStringLiteral("Share"), QStringLiteral("tMaterial"));
    QCOMPARE(w.windowTitle(), QStringLiteral("数据导入"));
    QStringList pages;
    for (int i = 0; i < w.Notebook()->count(); ++i)
        pages << w.Notebook()->widget(i)->objectName();
    // PageName reports these object names, so the other tests rely on them as well as on their
    // order.
    QCOMPARE(pages, (QStringList{"ImportType", "PreData", "SetField", "Importtosql"}));
    QCOMPARE(w.PageName(), QStringLiteral("ImportType"));
    QVERIFY(w.SourceButton("本系统格式")->isChecked());
    for (const char *enabled : {"本系统格式", "Excel", "DBF"})
        QVERIFY(w.SourceButton(QString::fromUtf8(enabled))->isEnabled());
    for (const char *disabled : {"Word", "HTML", "Txt"})
        QVERIFY(!w.SourceButton(QString::fromUtf8(disabled))->isEnabled());
    QCOMPARE(w.EdtFirstRow()->text(), QStringLiteral("1"));
    QCOMPARE(w.EdtRows()->text(), QStringLiteral("30"));
    QCOMPARE(w.EdtFirstCol()->text(), QStringLiteral("1"));
    QCOMPARE(w.EdtCols()->text(), QStringLiteral("20"));
    QVERIFY(!w.ChkOverwrite()->isChecked());
    QCOMPARE(w.ChkOverwrite()->text(), QStringLiteral("覆盖"));
    QCOMPARE(w.BtnPrior()->text(), QStringLiteral("<<上一步"));
    QCOMPARE(w.BtnNext()->text(), QStringLiteral("下一步>>"));
    QCOMPARE(w.BtnCancel()->text(), QStringLiteral("取消"));
    QCOMPARE(w.BtnSaveTemplate()->text(), QStringLiteral("保存模板"));
    QCOMPARE(w.BtnDeleteTemplate()->text(), QStringLiteral("删除模板"));
    QVERIFY(w.dbgSetFields()->DefaultRowHeight() >= 20); // the grid measures rows of 25 or less by its font
    QCOMPARE(w.TemplateFile(), app.file("bmp/FrmAMaterial-DBGrid1"));
}

void TestImportWizard::defaultMapping()
{
    TempAppDir app;
    MaterialList list;
    TFrmImport w(list.grid, QStringLiteral("Share"), QStringLiteral("tMaterial"));
    // ItemIndex is never mapped; Remark has no column.
    QCOMPARE(mapRows(w), (QStringList{"ItemCode|编号|||", "ItemName|名称|||", "Price|单价|||"}));
}

void TestImportWizard::templateSaveReloadDelete()
{
    TempAppDir app;
    MaterialList list;
    {
        // Lives in its own block so that it is gone before the next wizard opens. The mapping
        // found there can then only have come from the template file.
        TFrmImport w(list.grid, QStringLiteral("Share"), QStringLiteral("tMaterial"));
        mapField(w, "ItemName", "名称", "P-");
        w.SaveTemplate();
        QVERIFY(QFileInfo::exists(w.TemplateFile()));
    }
    TFrmImport again(list.grid, QStringLiteral("Share"), QStringLiteral("tMaterial"));
    QCOMPARE(mapRows(again), (QStringList{"ItemCode|编号|||", "ItemName|名称|P-|名称|", "Price|单价|||"}));
    again.DeleteTemplate();
    QVERIFY(!QFileInfo::exists(again.TemplateFile()));
    // Deleting the template also resets the mapping of the wizard that is still open, not just
    // that of wizards opened later.
    QCOMPARE(mapRows(again), (QStringList{"ItemCode|编号|||", "ItemName|名称|||", "Price|单价|||"}));
    TFrmImport third(list.grid, QStringLiteral("Share"), QStringLiteral("tMaterial"));
    // A newly opened wizard must agree with the reset one, which shows that nothing of the "P-"
    // mapping is left on disk.
    QCOMPARE(mapRows(third), mapRows(again));
}

void TestImportWizard::nextWithoutFileDoesNothing()
{
    TempAppDir app;
    MaterialList list;
    ScriptedMessages messages;
    TFrmImport w(list.grid, QStringLiteral("Share"), QStringLiteral("tMaterial"));
    // The file box is still empty here. The second click below has a path, but to a file that does
    // not exist.
    w.NextClick();
    QCOMPARE(w.PageName(), QStringLiteral("ImportType"));
    w.EdtFile()->setText(app.file("no-such.xls"));
    w.NextClick();
    QCOMPARE(w.PageName(), QStringLiteral("ImportType"));
    // Both clicks are ignored silently, unlike an empty parameter or an unreadable file, which
    // give one message each.
    QVERIFY(messages.requests().isEmpty());
}

void TestImportWizard::emptyParameterGivesMessage()
{
    TempAppDir app;
    MaterialList list;
    ScriptedMessages messages;
    TFrmImport w(list.grid, QStringLiteral("Share"), QStringLiteral("tMaterial"));
    w.SourceButton("Excel")->setChecked(true);
    w.EdtFile()->setText(fixturePath("sheet.xlsx"));
    // The file itself is good, so the message counted below can only come from the missing row
    // count.
    w.EdtRows()->clear();
    w.NextClick();
    QCOMPARE(w.PageName(), QStringLiteral("ImportType"));
    QCOMPARE(messages.requests().size(), 1);
    // The check comes before the load: a refused click leaves the import table closed.
    QVERIFY(!w.tblImportData()->Active());
    w.EdtRows()->setText(QStringLiteral("30"));
    // Starting at row 2 decides the field names too: the first loaded field must then be called
    // 编码.
    w.EdtFirstRow()->setText(QStringLiteral("2"));
    w.EdtCols()->setText(QStringLiteral("7"));
    w.NextClick();
    QCOMPARE(w.PageName(), QStringLiteral("PreData"));
    QCOMPARE(fieldNames(w.tblImportData()).first(), QStringLiteral("编码"));
    // The mapping grid offers the loaded columns.
    QCOMPARE(FindColumnByFieldName(w.dbgSetFields(), "SFieldName")->PickList(), fieldNames(w.tblImportData()));
}

void TestImportWizard::dbfForwardAndBack()
{
    TempAppDir app;
    MaterialList list;
    ScriptedMessages messages;
    TFrmImport w(list.grid, QStringLiteral("Share"), QStringLiteral("tMaterial"));
    loadFile(w, "DBF", fixturePath("stock.dbf"));
    QCOMPARE(w.PageName(), QStringLiteral("PreData"));
    const QStringList fields{"CODE", "NAME", "PRICE", "QTY", "BARCODE", "INDATE", "ACTIVE"};
    QCOMPARE(fieldNames(w.tblImportData()), fields);
    w.NextClick();
    QCOMPARE(w.PageName(), QStringLiteral("SetField"));
    w.PriorClick();
    QCOMPARE(w.PageName(), QStringLiteral("PreData"));
    // Back reads the dBase file again as a dBase file, not as a spreadsheet.
    w.PriorClick();
    QCOMPARE(w.PageName(), QStringLiteral("ImportType"));
    // Going back to the first page does not close the table; the three records stay loaded.
    QVERIFY(w.tblImportData()->Active());
    QCOMPARE(fieldNames(w.tblImportData()), fields);
    QCOMPARE(w.tblImportData()->RecordCount(), 3);
    // Reading stock.dbf as a spreadsheet gives a message, as failedLoadStays shows, so an empty
    // list confirms that the right reader was used on the way back.
    QVERIFY(messages.requests().isEmpty());
}

void TestImportWizard::failedLoadStays()
{
    TempAppDir app;
    MaterialList list;
    ScriptedMessages messages;
    TFrmImport w(list.grid, QStringLiteral("Share"), QStringLiteral("tMaterial"));
    // Provokes the failure by offering a dBase file as Excel. The file exists, so the click gets
    // past the check for a missing file and fails in the load itself.
    loadFile(w, "Excel", fixturePath("stock.dbf"));
    QCOMPARE(w.PageName(), QStringLiteral("ImportType"));
    QCOMPARE(messages.requests().size(), 1);
    QVERIFY(!w.tblImportData()->Active());
    // Nothing loaded: the import writes nothing and says so.
    QVERIFY(!w.RunImport());
}

void TestImportWizard::ownFormatReadsMemoryTable()
{
    TempAppDir app;
    MaterialList list;
    ScriptedMessages messages;
    TQzMemTable own;
    own.FieldDefs().Add("编号", TFieldType::ftString, 20);
    own.CreateTable();
    own.Open();
    own.AppendRecord({"M1"});
    own.AppendRecord({"M2"});
    // Saves the field definitions along with the rows. The second file holds the rows alone, which
    // is the only difference between the load that works and the one that is refused.
    own.SaveToFile(app.file("own.csv"), TQzMemTableSaveFlags(mtfSaveData | mtfSaveDef));
    own.SaveToFile(app.file("data-only.csv"), mtfSaveData);
    // No source button is pressed in this test, because 本系统格式 is already checked when the wizard
    // opens.
    TFrmImport w(list.grid, QStringLiteral("Share"), QStringLiteral("tMaterial"));
    // A file without its fields cannot be shown or mapped.
    w.EdtFile()->setText(app.file("data-only.csv"));
    w.NextClick();
    QCOMPARE(w.PageName(), QStringLiteral("ImportType"));
    QCOMPARE(messages.requests().size(), 1);
    w.EdtFile()->setText(app.file("own.csv"));
    w.NextClick();
    QCOMPARE(w.PageName(), QStringLiteral("PreData"));
    QCOMPARE(fieldNames(w.tblImportData()), QStringList{"编号"});
    QCOMPARE(w.tblImportData()->RecordCount(), 2);
}

void TestImportWizard::importThroughWizard()
{
    QFETCH(QString, engine);
    TempAppDir app;
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    // A row whose code also occurs in the file. Its name and price must be replaced by the import,
    // so the table ends with three rows, not four.
    db.exec(QStringLiteral("INSERT INTO tMaterial (ItemCode, ItemName, Price) VALUES (?, ?, ?)"),
            {QStringLiteral("A001"), QStringLiteral("old"), QStringLiteral("1.00")});
    // The wizard's constructor takes no database, so it is supplied here, before the import runs.
    // The lambda holds a reference to db, which must stay alive as long as it is installed.
    InstallImportConnection([&] { return &db; }, [] { return QStringLiteral("S1"); });
    MaterialList list;
    ScriptedMessages messages;
    TFrmImport w(list.grid, QStringLiteral("Share"), QStringLiteral("tMaterial"));
    loadFile(w, "DBF", fixturePath("stock.dbf"));
    // Goes on from PreData to SetField. RunImport is then called directly, without visiting the
    // last page.
    w.NextClick();
    mapField(w, "ItemCode", "CODE");
    mapField(w, "ItemName", "NAME");
    mapField(w, "Price", "PRICE");
    w.ChkOverwrite()->setChecked(true);
    QVERIFY(w.RunImport());
    // The progress bar ends at the number of records in the file, with the overwritten A001
    // counted like the new ones.
    QCOMPARE(w.Process()->value(), 3);
    SqlQuery q(db, QStringLiteral("SELECT ItemCode, ItemName, Price FROM tMaterial ORDER BY ItemCode"));
    q.exec();
    QStringList rows;
    // Money brings each engine's own numeric type to the same two-decimal text, so one expected
    // list serves them all. Names are taken as they are: the leading spaces of B003 must survive
    // the import.
    while (q.next())
        rows << q.value(0).toString() + '|' + q.value(1).toString() + '|' +
                    Money::fromVariant(q.value(2)).toFixed(2);
    // A002 has no price: the column keeps its default.
    QCOMPARE(rows, (QStringList{"A001|机油滤芯|12.50", "A002|雨刮片|0.00", "B003|  前导空格|-3.25"}));
    QVERIFY(messages.requests().isEmpty());
    // Removes the lambdas while db still exists, so that a later wizard cannot reach a destroyed
    // database.
    InstallImportConnection({}, {});
}

// Creates a QApplication, which the form and the grid need because they are widgets.
QTEST_MAIN(TestImportWizard)
#include "tst_importwizard.moc"
