// Which pages a print sends, in which order, and which ranges are refused.
#include "framework/print/PrintPageOrder.h"

#include <QtTest>

using namespace qz;
using Range = PrintRequest::Range;

// Feeds print requests to printPageOrder and typed page ranges to checkPrintRange, and compares
// the page list or the verdict. Each _data slot fills a table that the slot of the same name reads
// one row at a time, so column names and types must stay in step between the two. The first pair
// assumes 4 pages with page 3 shown, the second a document of 5 pages.
class TestPrintPageOrder : public QObject {
    Q_OBJECT
private slots:
    void order_data();
    void order();
    void rangeEdits_data();
    void rangeEdits();
};

void TestPrintPageOrder::order_data()
{
    QTest::addColumn<int>("range");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("copies");
    QTest::addColumn<bool>("collate");
    QTest::addColumn<QList<int>>("pages");
    // 4 pages, page 3 shown.
    QTest::newRow("all once") << int(Range::All) << 0 << 0 << 1 << false << QList<int>{1, 2, 3, 4};
    QTest::newRow("current page three times uncollated") << int(Range::Current) << 0 << 0 << 3 << false
                                                         << QList<int>{3, 3, 3};
    // Collated copies repeat the whole run (2, 3, 2, 3); uncollated ones repeat each page before
    // the next (2, 2, 3, 3).
    QTest::newRow("pages 2-3 collated twice") << int(Range::Pages) << 2 << 3 << 2 << true << QList<int>{2, 3, 2, 3};
    QTest::newRow("pages 2-3 uncollated twice") << int(Range::Pages) << 2 << 3 << 2 << false
                                                << QList<int>{2, 2, 3, 3};
    QTest::newRow("all uncollated twice") << int(Range::All) << 0 << 0 << 2 << false
                                          << QList<int>{1, 1, 2, 2, 3, 3, 4, 4};
    QTest::newRow("one copy is collated") << int(Range::Pages) << 1 << 2 << 1 << false << QList<int>{1, 2};
    // Only the upper bound is cut: 3 to 9 on 4 pages leaves 3 and 4.
    QTest::newRow("range past the end is cut") << int(Range::Pages) << 3 << 9 << 1 << true << QList<int>{3, 4};
    QTest::newRow("inverted range prints nothing") << int(Range::Pages) << 3 << 2 << 1 << true << QList<int>{};
}

void TestPrintPageOrder::order()
{
    QFETCH(int, range);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, copies);
    QFETCH(bool, collate);
    QFETCH(QList<int>, pages);
    PrintRequest r;
    // The table carries the enum as int, so it is cast back here. From and to are 0 in the All and
    // Current rows and must not affect their result.
    r.range = Range(range);
    r.from = from;
    r.to = to;
    r.copies = copies;
    r.collate = collate;
    QCOMPARE(printPageOrder(r, 4, 3), pages);
}

void TestPrintPageOrder::rangeEdits_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("good");
    QTest::newRow("whole") << "1" << "5" << true;
    QTest::newRow("one page") << "3" << "3" << true;
    QTest::newRow("empty from") << "" << "5" << false;
    QTest::newRow("empty to") << "1" << "" << false;
    QTest::newRow("letters") << "1a" << "5" << false;
    QTest::newRow("minus") << "-1" << "5" << false;
    QTest::newRow("zero") << "0" << "5" << false;
    QTest::newRow("inverted") << "4" << "2" << false;
    QTest::newRow("past the end") << "1" << "6" << false;
    QTest::newRow("blank") << " 1" << "5" << false;
    QTest::newRow("too many digits") << "1" << "99999999999" << false;
}

void TestPrintPageOrder::rangeEdits()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, good);
    const auto message = checkPrintRange(from, to, 5);
    // An empty optional means the range is accepted; otherwise it holds the message, which has to
    // name the valid range.
    QCOMPARE(!message.has_value(), good);
    if (message)
        QVERIFY(message->contains(QStringLiteral("1 - 5")));
}

QTEST_GUILESS_MAIN(TestPrintPageOrder)
#include "tst_printpageorder.moc"
