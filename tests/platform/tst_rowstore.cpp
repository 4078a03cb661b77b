// Rows taken whole from a source: each cell is made once, when first
// looked at, and rows that move, go or are written keep their values.

#include "platform/AdoRowStore.h"

#include <QTest>
#include <functional>

using namespace qz;

namespace {

// Cell (r, c) is the text "r:c"; counts how often a cell is made.
class CountingSource final : public RowSource {
public:
    explicit CountingSource(int *made) : m_made(made) {}
    QVariant cell(int row, int column) const override
    {
        ++*m_made;
        return QStringLiteral("%1:%2").arg(row).arg(column);
    }

private:
    int *m_made;
};

QString text(int row, int column) { return QStringLiteral("%1:%2").arg(row).arg(column); }

} // namespace

class TestRowStore : public QObject {
    Q_OBJECT
private slots:
    void cellsMadeOnceWhenLookedAt();
    void rowsChangedAfterTaking_data();
    void rowsChangedAfterTaking();
};

void TestRowStore::cellsMadeOnceWhenLookedAt()
{
    int made = 0;
    AdoRowStore store;
    store.reset(3, 10);
    store.adopt(std::make_unique<CountingSource>(&made), 4);
    QCOMPARE(store.count(), 4);
    QCOMPARE(store.id(3), qint64(13));
    QCOMPARE(made, 0);
    QCOMPARE(store.at(2, 1).toString(), text(2, 1));
    QCOMPARE(store.at(2, 1).toString(), text(2, 1));
    QCOMPARE(made, 1);
    // A cell written before it was ever looked at keeps what was written.
    store.cell(1, 0) = QStringLiteral("written");
    QCOMPARE(store.at(1, 0).toString(), QStringLiteral("written"));
    // Read again into the same store: the new rows are looked at afresh.
    store.reset(2, store.nextId());
    made = 0;
    store.adopt(std::make_unique<CountingSource>(&made), 1);
    QCOMPARE(store.at(0, 1).toString(), text(0, 1));
    QCOMPARE(made, 1);
}

void TestRowStore::rowsChangedAfterTaking_data()
{
    // What is done to the taken rows, and the first column's cells after.
    QTest::addColumn<std::function<void(AdoRowStore &)>>("change");
    QTest::addColumn<QStringList>("firstColumn");
    QTest::newRow("inserted") << std::function<void(AdoRowStore &)>([](AdoRowStore &s) {
        s.insert(1, {QStringLiteral("new"), QStringLiteral("new")});
    }) << QStringList{text(0, 0), QStringLiteral("new"), text(1, 0), text(2, 0)};
    QTest::newRow("erased") << std::function<void(AdoRowStore &)>([](AdoRowStore &s) { s.erase(0); })
                            << QStringList{text(1, 0), text(2, 0)};
    QTest::newRow("reordered") << std::function<void(AdoRowStore &)>([](AdoRowStore &s) { s.reorder({2, 0, 1}); })
                               << QStringList{text(2, 0), text(0, 0), text(1, 0)};
    QTest::newRow("replaced") << std::function<void(AdoRowStore &)>([](AdoRowStore &s) {
        s.replace(2, {QStringLiteral("put")}, 1);
    }) << QStringList{text(0, 0), text(1, 0), QStringLiteral("put")};
}

void TestRowStore::rowsChangedAfterTaking()
{
    QFETCH(std::function<void(AdoRowStore &)>, change);
    QFETCH(QStringList, firstColumn);
    int made = 0;
    AdoRowStore store;
    store.reset(2);
    store.adopt(std::make_unique<CountingSource>(&made), 3);
    QCOMPARE(store.at(0, 1).toString(), text(0, 1)); // one cell made before
    change(store);
    QStringList read;
    for (int r = 0; r < store.count(); ++r)
        read << store.at(r, 0).toString();
    QCOMPARE(read, firstColumn);
    // Identifiers stay with their rows.
    if (QTest::currentDataTag() == QLatin1String("reordered"))
        QCOMPARE(store.id(0), qint64(2));
}

QTEST_GUILESS_MAIN(TestRowStore)
#include "tst_rowstore.moc"
