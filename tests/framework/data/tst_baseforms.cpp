/*
 * Tests the base form and the base dialog with real windows and synthesized key and mouse events.
 * A recording subclass writes its hooks and the keys it sees into a string log, and the dressing
 * callback writes into the same log, so one comparison proves the order of them. The dialog tests
 * check the panel layout and that closing destroys the object. The dressing is static and shared
 * by the forms, so it is reset after each test function.
 */
#include "framework/controls/widgets/QzStdCtrls.h"
#include "framework/data/widgets/Base.h"
#include "framework/data/widgets/DlgBase.h"

#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

using namespace qz;

namespace {

// A framework form with one edit that records what happens in order.
class RecordingForm : public TFrmBase {
public:
    RecordingForm()
    {
        edit = new QLineEdit(this);
        auto *box = new QVBoxLayout(this);
        box->addWidget(edit);
    }
    QLineEdit *edit;
    QStringList log;
    bool eatF5 = false;

protected:
    bool FormKeyDown(QKeyEvent *event) override
    {
        // Logged before the decision, so an eaten key counts as seen as well. Returning true stops
        // the key here; other keys go on to the base class.
        log << QStringLiteral("key %1").arg(event->key());
        if (eatF5 && event->key() == Qt::Key_F5)
            return true;
        return TFrmBase::FormKeyDown(event);
    }
    void DoShowing() override { log << QStringLiteral("showing"); }
    void DoShown() override { log << QStringLiteral("shown"); }
};

void flushDeletes()
{
    // Closing with WA_DeleteOnClose only posts the deletion. This delivers it at once, and the
    // null receiver means for any object.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TestBaseForms : public QObject {
    Q_OBJECT
private slots:
    // A dressing may capture a local form by reference, so it must be gone before the next test
    // shows a form. QtTest calls this after a failed test too.
    void cleanup() { TFrmBase::SetFormDressing({}); }
    void showRunsHooksAroundDressing();
    void formSeesKeysFirstOncePerKey();
    void escClosesFromAFocusedControl();
    void dialogBaseLayout();
    void dialogBaseFreesItselfOnClose_data();
    void dialogBaseFreesItselfOnClose();
};

void TestBaseForms::showRunsHooksAroundDressing()
{
    RecordingForm form;
    // "other" would show up in the log if the dressing were handed a widget that is not the form
    // itself.
    TFrmBase::SetFormDressing([&](QWidget *w) { form.log << (w == &form ? "dressed" : "other"); });
    form.show();
    QCOMPARE(form.log, QStringList({"showing", "dressed", "shown"}));
    form.hide();
    form.show();
    // Hiding logs nothing and the second show runs the three steps again, so 3 + 3 = 6.
    QCOMPARE(form.log.size(), 6);
    QCOMPARE(form.font().pixelSize(), 12);
}

void TestBaseForms::formSeesKeysFirstOncePerKey()
{
    RecordingForm form;
    form.eatF5 = true;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.edit->setFocus();
    // Drops the "showing" and "shown" entries left by the show above.
    form.log.clear();

    // A key the edit ignores travels on to the form: still seen once.
    QTest::keyClick(form.edit, Qt::Key_F6);
    QCOMPARE(form.log, QStringList({QStringLiteral("key %1").arg(Qt::Key_F6)}));
    // An eaten key never reaches the edit.
    form.edit->clear();
    form.log.clear();
    QTest::keyClick(form.edit, Qt::Key_F5);
    QTest::keyClick(form.edit, Qt::Key_A);
    // One entry each for F5 and A. The lone "a" in the edit shows that A passed through after
    // being logged.
    QCOMPARE(form.log.size(), 2);
    QCOMPARE(form.edit->text(), QStringLiteral("a"));
}

void TestBaseForms::escClosesFromAFocusedControl()
{
    RecordingForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.edit->setFocus();
    QTest::keyClick(form.edit, Qt::Key_Escape);
    QVERIFY(!form.isVisible());
    // A form that is closed no longer watches keys.
    QLineEdit other;
    other.show();
    // The form is hidden but still alive, so a key watcher left behind would log the next key
    // here.
    form.log.clear();
    QTest::keyClick(&other, Qt::Key_Escape);
    QVERIFY(form.log.isEmpty());
}

void TestBaseForms::dialogBaseLayout()
{
    TFrmDlgBase dlg;
    // This dialog lives on the stack, so closing must not delete it.
    dlg.setAttribute(Qt::WA_DeleteOnClose, false);
    dlg.resize(300, 200);
    dlg.show();
    QCOMPARE(dlg.PnlTop()->height(), 39);
    QCOMPARE(dlg.PnlLeft()->width(), 56);
    QCOMPARE(dlg.PnlRight()->width(), 73);
    QCOMPARE(dlg.PnlTop()->objectName(), QStringLiteral("PnlTop"));
    QCOMPARE(dlg.Pnlcenter()->parentWidget(), dlg.PnlTop());
    QCOMPARE(dlg.BtnClose()->caption(), QStringLiteral("退出"));
    QCOMPARE(dlg.BtnClose()->toolTip(), QStringLiteral("退出当前模块"));
    QVERIFY(!dlg.BtnClose()->glyph().isNull());
    QCOMPARE(dlg.BtnClose()->glyphLayout(), GlyphTop);
    // The button sits at the right edge of its panel (inside its bevel).
    QVERIFY(dlg.PnlRight()->width() - dlg.BtnClose()->geometry().right() <= 2);
    QVERIFY(dlg.BtnClose()->geometry().left() > 2);
    QVERIFY(dlg.Client()->geometry().top() >= 39);
}

void TestBaseForms::dialogBaseFreesItselfOnClose_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("button") << "button";
    QTest::newRow("esc") << "esc";
}

void TestBaseForms::dialogBaseFreesItselfOnClose()
{
    QFETCH(QString, how);
    // The dialog deletes itself, so it is made on the heap, and the QPointer turns null once it is
    // destroyed.
    QPointer<TFrmDlgBase> dlg = new TFrmDlgBase;
    dlg->show();
    QVERIFY(QTest::qWaitForWindowActive(dlg));
    if (how == "button")
        QTest::mouseClick(dlg->BtnClose(), Qt::LeftButton, {}, QPoint(20, 20));
    else
        QTest::keyClick(dlg, Qt::Key_Escape);
    flushDeletes();
    QVERIFY(dlg.isNull());
}

QTEST_MAIN(TestBaseForms)
#include "tst_baseforms.moc"
