// The print window "打印窗体" offscreen on both engines: its list, the
// edit buttons after 编辑, the row editor, the delete question, F9, F10 and
// Esc, receipt rows, a name to print at once, damaged templates, a design
// saved over another counter's, and PrintReport opening it.

#include "app/reports/AReportDialog.h"
#include "app/reports/ReportTemplateStore.h"
#include "app/shell/DmData.h"
#include "framework/data/QzADODB.h"
#include "framework/print/ReportDocument.h"
#include "framework/print/ReportEngine.h"
#include "framework/print/ReportModel.h"
#include "framework/print/ReportTemplate.h"
#include "framework/print/widgets/PdfFileChooser.h"
#include "framework/print/widgets/RptPrintForm.h"
#include "app/shell/widgets/WindowRegistry.h"
#include "platform/AdoConnection.h"
#include "platform/MessageService.h"
#include "tests/framework/print/ReportTestData.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace qz;
using namespace qz::test;
using namespace qz::reporttest;

namespace {

// The window caption most tests file templates under. A scratch database already holds one
// template for it, 标准入库单, so a dialog opened over this caption starts with one row, not none.
const QString kClass = QStringLiteral("入库单");

// Holds the database, the bill data and a record of what the dialog previewed or printed. The
// handlers set in open() capture this fixture, and the dialog gets raw pointers to its tables, so
// a test declares the fixture before the dialog and thereby destroys it after.
struct DialogFixture {
    explicit DialogFixture(const QString &engine) : scratch(engine, true)
    {
        // The dialog works over this connection, while the tests check results through
        // scratch.db(). What they read back there is therefore what reached the database, not what
        // the dialog's list shows.
        conn.setParams(scratch.params());
        conn.Open();
        // One bill row whose total, 10.30, is the sum of the two lines below, 5.10 and 5.20. The
        // result of parse is dereferenced unchecked, so each literal must be a valid amount.
        head = table({{"BillNo", TFieldType::ftString, 30}, {"TotalAmount", TFieldType::ftCurrency}},
                     {{QStringLiteral("GJ261212001"), QVariant::fromValue(*Money::parse(QStringLiteral("10.30")))}});
        lines = table({{"ItemName", TFieldType::ftString, 30}, {"Amount", TFieldType::ftCurrency}},
                      {{QStringLiteral("机油"), QVariant::fromValue(*Money::parse(QStringLiteral("5.10")))},
                       {QStringLiteral("滤清器"), QVariant::fromValue(*Money::parse(QStringLiteral("5.20")))}});
    }
    // A dialog over `cls` whose preview and print record what they got.
    std::unique_ptr<TFrmAReportDlg> open(const QString &cls = kClass)
    {
        auto dlg = std::make_unique<TFrmAReportDlg>();
        // Takes the place of the preview window. Preparing the report here runs it over the data,
        // so the page count comes from a real layout.
        dlg->previewHandler = [this](Report &r, const QString &title) {
            previewed << title;
            previewedPages = ReportEngine(r).prepare().pageCount();
        };
        // Titles pile up from print to print, but printedLines holds the last document only.
        // Returning true tells the dialog that the printing succeeded.
        dlg->printHandler = [this](const ReportDocument &doc, const QString &title) {
            printed << title;
            printedLines = allLines(doc);
            return true;
        };
        // The order matters: the bill head comes first, then its lines. A failed Open gives a null
        // pointer instead of a half-opened dialog.
        if (!dlg->Open(&conn, cls, {head.get(), lines.get()}))
            return nullptr;
        return dlg;
    }
    // Finds a button by its object name, letter for letter. An unknown name gives null and the
    // tests use the result at once, so a button renamed in the dialog must be renamed here too.
    QPushButton *button(TFrmAReportDlg &dlg, const char *name)
    {
        return dlg.findChild<QPushButton *>(QString::fromLatin1(name));
    }
    // Reads the dialog's own list as "order name type", for example "1 标准入库单 标准式". The walk moves
    // the list's cursor to the end, so a test that next acts on a certain row must go to that row
    // first.
    QStringList names(TFrmAReportDlg &dlg)
    {
        QStringList out;
        TQZADOQuery *q = dlg.list();
        for (q->First(); !q->Eof(); q->Next())
            out << q->FieldByName(QStringLiteral("OrderID"))->AsString() + QLatin1Char(' ')
                       + q->FieldByName(QStringLiteral("ReportName"))->AsString() + QLatin1Char(' ')
                       + q->FieldByName(QStringLiteral("ReportType"))->AsString();
        return out;
    }
    // Writes a template straight into the store, past the dialog, and commits so that the dialog's
    // connection can see it. The tests call it before open(), and use the returned id to find the
    // row in the list. Without data the row is a template not yet designed.
    ReportTemplateRow addRow(const QString &name, const QString &type, const QByteArray &data = {})
    {
        ReportTemplateStore store(scratch.db());
        Transaction tx(scratch.db());
        const ReportTemplateRow r = store.add(tx, kClass, name, type, data);
        tx.commit();
        return r;
    }

    // Declared first and so destroyed last: the connection and the tables are gone before the
    // scratch database is.
    ScratchDatabase scratch;
    TADOConnection conn;
    std::unique_ptr<TQzMemTable> head, lines;
    QStringList previewed, printed, printedLines;
    int previewedPages = 0;
};

// Sends the key to the given widget itself, whichever child has the focus.
void key(QWidget *w, Qt::Key k)
{
    QTest::keyClick(w, k);
}

} // namespace

// Qt Test runs each _data slot before the test of the same name and then runs the test once per
// row. Every test builds its own fixture from the engine name it fetches, so no templates or
// recorded prints carry over from one run to the next.
class TestAReportDialog : public QObject {
    Q_OBJECT
private slots:
    void emptyList_data() { addEngineRows(); }
    void emptyList();
    void editButtonsAfterEdit_data() { addEngineRows(); }
    void editButtonsAfterEdit();
    void addAndRename_data() { addEngineRows(); }
    void addAndRename();
    void refusedNameKeepsRow_data() { addEngineRows(); }
    void refusedNameKeepsRow();
    void deleteQuestion_data() { addEngineRows(); }
    void deleteQuestion();
    void keys_data() { addEngineRows(); }
    void keys();
    void receiptRowsDoNotPrint_data() { addEngineRows(); }
    void receiptRowsDoNotPrint();
    void printByName_data() { addEngineRows(); }
    void printByName();
    void damagedTemplateSaysSo_data() { addEngineRows(); }
    void damagedTemplateSaysSo();
    void designSavedIntoRow_data() { addEngineRows(); }
    void designSavedIntoRow();
    void designConflictOffersNewTemplate_data() { addEngineRows(); }
    void designConflictOffersNewTemplate();
    void printReportOpensDialog_data() { addEngineRows(); }
    void printReportOpensDialog();
    void printToPdfFileIsSearchable_data();
    void printToPdfFileIsSearchable();
};

// A caption with no templates gives an empty list, and everything that needs a current row must
// then do nothing, without a message.
void TestAReportDialog::emptyList()
{
    QFETCH(QString, engine);
    DialogFixture f(engine);
    ScriptedMessages messages;
    auto dlg = f.open(QStringLiteral("从未打印的窗口"));
    QVERIFY(dlg);
    QCOMPARE(dlg->windowTitle(), QStringLiteral("打印窗体"));
    QVERIFY(dlg->list()->IsEmpty());
    QVERIFY(!f.button(*dlg, "BtnPreview")->isEnabled());
    QVERIFY(!f.button(*dlg, "BtnPrint")->isEnabled());
    dlg->show();
    key(dlg.get(), Qt::Key_F9);
    key(dlg.get(), Qt::Key_F10);
    // Called directly, these get past the disabled buttons, so the methods themselves must cope
    // with having no row.
    dlg->preview();
    dlg->print();
    QVERIFY(f.previewed.isEmpty());
    QVERIFY(f.printed.isEmpty());
    QVERIFY(messages.requests().isEmpty());
}

// The dialog opens for printing only: the four buttons that change templates stay off until 编辑 is
// clicked, while preview works from the start.
void TestAReportDialog::editButtonsAfterEdit()
{
    QFETCH(QString, engine);
    DialogFixture f(engine);
    auto dlg = f.open();
    QCOMPARE(f.names(*dlg), (QStringList{"1 标准入库单 标准式"}));
    for (const char *name : {"SbnAdd", "SptModify", "SptDelete", "BtnDesign"})
        QVERIFY2(!f.button(*dlg, name)->isEnabled(), name);
    QVERIFY(f.button(*dlg, "BtnPreview")->isEnabled());
    f.button(*dlg, "BtnDesginState")->click();
    for (const char *name : {"SbnAdd", "SptModify", "SptDelete", "BtnDesign"})
        QVERIFY2(f.button(*dlg, name)->isEnabled(), name);
    // The click switches editing on but leaves the button's own caption as it was.
    QCOMPARE(f.button(*dlg, "BtnDesginState")->text(), QStringLiteral("编辑"));
    QCOMPARE(f.button(*dlg, "BtnClose")->text(), QStringLiteral("退出"));
}

// Takes the row editor through its three endings: Return stores a new row, commitRow stores a
// changed name, and Esc drops a new row.
void TestAReportDialog::addAndRename()
{
    QFETCH(QString, engine);
    DialogFixture f(engine);
    ScriptedMessages messages;
    auto dlg = f.open();
    dlg->show();
    f.button(*dlg, "BtnDesginState")->click();
    f.button(*dlg, "SbnAdd")->click();
    QVERIFY(dlg->isEditingRow());
    QCOMPARE(dlg->typeBox()->currentText(), QStringLiteral("标准式"));
    // insert replaces only selected text, so the stored name can be exactly 小票 only if the editor
    // began empty or with its text all selected.
    dlg->nameEdit()->insert(QStringLiteral("小票"));
    dlg->typeBox()->setCurrentText(QStringLiteral("小票式"));
    QTest::keyClick(dlg->nameEdit(), Qt::Key_Return);
    QVERIFY(!dlg->isEditingRow());
    // The new row takes the next order number, 2, behind the standard template.
    QCOMPARE(f.names(*dlg), (QStringList{"1 标准入库单 标准式", "2 小票 小票式"}));
    // Stored under the caption of the window that opened the dialog.
    QCOMPARE(ReportTemplateStore(f.scratch.db()).findByName(kClass, QStringLiteral("小票"))->reportClass, kClass);

    // names() left the cursor at the end of the list; without this step 修改 would not be sure to
    // open the first row, whose name is checked next.
    dlg->list()->First();
    f.button(*dlg, "SptModify")->click();
    QCOMPARE(dlg->nameEdit()->text(), QStringLiteral("标准入库单"));
    dlg->nameEdit()->setText(QStringLiteral("入库单A4"));
    QVERIFY(dlg->commitRow());
    // Renaming keeps the row's place: order number 1 stays with 入库单A4.
    QCOMPARE(f.names(*dlg), (QStringList{"1 入库单A4 标准式", "2 小票 小票式"}));
    // Esc in the row editor gives up the edit, not the window.
    f.button(*dlg, "SbnAdd")->click();
    dlg->nameEdit()->setText(QStringLiteral("不要"));
    QTest::keyClick(dlg->nameEdit(), Qt::Key_Escape);
    QVERIFY(!dlg->isEditingRow());
    QVERIFY(dlg->isVisible());
    QCOMPARE(f.names(*dlg).size(), 2);
    QVERIFY(messages.requests().isEmpty());
}

// A name the store refuses is shown; the row stays as it was and the edit
// stays open with what was typed.
void TestAReportDialog::refusedNameKeepsRow()
{
    QFETCH(QString, engine);
    DialogFixture f(engine);
    ScriptedMessages messages;
    auto dlg = f.open();
    dlg->enableEditing();
    dlg->modifyRow();
    // A name of 101 letters, which the store turns down. commitRow must then return false after a
    // single message; the last check reads the store to see that the old name is still there.
    const QString tooLong(101, QLatin1Char('x'));
    dlg->nameEdit()->setText(tooLong);
    QVERIFY(!dlg->commitRow());
    QCOMPARE(messages.requests().size(), 1);
    QVERIFY(dlg->isEditingRow());
    QCOMPARE(dlg->nameEdit()->text(), tooLong);
    QCOMPARE(ReportTemplateStore(f.scratch.db()).list(kClass).first().name, QStringLiteral("标准入库单"));
}

void TestAReportDialog::deleteQuestion()
{
    QFETCH(QString, engine);
    DialogFixture f(engine);
    ScriptedMessages messages;
    auto dlg = f.open();
    dlg->enableEditing();
    // The answer has to be set before the click, because the click does not return until the
    // question has been answered.
    messages.answer(MsgNo);
    f.button(*dlg, "SptDelete")->click();
    QCOMPARE(messages.last().text, QStringLiteral("是否要删除该报表？"));
    QCOMPARE(messages.last().caption, QStringLiteral("操作提示"));
    QCOMPARE(messages.last().buttons, int(MsgYes | MsgNo));
    // No is the default button, so a hasty Enter keeps the report.
    QCOMPARE(messages.last().defaultButton, int(MsgNo));
    QCOMPARE(f.names(*dlg).size(), 1);
    messages.answer(MsgYes);
    f.button(*dlg, "SptDelete")->click();
    QVERIFY(dlg->list()->IsEmpty());
    QVERIFY(ReportTemplateStore(f.scratch.db()).list(kClass).isEmpty());
    // Editing is still switched on, but with the only row gone there is nothing left to delete, so
    // the button goes off again.
    QVERIFY(!f.button(*dlg, "SptDelete")->isEnabled());
}

// Checks the three keys on a shown dialog with its standard template as the current row: F9 and
// F10 reach the recording handlers, and Esc hides the window.
void TestAReportDialog::keys()
{
    QFETCH(QString, engine);
    DialogFixture f(engine);
    ScriptedMessages messages;
    auto dlg = f.open();
    dlg->show();
    key(dlg.get(), Qt::Key_F9);
    QCOMPARE(f.previewed, (QStringList{"标准入库单"}));
    QCOMPARE(f.previewedPages, 1);
    key(dlg.get(), Qt::Key_F10);
    QCOMPARE(f.printed, (QStringList{"标准入库单"}));
    // One value from the bill head, one from the second line and one amount: together they show
    // that both tables reached the print, and that 10.30 kept its last zero.
    QVERIFY(f.printedLines.contains(QStringLiteral("GJ261212001")));
    QVERIFY(f.printedLines.contains(QStringLiteral("滤清器")));
    QVERIFY(f.printedLines.contains(QStringLiteral("10.30")));
    key(dlg.get(), Qt::Key_Escape);
    QVERIFY(!dlg->isVisible());
    QVERIFY(messages.requests().isEmpty());
}

// Receipt rows are listed, named and deleted, but have no design, preview
// or print here.
void TestAReportDialog::receiptRowsDoNotPrint()
{
    QFETCH(QString, engine);
    DialogFixture f(engine);
    f.addRow(QStringLiteral("小票"), ReportTemplateStore::receiptType());
    auto dlg = f.open();
    dlg->enableEditing();
    dlg->show();
    // The receipt row is last in the list and the standard one first. Moving the cursor is enough
    // to switch the buttons, so no click is needed between the checks.
    dlg->list()->Last();
    for (const char *name : {"BtnDesign", "BtnPreview", "BtnPrint"})
        QVERIFY2(!f.button(*dlg, name)->isEnabled(), name);
    QVERIFY(f.button(*dlg, "SptModify")->isEnabled());
    key(dlg.get(), Qt::Key_F9);
    key(dlg.get(), Qt::Key_F10);
    QVERIFY(f.previewed.isEmpty() && f.printed.isEmpty());
    dlg->list()->First();
    QVERIFY(f.button(*dlg, "BtnPrint")->isEnabled());
}

// PrintByName looks a template up by name whatever row is current. An unknown name and a receipt
// template each give false and one message, with nothing printed; a standard template prints at
// once and gives true.
void TestAReportDialog::printByName()
{
    QFETCH(QString, engine);
    DialogFixture f(engine);
    ScriptedMessages messages;
    f.addRow(QStringLiteral("小票"), ReportTemplateStore::receiptType());
    auto dlg = f.open();
    QVERIFY(!dlg->PrintByName(QStringLiteral("无此报表")));
    QCOMPARE(messages.texts().size(), 1);
    QVERIFY(messages.texts().first().contains(QStringLiteral("无此报表")));
    QVERIFY(!dlg->PrintByName(QStringLiteral("小票")));
    QCOMPARE(messages.texts().size(), 2);
    QVERIFY(f.printed.isEmpty());
    QVERIFY(dlg->PrintByName(QStringLiteral("标准入库单")));
    QCOMPARE(f.printed, (QStringList{"标准入库单"}));
}

void TestAReportDialog::damagedTemplateSaysSo()
{
    QFETCH(QString, engine);
    DialogFixture f(engine);
    ScriptedMessages messages;
    // The bytes break off right after a key, so they cannot be read as a template.
    const ReportTemplateRow r = f.addRow(QStringLiteral("坏的"), ReportTemplateStore::standardType(), "{\"format\":");
    auto dlg = f.open();
    // The list also holds the sound standard template, so the damaged row has to be made current
    // by its id.
    dlg->list()->Locate(QStringLiteral("ID"), r.id);
    dlg->preview();
    dlg->print();
    dlg->enableEditing();
    bool designed = false;
    dlg->designHandler = [&](Report &, const std::function<bool(const Report &)> &) { designed = true; };
    dlg->design();
    QVERIFY(f.previewed.isEmpty() && f.printed.isEmpty() && !designed);
    // One message each from preview, print and design, and none of the three handlers was called.
    QCOMPARE(messages.texts().size(), 3);
    QVERIFY(messages.texts().first().contains(QStringLiteral("坏的")));
    // The stored bytes stay as they were.
    QCOMPARE(ReportTemplateStore(f.scratch.db()).data(r.id), QByteArray("{\"format\":"));
}

// Designing a new template starts on an empty report and stores the result
// in the row.
void TestAReportDialog::designSavedIntoRow()
{
    QFETCH(QString, engine);
    DialogFixture f(engine);
    ScriptedMessages messages;
    // No data is passed, so the designer must be handed a report without bands, titled with the
    // row's name.
    const ReportTemplateRow r = f.addRow(QStringLiteral("新报表"), ReportTemplateStore::standardType());
    auto dlg = f.open();
    dlg->list()->Locate(QStringLiteral("ID"), r.id);
    dlg->enableEditing();
    bool stored = false;
    // Stands in for the designer: it gets the report to change and a callback that stores it. A
    // QVERIFY failing in here leaves only the lambda; stored then stays false, which the check
    // after the click also catches.
    dlg->designHandler = [&](Report &report, const std::function<bool(const Report &)> &save) {
        QVERIFY(report.bands.empty());
        QCOMPARE(report.title, QStringLiteral("新报表"));
        report.addBand(BandKind::Title, QStringLiteral("T"))
            ->add<ReportExprItem>(QStringLiteral("No"), QRectF(0, 0, 40, 5))
            ->expression = QStringLiteral("Mstdataset.BillNo");
        stored = save(report);
        // A second save in the same session goes on from the new revision.
        stored = stored && save(report);
    };
    f.button(*dlg, "BtnDesign")->click();
    QVERIFY(stored);
    Report back;
    int revision = 0;
    QVERIFY(reporttemplate::load(ReportTemplateStore(f.scratch.db()).data(r.id, &revision), back));
    // Each save raises the revision by one, so two saves on a new row give 2. Had the second save
    // still named the starting revision, it would have been taken for a conflict.
    QCOMPARE(revision, 2);
    QVERIFY(back.band(QStringLiteral("T")));
    QVERIFY(messages.requests().isEmpty());
}

// A design saved after another counter saved the same template is refused
// with the offer to keep it as a new template.
void TestAReportDialog::designConflictOffersNewTemplate()
{
    QFETCH(QString, engine);
    DialogFixture f(engine);
    ScriptedMessages messages;
    // A second connection to the same database plays the other counter.
    auto other = f.scratch.connectAgain();
    auto dlg = f.open();
    dlg->enableEditing();
    const ReportTemplateRow std = ReportTemplateStore(f.scratch.db()).list(kClass).first();
    dlg->designHandler = [&](Report &report, const std::function<bool(const Report &)> &save) {
        {
            // The other counter saves after the dialog has loaded the report and before it stores
            // its own, so the dialog's revision is out of date by then. The transaction is
            // committed and closed before save is called.
            Transaction tx(*other);
            ReportTemplateStore(*other).saveData(tx, std.id, "theirs", std.revision);
            tx.commit();
        }
        messages.answer(MsgYes);
        report.title = QStringLiteral("mine");
        // With Yes, save counts as successful even though the design went into a new row; the
        // checks below find the other counter's bytes untouched and the design as order number 2.
        QVERIFY(save(report));
    };
    dlg->design();
    QCOMPARE(messages.requests().size(), 1);
    QVERIFY(messages.last().text.contains(QStringLiteral("另存为新报表")));
    QCOMPARE(ReportTemplateStore(f.scratch.db()).data(std.id), QByteArray("theirs"));
    const auto rows = ReportTemplateStore(f.scratch.db()).list(kClass);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.last().orderId, 2);
    Report mine;
    // The kept design must load as a real template, so the new row holds the report and not just a
    // name.
    QVERIFY(reporttemplate::load(ReportTemplateStore(f.scratch.db()).data(rows.last().id), mine));
    // Answering No keeps nothing of the design.
    dlg->list()->First();
    dlg->designHandler = [&](Report &report, const std::function<bool(const Report &)> &save) {
        {
            Transaction tx(*other);
            ReportTemplateStore(*other).saveData(tx, std.id, "again", std.revision + 1);
            tx.commit();
        }
        messages.answer(MsgNo);
        QVERIFY(!save(report));
    };
    dlg->design();
    QCOMPARE(ReportTemplateStore(f.scratch.db()).list(kClass).size(), 2);
}

// PrintReport of any window opens the installed dialog over the account
// set's list of its caption.
void TestAReportDialog::printReportOpensDialog()
{
    QFETCH(QString, engine);
    DialogFixture f(engine);
    ScriptedMessages messages;
    TdmdataUnit dm(f.scratch.params(), std::nullopt);
    RegisterReportWindows();
    QVERIFY(IsWindowClassRegistered(QStringLiteral("TFrmAReportDlg")));
    TFrmABase window;
    QStringList seen;
    // Queued beforehand because PrintReport returns only once its dialog is closed. The timer
    // fires while the dialog is open, notes its caption and row count, and presses Esc to let
    // PrintReport go on.
    QTimer::singleShot(0, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *dlg = qobject_cast<TFrmAReportDlg *>(w); dlg && dlg->isVisible()) {
                seen << dlg->reportClass() << QString::number(dlg->list()->RecordCount());
                QTest::keyClick(dlg, Qt::Key_Escape);
            }
    });
    window.PrintReport(kClass, f.head.get(), f.lines.get());
    QCOMPARE(seen, (QStringList{kClass, "1"}));
    QVERIFY(!messages.texts().contains(QStringLiteral("报表打印模块尚未安装")));
    // The installed dialog is program-wide, so it is taken out again before the next test runs.
    SetReportDialog(nullptr);
}

// Two rows for each engine, one with the shipped template and one with every text in another face.
void TestAReportDialog::printToPdfFileIsSearchable_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("family"); // empty: the template as shipped
    for (const QString &e : engines()) {
        engineRow(e, "shipped template") << QString();
        // A face without Chinese: its Chinese comes from a fallback face.
        engineRow(e, "template in a Latin face") << QStringLiteral("Arial");
    }
}

// 打印 to a PDF file through the print dialog: the file's text layer names
// the characters drawn, not the CJK radicals sharing their glyphs, so
// 车牌号, 金额 and 日期 are found, whatever face the template chose.
void TestAReportDialog::printToPdfFileIsSearchable()
{
    QFETCH(QString, engine);
    QFETCH(QString, family);
    DialogFixture f(engine);
    ScriptedMessages messages;
    const QString cls = QStringLiteral("美容结算单");
    auto money = [](const char *t) { return QVariant::fromValue(*Money::parse(QString::fromLatin1(t))); };
    auto head = table({{"BillNo", TFieldType::ftString, 30},
                       {"BillDate", TFieldType::ftDateTime},
                       {"CName", TFieldType::ftString, 100},
                       {"VIN", TFieldType::ftString, 30},
                       {"TotalAmount", TFieldType::ftCurrency},
                       {"Remark", TFieldType::ftString, 200}},
                      {{QStringLiteral("JS261212001"), QDateTime(QDate(2026, 12, 12), QTime(9, 30)),
                        QStringLiteral("李先生"), QStringLiteral("粤A12345"), money("10.30"), QStringLiteral("月底结")}});
    auto lines = table({{"SItemName", TFieldType::ftString, 60},
                        {"PayType", TFieldType::ftString, 20},
                        {"TimeAmount", TFieldType::ftCurrency},
                        {"O_ItemName", TFieldType::ftString, 100},
                        {"O_Qty", TFieldType::ftCurrency},
                        {"O_Price", TFieldType::ftCurrency},
                        {"O_Amount", TFieldType::ftCurrency}},
                       {{QStringLiteral("车身打蜡"), QStringLiteral("现金"), money("5.10"), QStringLiteral("车蜡"),
                         money("1"), money("5.20"), money("5.20")}});
    QString name = QStringLiteral("标准美容结算单");
    // Builds a copy of the shipped template with only the face changed, so both rows print the
    // same layout and data. For Arial the copy is stored as Arial结算单, and committed before the
    // dialog opens over its own connection.
    if (!family.isEmpty()) {
        ReportTemplateStore store(f.scratch.db());
        const auto shipped = store.findByName(cls, name);
        QVERIFY(shipped);
        Report report;
        QVERIFY(reporttemplate::load(store.data(shipped->id), report));
        for (const auto &band : report.bands)
            for (const auto &item : band->items)
                if (auto *t = dynamic_cast<ReportTextItem *>(item.get()))
                    t->font.family = family;
        name = family + QStringLiteral("结算单");
        Transaction tx(f.scratch.db());
        store.add(tx, cls, name, ReportTemplateStore::standardType(), reporttemplate::save(report));
        tx.commit();
    }
    // Made directly and not through open(), so printHandler stays unset and printing goes through
    // the real print form.
    TFrmAReportDlg dlg;
    QVERIFY(dlg.Open(&f.conn, cls, {head.get(), lines.get()}));

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("bill.pdf"));
    // Answers the question for a file name without opening a file dialog. The chooser is
    // program-wide, so the guard below puts it back even when a check ends the test early.
    SetPdfFileChooser([&](QWidget *, const QString &) { return pdf; });
    auto reset = qScopeGuard([] { SetPdfFileChooser({}); });
    QTimer chooser;
    chooser.setInterval(10);
    // PrintByName does not return while the print form is open, so a timer looks for the form
    // every 10 ms and fills it in from inside.
    connect(&chooser, &QTimer::timeout, [&] {
        auto *form = qobject_cast<TRptPrintForm *>(QApplication::activeModalWidget());
        if (!form)
            return;
        // Stopped before the click, because printing may process events and the timer could
        // otherwise fire again on the same form.
        chooser.stop();
        auto *printers = form->findChild<QListWidget *>(QStringLiteral("lstPrinters"));
        // Relies on the PDF file entry being the last in the printer list.
        printers->setCurrentRow(printers->count() - 1);
        form->findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
    });
    chooser.start();
    QVERIFY(dlg.PrintByName(name));
    QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('|'))));

    // Text taken from a PDF may have blanks between characters, so all are removed before the
    // search; the expected strings contain none.
    const QString text = withoutBlanks(pdfPages(pdf).join(QString()));
    for (const QString &expected : {QStringLiteral("车牌号"), QStringLiteral("粤A12345"), QStringLiteral("日期"),
                                    QStringLiteral("2026-12-12"), QStringLiteral("合计金额"), QStringLiteral("10.30"),
                                    QStringLiteral("车身打蜡"), QStringLiteral("车蜡")})
        QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" not in ") + text));
    // U+2E80 to U+2FDF holds the CJK radicals. The radical ⽇ (U+2F47), for instance, looks like 日
    // (U+65E5) but is another character, so a search for 日期 could miss it.
    for (const QChar c : text)
        QVERIFY2(c.unicode() < 0x2E80 || c.unicode() > 0x2FDF, qPrintable(text));
}

// Creates the QApplication that the dialogs need, then runs the test slots.
QTEST_MAIN(TestAReportDialog)
#include "tst_areportdialog.moc"
