#include "app/shell/QueryLibrary.h"
#include "app/shell/widgets/AMain.h"
#include "app/shell/widgets/WindowRegistry.h"
#include "app/stock/widgets/StockMasterWindows.h"
#include "app/stock/widgets/StorageWindows.h"
#include "framework/controls/widgets/QzDBEdits.h"
#include "framework/data/QzADODB.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "platform/Field.h"
#include "tests/app/shell/ShellWindowSupport.h"
#include "tests/app/stock/StockTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

using namespace qz;
using namespace qz::test;

class TestMasterWindows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void opensFromMenu_data();
    void opensFromMenu();
    void storageEditorRefusesATakenCode();
    void storageEditorRefusesATakenCode_data() { addEngineRows(); }
    void storagePicker();
    void storagePicker_data() { addEngineRows(); }
    void storageList();
    void storageList_data() { addEngineRows(); }

private:
    std::unique_ptr<TempAppDir> m_appDir;
};

namespace {

std::unique_ptr<TFrmAMain> makeMain()
{
    auto main = std::make_unique<TFrmAMain>();
    main->setLoginRunner([] { appSession().currentUserCode = QStringLiteral("u1"); });
    main->FormShowFirst();
    return main;
}

template <typename T> T *findButton(QWidget *w, const QString &text)
{
    for (T *b : w->findChildren<T *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

void addStorage(Database &db, const char *no, const char *name)
{
    db.exec(QStringLiteral("INSERT INTO tStorage (StorageNo, StorageName, Remark) VALUES (?, ?, '')"),
            {QString::fromUtf8(no), QString::fromUtf8(name)});
}

} // namespace

void TestMasterWindows::initTestCase()
{
    m_appDir = std::make_unique<TempAppDir>(); // layout files go here
    SetQueryLibraryPath(QStringLiteral("/nonexistent/libControl.so"));
}

void TestMasterWindows::init()
{
    RegisterStockMasterWindows();
}

void TestMasterWindows::opensFromMenu_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("windowTitle");
    QTest::addColumn<bool>("modal");
    QTest::newRow("仓库档案") << "仓库档案" << "仓库档案" << false;
}

// Each window opens from its menu caption (offscreen).
void TestMasterWindows::opensFromMenu()
{
    QFETCH(QString, caption);
    QFETCH(QString, windowTitle);
    QFETCH(bool, modal);
    ShellServicesFixture f(QStringLiteral("sqlite"));
    f.granted << QStringLiteral("主-") + caption;
    auto main = makeMain();
    ScriptedMessages msgs;
    QAction *action = main->actionOf(caption);
    QVERIFY(action);
    QVERIFY(action->isEnabled());
    QString seen;
    if (modal)
        whenShown<QDialog>([&](QDialog *d) {
            seen = d->windowTitle();
            d->reject();
        });
    action->trigger();
    if (!modal) {
        QCOMPARE(main->childForms().size(), 1);
        seen = main->childForms().first()->windowTitle();
    }
    QCOMPARE(seen, windowTitle);
    QVERIFY2(msgs.texts().isEmpty(), qPrintable(msgs.texts().join(QLatin1Char('|'))));
}

// "001" exists: the editor says so and posts nothing.
void TestMasterWindows::storageEditorRefusesATakenCode()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    addStorage(f.db(), "001", "总仓");
    ScriptedMessages msgs;
    TFrmAStorageEdit editor;
    editor.editNew();
    editor.dataSet()->FindField(QStringLiteral("StorageNo"))->setAsString(QStringLiteral("001 "));
    QVERIFY(!editor.SaveExitClick());
    QCOMPARE(msgs.texts(), QStringList{"此仓库已经存在,请重新更改!"});
    QVERIFY(isEditState(editor.dataSet()->State()));
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM tStorage")).toInt(), 1);

    editor.dataSet()->FindField(QStringLiteral("StorageNo"))->setAsString(QStringLiteral(" 002 "));
    editor.dataSet()->FindField(QStringLiteral("StorageName"))->setAsString(QStringLiteral("配件仓"));
    QVERIFY(editor.SaveExitClick());
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT StorageName FROM tStorage WHERE StorageNo = '002'")).toString(),
             QStringLiteral("配件仓"));
}

// The picker: its search on opening, a name fragment, a pick, and Esc
// that leaves the pick empty.
void TestMasterWindows::storagePicker()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    addStorage(f.db(), "W01", "总仓");
    addStorage(f.db(), "W02", "配件仓");
    {
        TFrmaSelectStorage picker;
        picker.setAttribute(Qt::WA_DeleteOnClose, false);
        picker.show();
        QCOMPARE(picker.query()->RecordCount(), 2);
        QTest::keyClick(&picker, Qt::Key_Escape);
        QCOMPARE(picker.PickedStorageNo, QString());
    }
    TFrmaSelectStorage picker;
    picker.setAttribute(Qt::WA_DeleteOnClose, false);
    picker.show();
    picker.edtName()->setText(QStringLiteral("配件"));
    QTest::keyClick(&picker, Qt::Key_F12);
    QCOMPARE(picker.query()->RecordCount(), 1);
    picker.PickCurrent();
    QCOMPARE(picker.PickedStorageNo, QStringLiteral("W02"));
    QCOMPARE(picker.PickedStorageName, QStringLiteral("配件仓"));
    QVERIFY(!picker.isVisible());
}

// The list: rows on opening, a new warehouse through the editor, the code
// read-only in the edit tab, a delete after the question.
void TestMasterWindows::storageList()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    f.granted << "仓库档案-增加" << "仓库档案-删除";
    addStorage(f.db(), "W01", "总仓");
    ScriptedMessages msgs;
    TFrmAStorage list;
    list.setAttribute(Qt::WA_DeleteOnClose, false);
    list.show();
    QCOMPARE(list.QryMain()->RecordCount(), 1);
    QVERIFY(list.edtStorageNo()->GetReadOnly());
    QCOMPARE(list.tabs()->tabText(0), QStringLiteral("仓库编辑"));

    whenShown<TFrmAStorageEdit>([](TFrmAStorageEdit *editor) {
        editor->dataSet()->FindField(QStringLiteral("StorageNo"))->setAsString(QStringLiteral("W02"));
        editor->dataSet()->FindField(QStringLiteral("StorageName"))->setAsString(QStringLiteral("二号仓"));
        editor->SaveExitClick();
    });
    list.AddClick();
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM tStorage")).toInt(), 2);
    QCOMPARE(list.QryMain()->RecordCount(), 2);

    msgs.answer(MsgCancel);
    list.DeleteClick();
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM tStorage")).toInt(), 2);
    msgs.answer(MsgOk);
    list.DeleteClick();
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM tStorage")).toInt(), 1);
    QCOMPARE(msgs.texts(), (QStringList{"是否要删除。", "是否要删除。"}));

    list.EditClick(); // no right: refused with the message
    QCOMPARE(msgs.texts().last(), QStringLiteral("对不起你没有 [修改] 的权限"));
}

QTEST_MAIN(TestMasterWindows)
#include "tst_masterwindows.moc"
