#include "app/documents/DocumentRecord.h"
#include "app/documents/DocumentStore.h"
#include "app/stock/widgets/ReceivRecord.h"
#include "framework/data/QzMemTable.h"
#include "platform/Field.h"
#include "platform/MessageService.h"
#include "tests/app/shell/ShellWindowSupport.h"
#include "tests/app/stock/StockTestSupport.h"

#include <QtTest>

#include <memory>

using namespace qz;
using namespace qz::test;

// The rows of a stock document's payment dialog write back only what the
// operator changed, and never over a row another counter changed since the
// list showed it.
class TestStalePaymentRows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void rowWrittenBackFromTheList_data();
    void rowWrittenBackFromTheList();
    void rowCorrectedTwice_data();
    void rowCorrectedTwice();

private:
    std::unique_ptr<TempAppDir> m_appDir;
};

namespace {

const QString kElsewhere = QStringLiteral("这条记录已在其他电脑上被修改或删除,本次修改没有保存,已重新显示保存的内容!");

// The stored rows (amount:remark) | Payed | the list's amounts.
QString state(Database &db, const DocumentKind &kind, TFrmStockBillPayment *d)
{
    QStringList stored;
    SqlQuery q(db, QStringLiteral("SELECT Amount, Remark FROM %1 ORDER BY ID").arg(kind.paymentTable));
    q.exec();
    while (q.next())
        stored << Money::fromVariant(q.value(0)).toString() + ':' + q.value(1).toString();
    QStringList shown;
    for (d->rows()->First(); !d->rows()->Eof(); d->rows()->Next())
        shown << Money::fromVariant(d->rows()->FieldByName(QStringLiteral("Amount"))->Value()).toString();
    return stored.join(',') + '|' +
           Money::fromVariant(db.scalar(QStringLiteral("SELECT Payed FROM %1").arg(kind.headTable))).toString() + '|' +
           shown.join(',');
}

// Document D1 with Payed 30.00 and one payment row of `columns` (BillNo
// added), its payment dialog of class `dialog` open on 20.00 due.
TFrmStockBillPayment *openPaidDocument(Database &db, const QString &dialog, const QString &columns,
                                       const QVariantList &values)
{
    TFrmStockBillPayment *d = makeReceivRecord(dialog, nullptr);
    if (!d)
        return nullptr;
    const DocumentKind &kind = *d->kind().doc;
    db.exec(QStringLiteral("INSERT INTO %1 (BillNo, Payed) VALUES ('D1', 30)").arg(kind.headTable));
    db.exec(QStringLiteral("INSERT INTO %1 (BillNo, %2) VALUES ('D1'%3)")
                .arg(kind.paymentTable, columns, QStringLiteral(", ?").repeated(values.size())),
            values);
    d->DocBillNo = QStringLiteral("D1");
    d->DocHeadId = db.scalar(QStringLiteral("SELECT ID FROM %1").arg(kind.headTable)).toLongLong();
    d->setAmountDue(m("20"));
    d->PrepareForBill();
    d->show();
    return d;
}

} // namespace

void TestStalePaymentRows::initTestCase()
{
    m_appDir = std::make_unique<TempAppDir>();
}

// A document paid 30.00, its payment dialog open; another counter lowers
// the payment to 10.00 (Payed 10.00). A remark or an amount corrected in
// the stale list, the row deleted there, or a correction still typed when
// 确定 is pressed: nothing written or recorded, the message, the list as
// stored. A row nobody else changed corrects and deletes as before.
void TestStalePaymentRows::rowWrittenBackFromTheList_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("dialog"); // its class
    QTest::addColumn<bool>("stale");
    QTest::addColumn<QString>("action");   // remark | amount | delete | ok (a remark typed, then 确定)
    QTest::addColumn<QString>("expected"); // messages | state()
    const QString asStored = kElsewhere + "|10.0000:|10.0000|10.0000";
    for (const QString &e : engines()) {
        for (const char *dialog : {"TFrmReceivRecord2", "TFrmReceivRecord1"}) {
            const QString c = QString::fromLatin1(dialog);
            engineRow(e, c + ", stale row, remark corrected") << c << true << "remark" << asStored;
            engineRow(e, c + ", stale row, amount corrected") << c << true << "amount" << asStored;
            engineRow(e, c + ", stale row deleted") << c << true << "delete" << asStored;
            engineRow(e, c + ", stale row typed, 确定") << c << true << "ok" << asStored + "|open";
            engineRow(e, c + ", remark corrected") << c << false << "remark" << "|30.0000:改|30.0000|30.0000";
            engineRow(e, c + ", amount corrected") << c << false << "amount" << "|25.0000:|25.0000|25.0000";
            engineRow(e, c + ", deleted") << c << false << "delete" << "||0.0000|";
        }
    }
}

void TestStalePaymentRows::rowWrittenBackFromTheList()
{
    QFETCH(QString, engine);
    QFETCH(QString, dialog);
    QFETCH(bool, stale);
    QFETCH(QString, action);
    QFETCH(QString, expected);
    ShellServicesFixture f(engine);
    Database &db = f.db();
    ScriptedMessages messages;
    TFrmStockBillPayment *d = openPaidDocument(db, dialog, QStringLiteral("Amount, acctype"), {30, QStringLiteral("现金")});
    QVERIFY(d);
    const DocumentKind &kind = *d->kind().doc;
    if (stale) {
        db.exec(QStringLiteral("UPDATE %1 SET Amount = 10").arg(kind.paymentTable));
        db.exec(QStringLiteral("UPDATE %1 SET Payed = 10").arg(kind.headTable));
    }
    d->rows()->First();
    QString open;
    if (action == "delete") {
        d->rows()->Delete();
    } else {
        d->rows()->Edit();
        if (action == "amount")
            d->rows()->FindField(QStringLiteral("Amount"))->setText(QStringLiteral("25"));
        else
            d->rows()->FindField(QStringLiteral("Remark"))->setAsString(QStringLiteral("改"));
        if (action == "ok")
            open = d->Button1Click() || !d->isVisible() ? QStringLiteral("|closed") : QStringLiteral("|open");
        else
            d->rows()->Post();
    }
    QCOMPARE(messages.texts().join(';') + '|' + state(db, kind, d) + open, expected);
    d->close();
}

void TestStalePaymentRows::rowCorrectedTwice_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("dialog");     // its class
    QTest::addColumn<QStringList>("edits");  // each posted on its own: field=text
    QTest::addColumn<QString>("elsewhere");  // a column another counter stores before the first edit
    QTest::addColumn<QString>("expected");   // messages | ReceivTime BNO Remark stored
    for (const QString &e : engines()) {
        for (const char *dialog : {"TFrmReceivRecord2", "TFrmReceivRecordT2", "TFrmReceivRecord1", "TFrmReceivRecordT1"}) {
            const QString c = QString::fromLatin1(dialog);
            engineRow(e, c + ", 日期 typed with a time, then 说明")
                << c << QStringList{"ReceivTime=2024-01-07 09:15", "Remark=改"} << ""
                << "|2024-01-07 00:00| 001|改";
            engineRow(e, c + ", 凭证号 typed with a leading blank, then 说明")
                << c << QStringList{"BNO= 002", "Remark=改"} << "" << "|2024-01-05 10:30|002|改";
            engineRow(e, c + ", 说明 twice on a row of a time and a blank")
                << c << QStringList{"Remark=改", "Remark=又改"} << "" << "|2024-01-05 10:30| 001|又改";
            engineRow(e, c + ", 说明 corrected elsewhere meanwhile")
                << c << QStringList{"Remark=改"} << "Remark" << kElsewhere + "|2024-01-05 10:30| 001|别处";
        }
    }
}

// A payment row stored with a time of day and a voucher number with a
// leading blank (as an import or an older set keeps it) is corrected in
// the list, then corrected again: a correction typed with a time or a
// blank is stored as the day and the trimmed number, and the list shows
// the row as stored, so the next correction is not taken for another
// counter's. A row another counter changed meanwhile is still refused.
void TestStalePaymentRows::rowCorrectedTwice()
{
    QFETCH(QString, engine);
    QFETCH(QString, dialog);
    QFETCH(QStringList, edits);
    QFETCH(QString, elsewhere);
    QFETCH(QString, expected);
    ShellServicesFixture f(engine);
    Database &db = f.db();
    ScriptedMessages messages;
    TFrmStockBillPayment *d =
        openPaidDocument(db, dialog, QStringLiteral("Amount, acctype, BNO, ReceivTime"),
                         {30, QStringLiteral("现金"), QStringLiteral(" 001"), QDateTime(QDate(2024, 1, 5), QTime(10, 30))});
    QVERIFY(d);
    const DocumentKind &kind = *d->kind().doc;
    if (!elsewhere.isEmpty())
        db.exec(QStringLiteral("UPDATE %1 SET %2 = '别处'").arg(kind.paymentTable, elsewhere));
    for (const QString &edit : edits) {
        d->rows()->First();
        d->rows()->Edit();
        const QString field = edit.section(QLatin1Char('='), 0, 0), text = edit.section(QLatin1Char('='), 1);
        if (field == QLatin1String("ReceivTime"))
            d->rows()->FindField(field)->setValue(QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm")));
        else
            d->rows()->FindField(field)->setAsString(text);
        d->rows()->Post();
    }
    SqlQuery q(db, QStringLiteral("SELECT ReceivTime, BNO, Remark FROM %1").arg(kind.paymentTable));
    q.exec();
    QVERIFY(q.next());
    QCOMPARE(messages.texts().join(';') + '|' + dateTimeOf(q.value(0)).toString(QStringLiteral("yyyy-MM-dd hh:mm")) +
                 '|' + q.value(1).toString() + '|' + q.value(2).toString(),
             expected);
    d->close();
}

QTEST_MAIN(TestStalePaymentRows)
#include "tst_stalepaymentrows.moc"
