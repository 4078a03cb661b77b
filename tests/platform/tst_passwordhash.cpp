/*
 * Makes stored password texts and checks which typed passwords match them, then feeds in fixed and
 * damaged texts. A stored text has four parts joined by $: scheme, work factor, salt and key, the
 * last two in base64 without padding. Matching works from the factor and salt named in the text,
 * not from the current setting. That setting is shared by all the tests here: it is lowered once
 * at the start, and a test that changes it has to put it back.
 */
#include "platform/PasswordHash.h"

#include <QtTest>

using namespace qz;

// Operator passwords kept as salted slow hashes.
class TestPasswordHash : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this once before the other slots, so the hashes made here, including those in
    // notAHash_data(), cost 1000 rounds each and the run stays short.
    void initTestCase() { PasswordHash::setIterationsForTesting(1000); }
    void matches_data();
    void matches();
    void storedForm();
    void storedEarlier_data();
    void storedEarlier();
    void notAHash_data();
    void notAHash();
    void keepsItsOwnWorkFactor();
};

void TestPasswordHash::matches_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("match");
    QTest::newRow("same") << "Abc123" << "Abc123" << true;
    // Only the letters A to Z are folded; the two rows below show that accented and full-width
    // letters must be typed in the case they were set in.
    QTest::newRow("Latin letter case aside") << "Abc" << "aBC" << true;
    QTest::newRow("other letters keep their case") << "Äbc" << "äbc" << false;
    QTest::newRow("full-width letters keep their case") << "Ａbc" << "ａbc" << false;
    QTest::newRow("blanks count") << "abc" << "abc " << false;
    QTest::newRow("empty") << "" << "" << true;
    QTest::newRow("empty is no password of its own") << "" << " " << false;
    QTest::newRow("Chinese") << "口令一" << "口令一" << true;
    // The capital T is folded away, so it is the extra 1 at the end that makes this row fail.
    QTest::newRow("one letter off") << "secret" << "secreT1" << false;
}

void TestPasswordHash::matches()
{
    QFETCH(QString, password);
    QFETCH(QString, typed);
    QFETCH(bool, match);
    const QString stored = PasswordHash::make(password);
    QVERIFY(PasswordHash::isHash(stored));
    QCOMPARE(PasswordHash::matches(stored, typed), match);
}

// The stored form holds no trace of the password, fits the operator
// table's column and gets a salt of its own every time.
void TestPasswordHash::storedForm()
{
    const QString a = PasswordHash::make(QStringLiteral("Secret"));
    const QString b = PasswordHash::make(QStringLiteral("Secret"));
    // Equal passwords give different texts because the salts differ, so a stored text cannot be
    // checked by making a second one and comparing; matches() has to be used.
    QVERIFY(a != b);
    QVERIFY(PasswordHash::matches(a, QStringLiteral("secret")) && PasswordHash::matches(b, QStringLiteral("SECRET")));
    for (const QString &s : {a, b}) {
        // Case is ignored in the search because matching ignores it as well: a folded copy such as
        // "secret" must not show up either.
        QVERIFY(!s.contains(QStringLiteral("Secret"), Qt::CaseInsensitive));
        QVERIFY(s.startsWith(QStringLiteral("pbkdf2-sha256$%1$").arg(PasswordHash::iterations())));
        // With a 22-character salt and a 43-character key, as in the fixed texts below, a factor
        // of 200000 gives 87 characters, which leaves room for a longer factor.
        QVERIFY(s.size() <= 128);
    }
}

// Stored forms written by an earlier version (the key worked out apart from
// this program, as PBKDF2-HMAC-SHA256 defines it) still match their
// passwords, whatever the work factor they name.
void TestPasswordHash::storedEarlier_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("password");
    // 22 base64 characters carry 16 bytes of salt. The rows share it, so they differ only in work
    // factor, password and key.
    const QString salt = QStringLiteral("AAECAwQFBgcICQoLDA0ODw");
    QTest::newRow("digits") << QStringLiteral("pbkdf2-sha256$1000$%1$bjhJERvo0wcGNCIGZuk8Vdv9dekj8001cWgFRkwKfq8").arg(salt)
                            << QStringLiteral("123456");
    QTest::newRow("Chinese") << QStringLiteral("pbkdf2-sha256$1000$%1$3hP3QV/cAaINa7a8pv5lZZcxoGImbVXIuVcT1SQZ70o").arg(salt)
                             << QStringLiteral("口令一");
    // One round is the lowest factor that can be read; notAHash_data() has zero refused.
    QTest::newRow("empty, one round") << QStringLiteral("pbkdf2-sha256$1$%1$xrdBO+u3Y72pYuXZTiQyfgfU2qnpfBTqQSa6S3zLDRY").arg(salt)
                                      << QString();
    QTest::newRow("the usual work factor")
        << QStringLiteral("pbkdf2-sha256$200000$%1$a0ma+1O5RGlxA5htsUXhSMTxCEwpbgCSQ6HSHYS5o4U").arg(salt)
        << QStringLiteral("8888");
}

void TestPasswordHash::storedEarlier()
{
    QFETCH(QString, stored);
    QFETCH(QString, password);
    QVERIFY(PasswordHash::matches(stored, password));
    // Guards against a check that accepts anything: one more character must break the match.
    QVERIFY(!PasswordHash::matches(stored, password + QLatin1Char('0')));
}

void TestPasswordHash::notAHash_data()
{
    QTest::addColumn<QString>("stored");
    // Each damaged row starts from a freshly made valid text and spoils one thing, so a row that
    // is wrongly accepted points at the check that failed.
    const QString good = PasswordHash::make(QStringLiteral("pw"));
    const QStringList parts = good.split(QLatin1Char('$'));
    QTest::newRow("text password") << "pw";
    QTest::newRow("empty") << "";
    QTest::newRow("other scheme") << QString(good).replace(QStringLiteral("sha256"), QStringLiteral("sha1"));
    QTest::newRow("no work factor") << QStringList{parts[0], QString(), parts[2], parts[3]}.join(QLatin1Char('$'));
    QTest::newRow("zero work factor") << QStringList{parts[0], "0", parts[2], parts[3]}.join(QLatin1Char('$'));
    // Eight characters decode to only 6 bytes of salt; the row below cuts the key to 20
    // characters, 15 bytes instead of 32.
    QTest::newRow("short salt") << QStringList{parts[0], parts[1], parts[2].left(8), parts[3]}.join(QLatin1Char('$'));
    QTest::newRow("short key") << QStringList{parts[0], parts[1], parts[2], parts[3].left(20)}.join(QLatin1Char('$'));
    // Keeps the full key length of 43, so that the wrong characters are the only reason to refuse
    // it.
    QTest::newRow("not base64") << QStringList{parts[0], parts[1], parts[2], QString(43, QLatin1Char('!'))}.join(QLatin1Char('$'));
    QTest::newRow("a part more") << good + QStringLiteral("$x");
}

// What is not a whole stored form matches nothing, not even its own text.
void TestPasswordHash::notAHash()
{
    QFETCH(QString, stored);
    QVERIFY(!PasswordHash::isHash(stored));
    // A fallback that compared the texts directly would pass here, and a password stored as plain
    // text would then open with itself.
    QVERIFY(!PasswordHash::matches(stored, stored));
    QVERIFY(!PasswordHash::matches(stored, QStringLiteral("pw")));
}

// A hash is checked with the work factor it was made with, so raising the
// factor never locks anybody out.
void TestPasswordHash::keepsItsOwnWorkFactor()
{
    const int before = PasswordHash::iterations();
    const QString old = PasswordHash::make(QStringLiteral("pw"));
    PasswordHash::setIterationsForTesting(before + 7);
    const QString now = PasswordHash::make(QStringLiteral("pw"));
    // Put back before the checks, since a failing QVERIFY leaves the function at once and later
    // tests would run with 1007 rounds. It also means that the newer hash is checked while the
    // setting is 1000, so its factor can come only from its own text.
    PasswordHash::setIterationsForTesting(before);
    QVERIFY(now.startsWith(QStringLiteral("pbkdf2-sha256$%1$").arg(before + 7)));
    QVERIFY(PasswordHash::matches(old, QStringLiteral("PW")));
    QVERIFY(PasswordHash::matches(now, QStringLiteral("PW")));
}

QTEST_GUILESS_MAIN(TestPasswordHash)
#include "tst_passwordhash.moc"
