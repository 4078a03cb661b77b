/*
 * Drives the date picker as a user would and checks what reaches the table behind the field.
 * Picking by Enter or double click puts the record in edit mode with the new date, Esc leaves it
 * alone, and a refused date keeps the picker open. The picker deletes itself after closing, so the
 * tests hold it in a QPointer. PickFieldDate wraps the same window in a modal call.
 */
#include "framework/controls/widgets/QzCalendar.h"
#include "framework/controls/widgets/QzStdCtrls.h"
#include "framework/data/QzMemTable.h"
#include "framework/data/widgets/QZSetQueryDate.h"
#include "platform/Clock.h"
#include "platform/MessageService.h"

#include <QPointer>
#include <QTest>
#include <QTimer>

using namespace qz;

namespace {

// A table with one record: a date, opened and browsing.
std::unique_ptr<TQzMemTable> makeTable()
{
    auto t = std::make_unique<TQzMemTable>();
    t->FieldDefs().Add(QStringLiteral("BillDate"), TFieldType::ftDate);
    t->CreateTable();
    t->Open();
    t->AppendRecord({QDate(2001, 2, 3)});
    t->First();
    return t;
}

// The picker showing for `field`, with the calendar on `date`.
TFrmSetQueryDate *openPicker(TField *field, const QDate &date)
{
    // No parent and no owner here: the picker frees itself once closed, so callers must not delete
    // it.
    auto *picker = new TFrmSetQueryDate;
    picker->SetField(field);
    picker->show();
    // Set after show(), because showing moves the calendar to today and would overwrite the date.
    picker->Calendar()->Date().SetDateTime(date);
    return picker;
}

} // namespace

class TestSetQueryDate : public QObject {
    Q_OBJECT
private slots:
    void opensOnToday();
    void picks_data();
    void picks();
    void escLeavesFieldAlone();
    void refusedDateKeepsPickerOpen();
    void pickFieldDateIsModal();
};

void TestSetQueryDate::opensOnToday()
{
    QPointer<TFrmSetQueryDate> picker = openPicker(nullptr, QDate(2000, 1, 1));
    // The calendar stands on 2000-01-01 now; showing the window again must bring it back to today.
    picker->hide();
    picker->show();
    QCOMPARE(picker->Calendar()->Date().AsDateTime(), picker->Calendar()->Date().Today());
    QCOMPARE(picker->windowTitle(), QStringLiteral("选择日期"));
    QVERIFY(!picker->PnlTop()->isVisible());
    picker->close();
}

void TestSetQueryDate::picks_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("enter") << "enter";
    QTest::newRow("double click on a day") << "dblclick";
}

void TestSetQueryDate::picks()
{
    QFETCH(QString, how);
    auto t = makeTable();
    TField *f = t->FieldByName(QStringLiteral("BillDate"));
    QPointer<TFrmSetQueryDate> picker = openPicker(f, QDate(2024, 3, 5));
    QVERIFY(QTest::qWaitForWindowActive(picker));
    if (how == "enter") {
        QTest::keyClick(picker->Calendar(), Qt::Key_Return);
    } else {
        TQZCustomCalendar *cal = picker->Calendar();
        // Aims at the selected day's own cell, so the double click picks 2024-03-05 and not a
        // neighbour.
        const QPoint day = cal->Layout().Cell(cal->Date().SelectedCell()).center();
        QTest::mouseDClick(cal, Qt::LeftButton, {}, day);
    }
    // The picker may be gone already, which counts as accepted.
    QCOMPARE(picker ? picker->result() : QDialog::Accepted, int(QDialog::Accepted));
    // Deferred deletes wait for an event loop, and none is running here, so they are delivered by
    // hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(picker.isNull());
    // Left in edit mode with the new date, not posted.
    QCOMPARE(t->State(), TDataSetState::dsEdit);
    QCOMPARE(f->AsString(), QStringLiteral("2024-03-05"));
    t->Cancel();
    QCOMPARE(f->AsString(), QStringLiteral("2001-02-03"));
}

void TestSetQueryDate::escLeavesFieldAlone()
{
    auto t = makeTable();
    TField *f = t->FieldByName(QStringLiteral("BillDate"));
    QPointer<TFrmSetQueryDate> picker = openPicker(f, QDate(2024, 3, 5));
    QVERIFY(QTest::qWaitForWindowActive(picker));
    QTest::keyClick(picker->Calendar(), Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(picker.isNull());
    // Still browsing: Esc must not even start an edit.
    QCOMPARE(t->State(), TDataSetState::dsBrowse);
    QCOMPARE(f->AsString(), QStringLiteral("2001-02-03"));
}

void TestSetQueryDate::refusedDateKeepsPickerOpen()
{
    ScriptedMessages messages;
    auto t = makeTable();
    // Set after the record is in, since filling the table needs write access.
    t->setReadOnly(true);
    QPointer<TFrmSetQueryDate> picker = openPicker(t->FieldByName(QStringLiteral("BillDate")), QDate(2024, 3, 5));
    picker->PickDate();
    // The refusal is reported once, to the scripted messages instead of a real box that would
    // block the test.
    QCOMPARE(messages.requests().size(), 1);
    QVERIFY(picker->isVisible());
    picker->close();
}

void TestSetQueryDate::pickFieldDateIsModal()
{
    auto t = makeTable();
    TField *f = t->FieldByName(QStringLiteral("BillDate"));
    // Fixes today's date, which the picker opens on and Enter then accepts; it must outlive the
    // PickFieldDate call.
    const FixedClock clock(QDate(2030, 7, 14));
    // Queued beforehand because PickFieldDate blocks; the timer fires inside the dialog's own
    // event loop.
    QTimer::singleShot(0, [] {
        auto *picker = qobject_cast<TFrmSetQueryDate *>(QApplication::activeModalWidget());
        QVERIFY(picker);
        QVERIFY(QTest::qWaitForWindowActive(picker));
        QTest::keyClick(picker->Calendar(), Qt::Key_Return);
    });
    PickFieldDate(f);
    QCOMPARE(f->AsString(), QStringLiteral("2030-07-14"));
}

QTEST_MAIN(TestSetQueryDate)
#include "tst_setquerydate.moc"
