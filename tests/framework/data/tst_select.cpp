/*
 * Tests the lookup dialogs that fill a dataset field from a stored structure, along with the grid
 * building and saving around them. Tests that touch the database run once per engine: a Fixture is
 * opened for the engine, materials and a structure are stored in it, and the dialog then finds
 * that structure by its code. A Caller stands for the bill whose field asks for a value, and the
 * test reads that field back afterwards. The selection dialogs are driven through their accessors
 * without being shown, so Prepare has to run before pages, rows or columns are looked at. Messages
 * are collected by ScriptedMessages, which lets a test compare the exact texts.
 */
#include "framework/data/QzADODB.h"
#include "framework/data/QzDataModule.h"
#include "framework/data/QzRctStr.h"
#include "framework/data/widgets/QZSelect.h"
#include "framework/data/widgets/QZSelectCompanions.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "framework/data/widgets/QzDBGridColumns.h"
#include "framework/data/widgets/QzDBVGrid.h"
#include "framework/data/widgets/QzRctStrGrid.h"
#include "framework/controls/widgets/QzDBEdits.h"
#include "framework/controls/widgets/QzStdCtrls.h"
#include "platform/AdoConnection.h"
#include "platform/DataSource.h"
#include "platform/MessageService.h"
#include "tests/framework/data/DataModuleFixture.h"
#include "tests/support/TestSupport.h"

#include <QLineEdit>
#include <QTimer>
#include <QtTest>

using namespace qz;

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for its partner,
// which then runs once per row and reads the values with QFETCH.
class TestSelect : public QObject {
    Q_OBJECT
private slots:
    void plainDataSetLeftAlone();
    void fieldWithoutKindIsTold();
    void buildGridColumns();
    void saveGridToStructure_data() { test::addEngineRows(); }
    void saveGridToStructure();
    void opensOnFindWithoutConditions_data() { test::addEngineRows(); }
    void opensOnFindWithoutConditions();
    void conditionsFilterRows_data() { test::addEngineRows(); }
    void conditionsFilterRows();
    void rowLimit_data();
    void rowLimit();
    void searchMenuColumns_data() { test::addEngineRows(); }
    void searchMenuColumns();
    void incrementalSearch_data() { test::addEngineRows(); }
    void incrementalSearch();
    void okPutsValueIntoField_data() { test::addEngineRows(); }
    void okPutsValueIntoField();
    void geometryFromSettings();
    void materialByName_data() { test::addEngineRows(); }
    void materialByName();
    void quantityDialog();
    void newMaterialForm_data() { test::addEngineRows(); }
    void newMaterialForm();
};

namespace {

struct Fixture : test::DataModuleFixture {
    using DataModuleFixture::DataModuleFixture;

    // Stores a structure under `code`.
    void store(const QString &code, TQZRctStr &s)
    {
        db().exec(QStringLiteral("INSERT INTO tRctStr (RctCode, RctName) VALUES (?, ?)"), {code, code});
        // By default a failing QVERIFY returns from this helper only; the calling test is marked
        // as failed but goes on with its next statement.
        QVERIFY(s.SaveToTable(code));
    }
    void materials(const QList<QStringList> &rows)
    {
        // value() yields an empty string past the end of a short row, so a row may leave out its
        // last columns.
        for (const QStringList &r : rows)
            db().exec(QStringLiteral("INSERT INTO tMaterial (ItemCode, ItemName, Model) VALUES (?, ?, ?)"),
                      {r.value(0), r.value(1), r.value(2)});
    }
    // A structure over tMaterial: ItemCode, ItemName, Model.
    void storeMaterialStructure(const QString &code, bool withCondition)
    {
        TQZRctStr s;
        // The element type is deduced from the first pair, and the plain braces after it convert
        // to that type. The captions are not Latin-1, so they go through fromUtf8.
        for (const auto &[f, c] : {std::pair{"ItemCode", "编号"}, {"ItemName", "名称"}, {"Model", "车型"}}) {
            TMstSection *sec = s.MstSections()->AddSection();
            sec->FieldName = QString::fromLatin1(f);
            sec->CFieldName = QString::fromUtf8(c);
        }
        // This switch decides the page a dialog starts on: with a condition section it opens on
        // ConditionPage, without one it goes straight to FindPage with the rows loaded.
        if (withCondition) {
            TFindsection *f = s.FindSections()->AddSection();
            f->FieldName = QStringLiteral("ItemName");
            f->CFieldName = QStringLiteral("名称");
            f->TableName = QStringLiteral("tMaterial");
            f->OperateChar = QStringLiteral("包含于");
            f->FieldType = QStringLiteral("Varchar");
        }
        // The fixed order matters to tests that move by position: with M1 and M2 stored, Last()
        // has to land on M2.
        s.SQLMstSQL = QStringLiteral("SELECT ItemCode, ItemName, Model FROM tMaterial ORDER BY ItemCode");
        store(code, s);
    }
};

// A bill structure with one field "ItemCode" whose section has `kind`.
struct Caller {
    // With withSection false the field exists in the table but no section describes it, and kind
    // is then ignored.
    explicit Caller(const QString &kind, bool withSection = true)
    {
        if (withSection) {
            TMstSection *s = table.MstSections()->AddSection();
            s->FieldName = QStringLiteral("ItemCode");
            s->ActionType = kind;
        }
        table.FieldDefs().Add(QStringLiteral("ItemCode"), TFieldType::ftString, 30);
        table.FieldDefs().Add(QStringLiteral("StockIndex"), TFieldType::ftString, 30);
        table.CreateTable();
        table.Open();
        // The record gives the dialog a current row to write into. Only ItemCode gets a value;
        // "old" differs from the material codes, so a replaced value can be told apart.
        table.AppendRecord({QStringLiteral("old")});
        source.setDataSet(&table);
        grid.SetDataSource(&source);
    }
    TField *field() { return table.FieldByName(QStringLiteral("ItemCode")); }
    // Members are destroyed in reverse order, so the grid goes before the source it uses, and the
    // source before the table it points to. Keep this order when adding members.
    TQZRctStr table;
    TDataSource source;
    TQZDBGrid grid;
};

} // namespace

void TestSelect::plainDataSetLeftAlone()
{
    ScriptedMessages messages;
    // A plain memory table carries no structure sections, unlike the TQZRctStr in Caller, so
    // ShowSelect has nothing to look up and must return without a message.
    TQzMemTable table;
    table.FieldDefs().Add(QStringLiteral("ItemCode"), TFieldType::ftString, 30);
    table.CreateTable();
    table.Open();
    table.AppendRecord({QStringLiteral("x")});
    TDataSource source;
    source.setDataSet(&table);
    TQZDBGrid grid;
    grid.SetDataSource(&source);
    ShowSelect(&grid);
    QVERIFY(messages.requests().isEmpty());
    // An unchanged value alone would not prove much: the state check also catches a table that was
    // put into edit mode and left there.
    QCOMPARE(table.State(), TDataSetState::dsBrowse);
    QCOMPARE(table.FieldByName(QStringLiteral("ItemCode"))->AsString(), QStringLiteral("x"));
}

void TestSelect::fieldWithoutKindIsTold()
{
    ScriptedMessages messages;
    Caller noSection(QString(), false);
    ShowSelect(&noSection.grid);
    // The kind is made of blanks only and must count as no kind at all, giving the same message as
    // the missing section above.
    Caller emptyKind(QStringLiteral("  "));
    ShowSelect(&emptyKind.grid);
    QCOMPARE(messages.texts(), (QStringList{QStringLiteral("请先设置数据浏览结构!!"), QStringLiteral("请先设置数据浏览结构!!")}));
    // A code with no stored structure is told as well (no module here).
    messages.clear();
    Caller unknown(QStringLiteral("BNone"));
    ShowSelect(&unknown.grid);
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("请先设置数据浏览结构!!")});
}

void TestSelect::buildGridColumns()
{
    ScriptedMessages messages;
    TQZRctStr s;
    // Returns the new section so that a caller can set further properties on it.
    auto add = [&](const QString &field, const QString &caption) {
        TMstSection *sec = s.MstSections()->AddSection();
        sec->FieldName = field;
        sec->CFieldName = caption;
        return sec;
    };
    add(QStringLiteral("ItemIndex"), QStringLiteral("序号"));
    TMstSection *code = add(QStringLiteral("ItemCode"), QStringLiteral("编号"));
    code->CanNull = false;
    code->ActionType = QStringLiteral("BMaterial");
    code->displaySize = 90;
    TMstSection *name = add(QStringLiteral("ItemName"), QStringLiteral("名称"));
    // Set on purpose against the result: the ReadOnly check on this column further down expects
    // the flag to have no effect on the name field.
    name->IsReadOnly = true;
    add(QStringLiteral("Cost"), QStringLiteral("成本"))->RightField = QStringLiteral("成本价");
    // No field definition with this name follows, so the build must report it and go on with the
    // sections after it.
    add(QStringLiteral("Missing"), QStringLiteral("无"));
    TMstSection *hidden = add(QStringLiteral("Day"), QStringLiteral("日期"));
    hidden->Visible = false;
    hidden->CanNull = false;
    s.FieldDefs().Add(QStringLiteral("ItemIndex"), TFieldType::ftInteger);
    s.FieldDefs().Add(QStringLiteral("ItemCode"), TFieldType::ftString, 30);
    s.FieldDefs().Add(QStringLiteral("ItemName"), TFieldType::ftString, 30);
    s.FieldDefs().Add(QStringLiteral("Cost"), TFieldType::ftCurrency);
    s.FieldDefs().Add(QStringLiteral("Day"), TFieldType::ftDateTime);
    s.CreateTable();
    s.Open();
    TDataSource source;
    source.setDataSet(&s);
    TQZDBGrid grid;
    grid.SetDataSource(&source);
    TdmDatabase dm;
    // Cost names this same entry as its RightField, and the expected column list leaves Cost out.
    dm.Settings.Rights = {QStringLiteral("成本价")};
    TdmDatabase::install(&dm);
    BuildGridColumns(&grid, &s);
    // Uninstalled before the first check, because a failing QCOMPARE returns at once and dm is a
    // local object; its pointer must not stay installed after that.
    TdmDatabase::install(nullptr);
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Missing不存在!!")});
    QStringList fields;
    for (int i = 0; i < grid.Columns()->Count(); ++i)
        fields << grid.Columns()->ItemAs<TQZColumn>(i)->FieldName();
    // Six sections give three columns: Cost falls to the rights entry, Missing has no field, and
    // Day is not visible.
    QCOMPARE(fields, (QStringList{QStringLiteral("ItemIndex"), QStringLiteral("ItemCode"), QStringLiteral("ItemName")}));
    TQZColumn *index = grid.Columns()->ItemAs<TQZColumn>(0);
    // The section of ItemIndex asks for nothing special, so centring, read-only and bold come from
    // the way this field itself is treated.
    QCOMPARE(index->Alignment(), TAlignment::taCenter);
    QVERIFY(index->ReadOnly());
    QVERIFY(index->Font()->Style() & TFont::fsBold);
    TQZColumn *c = grid.Columns()->ItemAs<TQZColumn>(1);
    QCOMPARE(c->Title()->Caption(), QStringLiteral("编号"));
    QCOMPARE(c->Title()->Font()->Color(), clNavy);
    // The width is the displaySize of the section. The ellipsis button below goes with its
    // ActionType, and Required with CanNull being false.
    QCOMPARE(c->Width(), 90);
    QCOMPARE(c->ButtonStyle(), TQZColumn::cbsEllipsis);
    QVERIFY(s.FieldByName(QStringLiteral("ItemCode"))->Required());
    // The name column takes input codes and is never read-only.
    TQZColumn *n = grid.Columns()->ItemAs<TQZColumn>(2);
    QVERIFY(!n->ReadOnly());
    QVERIFY(n->IMEControl());
    // A hidden field still becomes required.
    QVERIFY(s.FieldByName(QStringLiteral("Day"))->Required());
}

void TestSelect::saveGridToStructure()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    ScriptedMessages messages;
    // The answer is set up before SaveGridToRctStr asks whether the hidden field is really to be
    // hidden.
    messages.answer(MsgYes);
    f.storeMaterialStructure(QStringLiteral("BGrid"), false);
    TQZRctStr s;
    QVERIFY(s.LoadStructure(QStringLiteral("BGrid"), false));
    TDataSource source;
    source.setDataSet(&s);
    TQZDBGrid grid;
    grid.SetDataSource(&source);
    BuildGridColumns(&grid, &s);
    // The user moves 车型 to the front, widens it and hides 名称.
    grid.Columns()->Move(2, 0);
    // Indexes count after the move: ItemCode, ItemName, Model became Model, ItemCode, ItemName, so
    // 0 is Model and 2 is ItemName.
    grid.Columns()->ItemAs<TQZColumn>(0)->SetWidth(111);
    grid.Columns()->ItemAs<TQZColumn>(2)->SetVisible(false);
    SaveGridToRctStr(&grid, &s, QStringLiteral("BGrid"), true);
    QCOMPARE(messages.requests().size(), 1);
    QVERIFY(messages.last().text.startsWith(QStringLiteral("是否真的要屏蔽字段!")));
    // Read into a fresh object, so the checks see what reached the table and not what is still
    // held in s.
    TQZRctStr read;
    QVERIFY(read.LoadFromTable(QStringLiteral("BGrid")));
    QCOMPARE(read.MstSections()->Section(0)->FieldName, QStringLiteral("Model"));
    QCOMPARE(read.MstSections()->Section(0)->displaySize, 111);
    QCOMPARE(read.MstSections()->Section(2)->FieldName, QStringLiteral("ItemName"));
    QCOMPARE(read.MstSections()->Section(2)->Visible, false);
}

void TestSelect::opensOnFindWithoutConditions()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    f.materials({{"M1", "机油", "X5"}, {"M2", "滤清器", "A4"}});
    f.storeMaterialStructure(QStringLiteral("BMaterial"), false);
    Caller caller(QStringLiteral("BMaterial"));
    TFrmSelect dlg(caller.field(), &caller.grid, QStringLiteral("BMaterial"));
    dlg.Prepare();
    QCOMPARE(dlg.Page(), int(TFrmSelect::FindPage));
    // isHidden() is used because the dialog is never shown: isVisible() would be false for every
    // button, whatever Prepare chose. There is no condition page to go back to here, so the back
    // button is hidden.
    QVERIFY(dlg.BtnPre()->isHidden());
    QVERIFY(!dlg.BtnAdd()->isHidden());
    QVERIFY(!dlg.BtnAddRct()->isHidden()); // a grid asking on ItemCode
    QCOMPARE(dlg.TblSelect()->RecordCount(), 2);
    QCOMPARE(dlg.DBGrid()->Columns()->Count(), 3);
    QCOMPARE(dlg.SearchItems(), (QStringList{QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("车型")}));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("请选择资料"));
}

void TestSelect::conditionsFilterRows()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    // The names are chosen for the percent sign: as an SQL wildcard, "50%" would match both M1 and
    // M2. Exactly one row is expected, so the sign has to be taken literally.
    f.materials({{"M1", "机油 50%", "X5"}, {"M2", "机油 500", "A4"}, {"M3", "滤清器", "A4"}});
    f.storeMaterialStructure(QStringLiteral("BCond"), true);
    // No asking field or grid is given, only the name of the result field, so the chosen value is
    // read from ResultValue() instead.
    TFrmSelect dlg(nullptr, nullptr, QStringLiteral("BCond"), QStringLiteral("ItemCode"));
    dlg.Prepare();
    QCOMPARE(dlg.Page(), int(TFrmSelect::ConditionPage));
    QVERIFY(!dlg.BtnPre()->isHidden());
    QVERIFY(dlg.BtnAdd()->isHidden());
    TQZRctStr *rows = dlg.MMTCondition();
    QCOMPARE(rows->RecordCount(), 1);
    QCOMPARE(rows->FieldByName(QStringLiteral("CFieldName"))->AsString(), QStringLiteral("名称"));
    rows->Edit();
    rows->FieldByName(QStringLiteral("FieldValue"))->setAsString(QStringLiteral("50%"));
    // The typed value is posted into the condition record before FindStep builds the search from
    // these rows.
    rows->Post();
    dlg.FindStep();
    QCOMPARE(dlg.Page(), int(TFrmSelect::FindPage));
    QCOMPARE(dlg.TblSelect()->RecordCount(), 1);
    dlg.OkClick();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.ResultValue().toString(), QStringLiteral("M1"));
}

void TestSelect::rowLimit_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("codes");
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("rows");
    test::addEngineColumn();
    // Each engine gets three rows, and the engine name in the tag keeps the row names distinct.
    for (const QString &e : test::engines()) {
        const QByteArray tag = e.toLatin1() + ": ";
        QTest::newRow(tag + "listed, 40") << e << "BLimit" << 40 << 40;
        // Checks two rules at once: the code list matches BLimit whatever its case, and a limit of
        // 20 is replaced by 100, so 100 of the 120 rows come.
        QTest::newRow(tag + "listed, below 30 counts as 100") << e << "blimit" << 20 << 100;
        // The limit of 40 is set but the code is not in the list, so all 120 rows come.
        QTest::newRow(tag + "not listed") << e << "BOther" << 40 << 120;
    }
}

void TestSelect::rowLimit()
{
    QFETCH(QString, engine);
    QFETCH(QString, codes);
    QFETCH(int, limit);
    QFETCH(int, rows);
    Fixture f(engine);
    // 120 rows exceed both expected limits, 40 and 100, so a cut shows in the count. Codes are
    // padded to three digits, C000 to C119, which makes text order the same as number order.
    for (int i = 0; i < 120; ++i)
        f.db().exec(QStringLiteral("INSERT INTO tMaterial (ItemCode, ItemName) VALUES (?, ?)"),
                    {QStringLiteral("C%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("n")});
    f.storeMaterialStructure(QStringLiteral("BLimit"), false);
    // Both settings must be in place before Prepare, which loads the rows.
    f.dm->Settings.RowLimit = limit;
    f.dm->Settings.RowLimitCodes = codes;
    TFrmSelect dlg(nullptr, nullptr, QStringLiteral("BLimit"), QStringLiteral("ItemCode"));
    dlg.Prepare();
    QCOMPARE(dlg.TblSelect()->RecordCount(), rows);
}

void TestSelect::searchMenuColumns()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    QStringList columns, names;
    TQZRctStr s;
    for (int i = 1; i <= 31; ++i) {
        columns << QStringLiteral("F%1 VARCHAR(10)").arg(i);
        names << QStringLiteral("F%1").arg(i);
        TMstSection *sec = s.MstSections()->AddSection();
        sec->FieldName = names.last();
        sec->CFieldName = QStringLiteral("字段%1").arg(i);
    }
    // The table is created but stays empty, so the 31 search items have to come without help from
    // data rows.
    f.db().exec(QStringLiteral("CREATE TABLE tWide (") + columns.join(QStringLiteral(", ")) + QStringLiteral(")"));
    s.SQLMstSQL = QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")) + QStringLiteral(" FROM tWide");
    f.store(QStringLiteral("BWide"), s);
    TFrmSelect dlg(nullptr, nullptr, QStringLiteral("BWide"), QStringLiteral("F1"));
    dlg.Prepare();
    QCOMPARE(dlg.SearchItems().size(), 31);
    QCOMPARE(dlg.SearchMenuColumnCount(), 3);
}

void TestSelect::incrementalSearch()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    f.materials({{"M1", "机油", "X5"}, {"M2", "滤清器", "A4"}, {"M3", "Brake", "A4"}});
    f.storeMaterialStructure(QStringLiteral("BMaterial"), false);
    TFrmSelect dlg(nullptr, nullptr, QStringLiteral("BMaterial"), QStringLiteral("ItemCode"));
    dlg.Prepare();
    // Without a search field the first menu item is taken.
    dlg.EdtFind()->setText(QStringLiteral("m2"));
    QCOMPARE(dlg.SearchField(), QStringLiteral("ItemCode"));
    QCOMPARE(dlg.LblTip()->text(), QStringLiteral("编号输入:"));
    // The search ignores case: typing "m2" moves the cursor to M2, and the panel shows the hit in
    // brackets.
    QCOMPARE(dlg.TblSelect()->FieldByName(QStringLiteral("ItemCode"))->AsString(), QStringLiteral("M2"));
    QCOMPARE(dlg.PnlHot()->caption(), QStringLiteral("[M2]"));
    QCOMPARE(dlg.EdtFind()->palette().color(QPalette::Text), QColor(Qt::black));
    // The search field is chosen by its caption, not its field name. "bra" is then compared with
    // ItemName and finds Brake in row M3.
    dlg.ChooseSearchField(QStringLiteral("名称"));
    dlg.EdtFind()->setText(QStringLiteral("bra"));
    QCOMPARE(dlg.TblSelect()->FieldByName(QStringLiteral("ItemCode"))->AsString(), QStringLiteral("M3"));
    dlg.EdtFind()->setText(QStringLiteral("无此"));
    // Without a match the input turns blue and the panel is emptied; a hit has black text.
    // Clearing the input brings the cursor back to the first record.
    QCOMPARE(dlg.EdtFind()->palette().color(QPalette::Text), QColor(0, 0, 0xFF));
    QVERIFY(dlg.PnlHot()->caption().isEmpty());
    dlg.EdtFind()->clear();
    QCOMPARE(dlg.TblSelect()->RecNo(), 1);
}

void TestSelect::okPutsValueIntoField()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    f.materials({{"M1", "机油", "X5"}, {"M2", "滤清器", "A4"}});
    f.storeMaterialStructure(QStringLiteral("BMaterial"), false);
    Caller caller(QStringLiteral("BMaterial"));
    QStringList handled;
    // With a handler attached, the text is handed to it and the handler itself stores the value.
    // The list proves that OK went through it exactly once.
    caller.field()->OnSetText = [&](TField *fld, const QString &t) {
        handled << t;
        fld->setAsString(t);
    };
    TFrmSelect dlg(caller.field(), &caller.grid, QStringLiteral("BMaterial"));
    dlg.Prepare();
    dlg.TblSelect()->Last();
    dlg.OkClick();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(caller.field()->AsString(), QStringLiteral("M2"));
    QCOMPARE(handled, QStringList{QStringLiteral("M2")});
}

void TestSelect::geometryFromSettings()
{
    test::TempAppDir dir;
    // The section name ends in the code of the dialog, so the geometry is kept separately for each
    // code.
    dir.write(QStringLiteral("ConnectSQL.ini"),
              QStringLiteral("[选择窗口BGeo]\nTop=33\nLeft=44\nWidth=0\nHeight=abc\n").toUtf8());
    TFrmSelect dlg(nullptr, nullptr, QStringLiteral("BGeo"), QStringLiteral("x"));
    const QSize designed = dlg.size();
    dlg.RestoreGeometry();
    QCOMPARE(dlg.geometry().top(), 33);
    QCOMPARE(dlg.geometry().left(), 44);
    QCOMPARE(dlg.size(), designed); // zero and no number leave the design
    dlg.resize(500, 300);
    dlg.SaveWindow();
    // A second dialog with the same code proves that the size went through the settings and was
    // not just kept by the first window.
    TFrmSelect again(nullptr, nullptr, QStringLiteral("BGeo"), QStringLiteral("x"));
    again.RestoreGeometry();
    QCOMPARE(again.size(), QSize(500, 300));
}

void TestSelect::materialByName()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    f.materials({{"M1", "机油 5W%", "X5"}, {"M2", "机油 5W30", "A4"}, {"M3", "刹车片", "X5"}});
    Caller caller(QStringLiteral("BMaterial"));
    TField *field = caller.field();
    QStringList handled;
    field->OnSetText = [&](TField *fld, const QString &t) {
        handled << t;
        fld->setAsString(t);
    };
    QStringList newMaterial;
    // The hook takes the place of the new-material form, which would otherwise wait for a user,
    // and records the name passed to it.
    TFrmSelect::newMaterialHook() = [&](TField *, const QString &, const QString &name) { newMaterial << name; };
    // The blanks around the name are trimmed, and part of a name is enough: only M3 contains it,
    // so it is taken without a picker.
    SelectMaterialByName(QStringLiteral(" 刹车 "), QString(), field);
    QCOMPARE(field->AsString(), QStringLiteral("M3"));
    // The model counts when the settings ask for it.
    f.dm->Settings.ModelFilter = true;
    // "5W" alone fits M1 and M2; the model, compared without regard to case, leaves only M2.
    SelectMaterialByName(QStringLiteral("5W"), QStringLiteral("a4"), field);
    QCOMPARE(field->AsString(), QStringLiteral("M2"));
    // Several: the picker shows them and Enter takes the current one.
    f.dm->Settings.ModelFilter = false;
    int shown = 0;
    // Must be armed before the call below, which does not return until the modal picker closes.
    // The timer fires inside the picker's own event loop; if no picker is up, shown stays 0 and
    // the check fails.
    QTimer::singleShot(0, [&] {
        if (auto *picker = qobject_cast<TFrmSelectItemName *>(QApplication::activeModalWidget())) {
            shown = picker->Rows()->RecordCount();
            picker->Rows()->Last();
            picker->Choose();
        }
    });
    SelectMaterialByName(QStringLiteral("5W"), QString(), field);
    QCOMPARE(shown, 2);
    QCOMPARE(field->AsString(), QStringLiteral("M2"));
    // None: the field is cleared and the new-material form asked for.
    SelectMaterialByName(QStringLiteral("无此件"), QString(), field);
    QVERIFY(field->AsString().isEmpty());
    QCOMPARE(newMaterial, QStringList{QStringLiteral("无此件")});
    SelectMaterialByName(QStringLiteral("  "), QString(), field);
    // The first three calls hand over M3, M2 and M2; the unmatched name and the blank one account
    // for the other two.
    QCOMPARE(handled.size(), 5);
    // The hook outlives this test and holds a reference to the local list, so it is taken off
    // before the list is destroyed.
    TFrmSelect::newMaterialHook() = nullptr;
}

void TestSelect::quantityDialog()
{
    TQzMemTable lines;
    for (const char *n : {"ItemCode", "ItemName", "Qty", "Price", "Other"})
        lines.FieldDefs().Add(QString::fromLatin1(n), TFieldType::ftString, 20);
    lines.CreateTable();
    lines.Open();
    lines.AppendRecord({QStringLiteral("M1"), QStringLiteral("机油"), QStringLiteral("1"), QStringLiteral("5.10")});
    TDataSource source;
    source.setDataSet(&lines);
    TQZDBGrid grid;
    grid.SetDataSource(&source);
    // Other gets no column, and the dialog is expected to have no edit for it: edits follow the
    // grid columns, not the fields of the table.
    for (const auto &[field, caption, readOnly] : {std::tuple{"ItemCode", "编号", false}, {"ItemName", "名称", false},
                                                   {"Qty", "数量", false}, {"Price", "单价", true}}) {
        TQZColumn *c = grid.Columns()->Add();
        c->SetFieldName(QString::fromLatin1(field));
        c->Title()->SetCaption(QString::fromUtf8(caption));
        c->SetReadOnly(readOnly);
    }
    TFrmAddItemRct dialog(&grid);
    QStringList fields;
    // Packs each edit into one string of field, caption, top and flags, so a single comparison
    // covers order, layout and state.
    for (tQZDBLabelEdit *e : dialog.Edits())
        fields << e->DataField() + QLatin1Char('/') + e->LabelCaption() + QLatin1Char('/')
                + QString::number(e->geometry().top()) + (e->isEnabled() ? QString() : QStringLiteral("/off"))
                + (e->GetReadOnly() ? QStringLiteral("/ro") : QString());
    // Edits start at 65 and are 22 apart: 65, 87, 109, 131. Code and name are switched off
    // although their columns are writable, while Price is read-only because its column is.
    QCOMPARE(fields, (QStringList{QStringLiteral("ItemCode/编号/65/off"), QStringLiteral("ItemName/名称/87/off"),
                                  QStringLiteral("Qty/数量/109"), QStringLiteral("Price/单价/131/ro")}));
    // "确定[F2]" posts what was typed; closing without it cancels.
    lines.Edit();
    lines.FieldByName(QStringLiteral("Qty"))->setAsString(QStringLiteral("3"));
    dialog.Confirm();
    QCOMPARE(lines.State(), TDataSetState::dsBrowse);
    QCOMPARE(lines.FieldByName(QStringLiteral("Qty"))->AsString(), QStringLiteral("3"));
    TFrmAddItemRct cancelled(&grid);
    lines.Edit();
    lines.FieldByName(QStringLiteral("Qty"))->setAsString(QStringLiteral("9"));
    // Closing without Confirm drops the pending 9, so Qty keeps the 3 posted by the first dialog.
    cancelled.close();
    QCOMPARE(lines.FieldByName(QStringLiteral("Qty"))->AsString(), QStringLiteral("3"));
}

void TestSelect::newMaterialForm()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    ScriptedMessages messages;
    f.materials({{"K1", "刹车片", "X5"}});
    TQZRctStr s;
    // The last value names the grid that shows the field: two go to Grid(0), PartsCode to Grid(1)
    // and Model to Grid(2). The DBV prefix may be absent or in small letters.
    for (const auto &[field, caption, grid] : {std::tuple{"ItemCode", "编号", "DBVBase"}, {"ItemName", "名称", "DBVBase"},
                                               {"PartsCode", "零件号", "Base2"}, {"Model", "车型", "dbvPlus"}}) {
        TMstSection *sec = s.MstSections()->AddSection();
        sec->FieldName = QString::fromLatin1(field);
        sec->CFieldName = QString::fromUtf8(caption);
        sec->DBControl = QString::fromLatin1(grid);
    }
    s.SQLMstSQL = QStringLiteral("SELECT ItemCode, ItemName, PartsCode, Model, PY, WB, WBH FROM tMaterial");
    s.MstTableName = QStringLiteral("tMaterial");
    // The form is not passed a structure code, so the structure has to be stored under the code
    // the form looks up by itself.
    f.store(QStringLiteral("EMaterial"), s);

    // A stored material is shown by its code.
    TFrmNewMaterial stored;
    // The code is found whatever its case: "k1" brings up the stored K1.
    stored.Prepare(nullptr, QStringLiteral("k1"), QString());
    QCOMPARE(stored.Table()->FieldByName(QStringLiteral("ItemName"))->AsString(), QStringLiteral("刹车片"));

    // A new one from the asking field's text and the typed name.
    Caller caller(QStringLiteral("BMaterial"));
    caller.table.Edit();
    // No code is passed to Prepare below, so the new material takes its code from this text.
    caller.field()->setAsString(QStringLiteral("ab 12"));
    caller.table.Post();
    TFrmNewMaterial form;
    form.Prepare(caller.field(), QString(), QStringLiteral("机油"));
    QCOMPARE(form.Grid(0)->FieldRowCount(), 2);
    QCOMPARE(form.Grid(1)->FieldRowCount(), 1);
    QCOMPARE(form.Grid(2)->RowTitle(0), QStringLiteral("车型"));
    // Typed in small letters but expected as X5 in the table, while the asking field keeps "ab 12"
    // exactly as it was.
    form.Table()->FieldByName(QStringLiteral("Model"))->setAsString(QStringLiteral("x5"));
    QVERIFY(form.Save());
    QCOMPARE(caller.field()->AsString(), QStringLiteral("ab 12"));
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT Model FROM tMaterial WHERE ItemCode = ?"), {QStringLiteral("ab 12")})
                 .toString(),
             QStringLiteral("X5"));
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM tMaterialName WHERE ItemName = ?"), {QStringLiteral("机油")})
                 .toInt(),
             1);
    QVERIFY(messages.requests().isEmpty());

    // The record cannot be written: the error is shown and the name row is
    // not kept either.
    TFrmNewMaterial again;
    again.Prepare(caller.field(), QString(), QStringLiteral("机油二"));
    again.Table()->FieldByName(QStringLiteral("ItemName"))->setAsString(QStringLiteral("机油二"));
    // Changed only after Prepare, so loading still works and it is the write in Save that fails.
    again.Table()->MstTableName = QStringLiteral("tNoSuch");
    QVERIFY(!again.Save());
    QCOMPARE(messages.requests().size(), 1);
    // Counts all names: the one row is from the first successful save. K1 was inserted directly
    // into tMaterial and has no name row, so a leftover from the failed save would make it 2.
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM tMaterialName")).toInt(), 1);
}

// Widgets need a QApplication, which this macro creates before the tests run. The moc output is
// included below because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestSelect)
#include "tst_select.moc"
