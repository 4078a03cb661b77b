/*
 * Tests what the shell's base windows give their descendants: saving grid layouts to files,
 * reporting a failed save, passing data sets to the report dialog, and the default look. The
 * layout tests use a small window with two named grids and a temporary program folder, which must
 * exist before the save. Message boxes are captured, so a test can check that none appeared or
 * which kind did. The report test swaps in its own dialog handler and removes it at the end.
 */
#include "app/shell/widgets/ABusinessBase.h"
#include "framework/data/QzMemTable.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "framework/data/widgets/QzDBGridColumns.h"
#include "platform/MessageService.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace qz;
using namespace qz::test;

namespace {

// A list window with two data grids, as the stock and bill lists have.
class TwoGridList : public TFrmABusinessBase {
public:
    explicit TwoGridList(const QString &title = QStringLiteral("采购管理"))
    {
        setWindowTitle(title);
        auto *l = new QVBoxLayout(body());
        for (const char *name : {"DBGridMst", "DBGridDlt"}) {
            auto *g = new TQZDBGrid(body());
            // The object name matters: it becomes the second half of the layout file's name, as in
            // 采购管理DBGridMst.dbg.
            g->setObjectName(QString::fromLatin1(name));
            TQZColumn *c = g->Columns()->Add();
            c->SetFieldName(QStringLiteral("BillNo"));
            c->Title()->SetCaption(QStringLiteral("单号"));
            c->SetWidth(name[7] == 'M' ? 90 : 120);
            l->addWidget(g);
            grids << g;
        }
    }
    // Does not own the grids; their parent is the window's body, which deletes them.
    QList<TQZDBGrid *> grids;
};

} // namespace

class TestABase : public QObject {
    Q_OBJECT
private slots:
    void saveLayoutWritesOneFilePerGrid_data();
    void saveLayoutWritesOneFilePerGrid();
    void saveLayoutFailureIsReported();
    void printReportHandsOverTheDataSets();
    void listWindowLooks();
};

void TestABase::saveLayoutWritesOneFilePerGrid_data()
{
    QTest::addColumn<QString>("title");
    // The title as it should appear in the file name: each "/" becomes one "_", so 进/销/存 gives
    // 进_销_存.
    QTest::addColumn<QString>("namePrefix");
    QTest::newRow("plain title") << QStringLiteral("采购管理") << QStringLiteral("采购管理");
    // "/" cannot be in a file name: the file still lands in the program folder.
    QTest::newRow("slash in the title") << QStringLiteral("进/销/存") << QStringLiteral("进_销_存");
}

void TestABase::saveLayoutWritesOneFilePerGrid()
{
    QFETCH(QString, title);
    QFETCH(QString, namePrefix);
    TempAppDir dir;
    TwoGridList w(title);
    w.show();
    QCOMPARE(w.lblBillType()->text(), title);
    ScriptedMessages msgs;
    // A real click, so the button's connection to the save is tested too; the failure test calls
    // the handler directly.
    w.SpeedButton2()->click();
    QVERIFY(msgs.requests().isEmpty());
    // Each grid's file, named by the title text and the grid's name, loads
    // back into a grid with the saved width.
    for (TQZDBGrid *g : w.grids) {
        const QString file = dir.file(namePrefix + g->objectName() + QStringLiteral(".dbg"));
        QVERIFY2(QFile::exists(file), qPrintable(file));
        TQZDBGrid other;
        // No column is added to this grid by hand, so the single one counted below must come from
        // the file.
        other.Columns()->LoadFromFile(file);
        QCOMPARE(other.Columns()->Count(), 1);
        QCOMPARE(other.Columns()->GetColumn(0)->GetWidth(), g->Columns()->GetColumn(0)->GetWidth());
    }
}

void TestABase::saveLayoutFailureIsReported()
{
    TempAppDir dir;
    // A folder where the first file should go: the write cannot happen.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("采购管理DBGridMst.dbg")));
    // Keeps the default title 采购管理, because the folder made above blocks only the file built from
    // that title and DBGridMst.
    TwoGridList w;
    w.show();
    ScriptedMessages msgs;
    w.SpeedButton2Click();
    QCOMPARE(msgs.requests().size(), 1);
    QCOMPARE(msgs.last().kind, MsgKind::Error);
}

void TestABase::printReportHandsOverTheDataSets()
{
    struct Call {
        QString reportClass;
        QWidget *owner = nullptr;
        // Preset to a non-empty text, so the isEmpty check below passes only if the handler ran
        // and received an empty name.
        QString reportName = QStringLiteral("unset");
        QList<TDataSet *> sets;
    } call;
    SetReportDialog([&](const QString &cls, QWidget *owner, const QString &name, const QList<TDataSet *> &sets) {
        call = {cls, owner, name, sets};
    });
    TFrmABase w;
    TQzMemTable head, lines;
    w.PrintReport(QStringLiteral("工单管理"), &head, nullptr, &lines);
    QCOMPARE(call.reportClass, QStringLiteral("工单管理"));
    QCOMPARE(call.owner, &w);
    QVERIFY(call.reportName.isEmpty()); // the user chooses the template
    // Positions count: the null between head and lines stays in its place, and the two sets not
    // passed arrive as nulls, making five entries.
    QCOMPARE(call.sets, (QList<TDataSet *>{&head, nullptr, &lines, nullptr, nullptr}));
    // The handler writes to the local record by reference, so it must not stay installed once this
    // function has returned.
    SetReportDialog({});
}

void TestABase::listWindowLooks()
{
    TFrmABusinessBase w;
    w.setWindowTitle(QStringLiteral("库存管理"));
    // The window's own buttons go between 退出 and 保存格式.
    QToolButton *own = w.addToolButton(QStringLiteral("增加"));
    w.show();
    QCOMPARE(w.pnlleft()->width(), 72);
    QCOMPARE(w.BtnClose()->text(), QStringLiteral("退出"));
    QCOMPARE(w.SpeedButton2()->text(), QStringLiteral("保存格式"));
    // Compared after show(), because the buttons get their final positions from the layout. A
    // smaller y is higher up.
    QVERIFY(w.BtnClose()->y() < own->y());
    QVERIFY(own->y() < w.SpeedButton2()->y());
    QCOMPARE(w.lblBillType()->text(), QStringLiteral("库存管理"));
    QVERIFY(w.lblBillType()->font().bold());
    QCOMPARE(w.lblBillType()->font().pointSize(), 14);
    // Outside the main form's frame it still closes.
    QVERIFY(w.close());
    QVERIFY(!w.isVisible());
    // The plain base window has its own defaults, with a strip 41 wide against 72 in the list
    // window. It is never shown, so these values must already hold after construction.
    TFrmABase dialog;
    QCOMPARE(dialog.size(), QSize(638, 450));
    QCOMPARE(dialog.pnlleft()->width(), 41);
    QCOMPARE(dialog.pnlleft()->palette().color(QPalette::Window), QColor(181, 232, 227));
}

QTEST_MAIN(TestABase)
#include "tst_abase.moc"
