/*
 * Adds and renames workers through Staff on a scratch database, checking the message for a name
 * already taken and the names stored afterwards. Adding is tried through tryAdd(), which turns a
 * MasterError into its text so that the data rows can state the outcome as a string. The rename
 * test catches the error itself and then renames again, to show that the refusal left the row
 * usable.
 */
#include "app/front/Staff.h"
#include "app/stock/MasterError.h"
#include "tests/app/front/FrontTestSupport.h"

#include <QtTest>

using namespace qz;
using namespace qz::test;

class TestStaff : public QObject {
    Q_OBJECT
private slots:
    void addChecksTheName_data();
    void addChecksTheName();
    void panelRenameToStoredNameIsAMessage_data() { addEngineRows(); }
    void panelRenameToStoredNameIsAMessage();
};

namespace {

// Only the name varies between workers, so a refusal can only come from it.
DocumentRecord worker(const QString &name)
{
    return DocumentRecord{{QStringLiteral("MainWorker"), name},
                          {QStringLiteral("Sex"), QStringLiteral("男")},
                          {QStringLiteral("Salary"), m("1800.50").toVariant()}};
}

// Returns the refusal message, or an empty string once the worker is committed. On a refusal
// commit() is skipped, and the transaction is destroyed before the handler runs.
QString tryAdd(Database &db, const QString &name)
{
    try {
        Transaction tx(db);
        Staff(db).add(tx, worker(name));
        tx.commit();
    } catch (const MasterError &e) {
        return e.message();
    }
    return QString();
}

} // namespace

void TestStaff::addChecksTheName_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("stored");
    // 张三 is stored before each case, so it appears in every expected list. Names are trimmed
    // before they are compared and stored: " 李明 " is kept as 李明, and "张三 " is a duplicate. ASCII
    // case does not make a name new, so TOM is refused beside tom.
    for (const QString &e : engines()) {
        engineRow(e, QStringLiteral("new name trimmed")) << QStringLiteral(" 李明 ") << QString()
                                                        << QStringList{QStringLiteral("李明"), QStringLiteral("张三")};
        engineRow(e, QStringLiteral("same name")) << QStringLiteral("张三") << Staff::duplicateMessage()
                                                 << QStringList{QStringLiteral("张三")};
        engineRow(e, QStringLiteral("same name with blanks")) << QStringLiteral("张三 ") << Staff::duplicateMessage()
                                                             << QStringList{QStringLiteral("张三")};
        engineRow(e, QStringLiteral("ASCII case")) << QStringLiteral("TOM") << Staff::duplicateMessage()
                                                  << QStringList{QStringLiteral("张三"), QStringLiteral("tom")};
    }
}

void TestStaff::addChecksTheName()
{
    QFETCH(QString, engine);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QFETCH(QStringList, stored);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    QCOMPARE(tryAdd(db, QStringLiteral("张三")), QString());
    // The expected list doubles as a switch: only the case that lists tom needs it added
    // beforehand.
    if (stored.contains(QStringLiteral("tom")))
        QCOMPARE(tryAdd(db, QStringLiteral("tom")), QString());
    QCOMPARE(tryAdd(db, name), expected);
    QStringList got = columnOf(db, QStringLiteral("SELECT MainWorker FROM t_MainWorker"));
    // The query has no ORDER BY, so both lists are sorted before they are compared.
    got.sort();
    stored.sort();
    QCOMPARE(got, stored);
}

// The edit panel has no check of its own: the table's key refuses the
// name, and the user gets the message instead of a crash.
void TestStaff::panelRenameToStoredNameIsAMessage()
{
    QFETCH(QString, engine);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    tryAdd(db, QStringLiteral("张三"));
    tryAdd(db, QStringLiteral("李四"));
    // Stays empty if the rename is wrongly accepted, which makes the message comparison below
    // fail.
    QString got;
    try {
        Transaction tx(db);
        Staff(db).update(tx, QStringLiteral("李四"), worker(QStringLiteral("张三")));
        tx.commit();
    } catch (const MasterError &e) {
        got = e.message();
    }
    // A second rename in a new transaction works only if the refused one left 李四 under its old
    // name. It also shows that update() trims: " 王五 " is stored as 王五.
    Transaction tx(db);
    Staff(db).update(tx, QStringLiteral("李四"), worker(QStringLiteral(" 王五 ")));
    tx.commit();
    QCOMPARE(got, Staff::duplicateMessage());
    QStringList names = columnOf(db, QStringLiteral("SELECT MainWorker FROM t_MainWorker"));
    names.sort();
    QCOMPARE(names, (QStringList{QStringLiteral("张三"), QStringLiteral("王五")}));
}

QTEST_GUILESS_MAIN(TestStaff)
#include "tst_staff.moc"
