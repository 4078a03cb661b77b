/*
 * Tests the export of a grid to text, HTML, DBF and Excel, through the dialog TFrmTranOut and
 * through the functions beneath it. A typical test fills a MemGrid, chooses a format by index,
 * calls BtnOKClick directly and then looks at the dialog result, the messages held by
 * ScriptedMessages and the files in a temporary directory. Excel takes another path than the file
 * formats: its name comes from the AskFileName callback instead of the edit, and the finished
 * workbook goes to an opener, which OpenerScope replaces for the length of a test.
 */
#include "MemGridFixture.h"
#include "framework/controls/widgets/QzEdits.h"
#include "framework/data/QzImportSources.h"
#include "framework/data/widgets/QzDBGridServices.h"
#include "framework/data/widgets/QzTranOut.h"
#include "platform/MessageService.h"
#include "tests/support/FileSizeLimit.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace qz;
using namespace qz::test;

namespace {

QStringList filesIn(const QTemporaryDir &dir)
{
    // Hidden files are listed too, so a temporary file left beside the export would spoil the
    // comparison. Sorting by name gives the list a fixed order.
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// The opener of written workbooks for one test.
struct OpenerScope {
    QStringList opened;
    bool result = true;
    OpenerScope()
    {
        // The callback keeps a pointer to this object, so the object must stay in place while it
        // is installed, and the destructor takes the callback out again.
        SetExcelWorkbookOpener([this](const QString &f) {
            opened << f;
            return result;
        });
    }
    ~OpenerScope() { SetExcelWorkbookOpener({}); }
};

} // namespace

class TestTranOut : public QObject {
    Q_OBJECT

private slots:
    void captionsAndItems();
    void formatRule_data();
    void formatRule();
    void noFormatWritesNothing();
    void emptyNameStays_data();
    void emptyNameStays();
    void writesByFormat_data();
    void writesByFormat();
    void excelUnderChosenName();
    void fullDiskKeepsFileAndTells_data();
    void fullDiskKeepsFileAndTells();
    void excelWithoutProgramKeepsFile();
    void excelWithoutVisibleColumn();
    void noGridIsReported();
    void installKeepsOtherHooks();
};

void TestTranOut::captionsAndItems()
{
    MemGrid g(2);
    TFrmTranOut dlg(&g.grid);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("数据导出窗口"));
    QCOMPARE(dlg.RGPSelect()->title(), QStringLiteral("导出格式"));
    const QStringList items{"Word     OFFICE的Word格式", "Excel    OFFICE的Excel格式", "Txt      本文格式",
                            "Html     网页格式", "DBF      文件数据库格式"};
    for (int i = 0; i < items.size(); ++i)
        QCOMPARE(dlg.Item(i)->text(), items[i]);
    // No format is chosen at first; noFormatWritesNothing builds on this state.
    QCOMPARE(dlg.ItemIndex(), -1);
    QVERIFY(dlg.EdtFileName()->isEnabled());
    QCOMPARE(dlg.EdtFileName()->button()->hint(), QStringLiteral("请点击此按钮选定或设定数据..."));
    QCOMPARE(dlg.BtnOK()->text(), QStringLiteral("确定"));
    QCOMPARE(dlg.BtnCancel()->text(), QStringLiteral("取消"));
}

void TestTranOut::formatRule_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("Word") << 0 << false;
    QTest::newRow("Excel") << 1 << false;
    QTest::newRow("Txt") << 2 << true;
    QTest::newRow("Html") << 3 << true;
    QTest::newRow("DBF") << 4 << true;
}

void TestTranOut::formatRule()
{
    QFETCH(int, index);
    QFETCH(bool, enabled);
    MemGrid g(2);
    TFrmTranOut dlg(&g.grid);
    // Clicks the button itself instead of calling SetItemIndex, so the rule is tested by the way a
    // user reaches it.
    dlg.Item(index)->click();
    QCOMPARE(dlg.EdtFileName()->isEnabled(), enabled);
}

void TestTranOut::noFormatWritesNothing()
{
    QTemporaryDir dir;
    MemGrid g(2);
    ScriptedMessages messages;
    TFrmTranOut dlg(&g.grid);
    // With a usable name given, the missing format is the one reason left for writing nothing.
    dlg.EdtFileName()->setText(dir.filePath("x.txt"));
    dlg.BtnOKClick();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QVERIFY(filesIn(dir).isEmpty());
    QVERIFY(messages.requests().isEmpty());
}

void TestTranOut::emptyNameStays_data()
{
    QTest::addColumn<int>("index");
    QTest::newRow("Txt") << 2;
    QTest::newRow("Html") << 3;
    QTest::newRow("DBF") << 4;
}

void TestTranOut::emptyNameStays()
{
    QFETCH(int, index);
    MemGrid g(2);
    ScriptedMessages messages;
    TFrmTranOut dlg(&g.grid);
    dlg.SetItemIndex(index);
    // Blanks count as an empty name, so a test for zero length alone would not be enough.
    dlg.EdtFileName()->setText(QStringLiteral("   "));
    dlg.BtnOKClick();
    QCOMPARE(messages.texts(), QStringList{"文件名不能为空"});
    QCOMPARE(dlg.result(), int(QDialog::Rejected)); // still open: not accepted
}

void TestTranOut::writesByFormat_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("written");
    // The suffix is added when the name has none, so out becomes out.txt, while out.html in the
    // next row is kept and not doubled.
    QTest::newRow("Txt") << 2 << "out" << "out.txt";
    QTest::newRow("Html") << 3 << "out.html" << "out.html";
    QTest::newRow("DBF") << 4 << "out" << "out.dbf";
}

void TestTranOut::writesByFormat()
{
    QFETCH(int, index);
    QFETCH(QString, name);
    QFETCH(QString, written);
    QTemporaryDir dir;
    MemGrid g(3);
    g.customize({"Code", "Name", "Qty"}, {"编码", "名称", "数量"});
    // The hidden column must be left out: the text lines below hold code and quantity alone, and
    // the HTML must not contain its caption.
    g.column(1)->SetVisible(false);
    // Leaves the first record, so that finding C1 after the export proves the grid is back on the
    // row it started from, neither on C0 nor at the end.
    g.table.Next();
    ScriptedMessages messages;
    TFrmTranOut dlg(&g.grid);
    dlg.SetItemIndex(index);
    dlg.EdtFileName()->setText(dir.filePath(name));
    dlg.BtnOKClick();
    QCOMPARE(filesIn(dir), QStringList{written});
    QVERIFY(messages.requests().isEmpty());
    QCOMPARE(g.code(), QStringLiteral("C1"));
    QFile f(dir.filePath(written));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Text has no caption line: each record is one line of quoted values, parted by tabs and ended
    // by CR LF. The HTML does carry the captions.
    if (index == 2)
        QCOMPARE(bytes, QByteArray("\"C0\"\t\"0\"\r\n\"C1\"\t\"1\"\r\n\"C2\"\t\"2\"\r\n"));
    else if (index == 3)
        QVERIFY(bytes.contains("<th  >编码 </th>") && !bytes.contains("名称") && bytes.contains("rows = \"3\""));
}

void TestTranOut::excelUnderChosenName()
{
    QTemporaryDir dir;
    MemGrid g(3);
    g.customize({"Code", "Qty"}, {"编码", "数量"});
    OpenerScope opener;
    ScriptedMessages messages;
    TFrmTranOut dlg(&g.grid);
    QString askedSuffix;
    // Takes the place of the file dialog. It answers without a suffix, so the export has to turn
    // book into book.xlsx itself; the suffix it is asked for has no dot.
    dlg.AskFileName = [&](const QString &suffix, const QString &) {
        askedSuffix = suffix;
        return dir.filePath("book");
    };
    dlg.SetItemIndex(1);
    dlg.BtnOKClick();
    QCOMPARE(askedSuffix, QStringLiteral("xlsx"));
    QCOMPARE(opener.opened, QStringList{dir.filePath("book.xlsx")});
    QCOMPARE(filesIn(dir), QStringList{"book.xlsx"});
    // Rows and columns count from 1. Row 1 holds the captions, so the three records C0 to C2 fill
    // rows 2 to 4.
    const importsource::SheetCells cells = importsource::readXlsxSheet(dir.filePath("book.xlsx"), 10, 10);
    QCOMPARE(cells.text(1, 1), QStringLiteral("编码"));
    QCOMPARE(cells.text(4, 1), QStringLiteral("C2"));
    QCOMPARE(cells.text(4, 2), QStringLiteral("2"));
    QVERIFY(messages.requests().isEmpty());
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
}

void TestTranOut::fullDiskKeepsFileAndTells_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("written");
    QTest::newRow("Excel") << 1 << "book.xlsx";
    QTest::newRow("Txt") << 2 << "out.txt";
    QTest::newRow("Html") << 3 << "out.html";
    QTest::newRow("DBF") << 4 << "out.dbf";
}

// 数据输出 on a disk with no room left: the file exported before stays as
// it was, a message says it was not saved and why, and a workbook that was
// not written whole is not opened.
void TestTranOut::fullDiskKeepsFileAndTells()
{
    QFETCH(int, index);
    QFETCH(QString, written);
    QTemporaryDir dir;
    const QString file = dir.filePath(written);
    MemGrid g(20);
    OpenerScope opener;
    ScriptedMessages messages;
    // Each run uses a new dialog. The name is supplied both ways, because Excel asks for it and
    // the other formats read the edit.
    const auto exportOnce = [&] {
        TFrmTranOut dlg(&g.grid);
        dlg.AskFileName = [&](const QString &, const QString &) { return file; };
        dlg.SetItemIndex(index);
        dlg.EdtFileName()->setText(file);
        dlg.BtnOKClick();
    };
    exportOnce();
    QVERIFY(messages.requests().isEmpty());
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray whole = f.readAll();
    f.close();
    // Guards the test itself: a file of 64 bytes or less would fit under the limit below, and the
    // second export would not fail.
    QVERIFY(whole.size() > 64);
    {
        // The inner block ends the limit before the file is read back and compared.
        FileSizeLimit limit(64);
        exportOnce();
    }
    // Opened again by name, so that a file put in the place of the old one would be noticed as
    // well.
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll() == whole);
    QCOMPARE(filesIn(dir), QStringList{written});
    QCOMPARE(messages.requests().size(), 1);
    QVERIFY2(messages.last().text.contains(QStringLiteral("未能保存")), qPrintable(messages.last().text));
    QVERIFY2(messages.last().text.contains(QDir::toNativeSeparators(file)), qPrintable(messages.last().text));
    // The one opening comes from the first Excel export, which succeeded. The failed one must not
    // add a second, and the other formats do not use the opener.
    QCOMPARE(opener.opened.size(), index == 1 ? 1 : 0);
}

void TestTranOut::excelWithoutProgramKeepsFile()
{
    QTemporaryDir dir;
    MemGrid g(2);
    OpenerScope opener;
    opener.result = false;
    ScriptedMessages messages;
    // The result covers the opening as well as the writing: it is false here although the workbook
    // is complete on disk.
    QVERIFY(!ExportGridToExcelFile(&g.grid, dir.filePath("a.xlsx"), QStringLiteral("标题"), QStringLiteral("脚注")));
    QCOMPARE(messages.texts(), QStringList{"没有发现Excel!"});
    QCOMPARE(filesIn(dir), QStringList{"a.xlsx"});
    const importsource::SheetCells cells = importsource::readXlsxSheet(dir.filePath("a.xlsx"), 10, 10);
    QCOMPARE(cells.text(1, 1), QStringLiteral("标题"));
    // Title, captions and two records take rows 1 to 4, which puts the footnote in row 5.
    QCOMPARE(cells.text(5, 1), QStringLiteral("脚注"));
}

void TestTranOut::excelWithoutVisibleColumn()
{
    QTemporaryDir dir;
    MemGrid g(2);
    g.customize({"Code"});
    g.column(0)->SetVisible(false);
    OpenerScope opener;
    ScriptedMessages messages;
    QVERIFY(!ExportGridToExcelFile(&g.grid, dir.filePath("a.xlsx")));
    QCOMPARE(messages.texts(), QStringList{QString::fromUtf16(NoVisibleColumnText)});
    // The refusal has to come before the file is created: nothing is opened and nothing is left in
    // the directory.
    QVERIFY(opener.opened.isEmpty());
    QVERIFY(filesIn(dir).isEmpty());
}

void TestTranOut::noGridIsReported()
{
    QVERIFY_THROWS_EXCEPTION(TQZDBToTextError, SaveGridToFile(TQZDatasetToText(), nullptr, QStringLiteral("x")));
    try {
        SaveGridToFile(TQZDataSetToHTML(), nullptr, QStringLiteral("x"));
    } catch (const TQZDBToTextError &e) {
        QCOMPARE(e.message(), QStringLiteral("网格参数不存在"));
    }
}

void TestTranOut::installKeepsOtherHooks()
{
    DBGridHooks h;
    int charts = 0;
    h.showGridChart = [&](TQZCustomDBGrid *) { ++charts; };
    SetDBGridHooks(h);
    // The chart hook is already set, so the installation must add its own entry to the current
    // hooks instead of replacing the whole set. Calling the hook afterwards proves it is still the
    // same function.
    InstallGridExport();
    QVERIFY(CurrentDBGridHooks().showTranOut);
    QVERIFY(CurrentDBGridHooks().showGridChart);
    CurrentDBGridHooks().showGridChart(nullptr);
    QCOMPARE(charts, 1);
    // The chart hook refers to the local counter, so it must be gone before this function returns.
    SetDBGridHooks({});
}

QTEST_MAIN(TestTranOut)
#include "tst_tranout.moc"
