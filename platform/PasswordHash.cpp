#include "platform/PasswordHash.h"

#include "platform/CodeRule.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QList>
#include <QPasswordDigestor>
#include <QRandomGenerator>

namespace qz::PasswordHash {

namespace {

// About a fifth of a second on a counter's computer: a login waits that
// long once, a guesser that long for every guess.
constexpr int kIterations = 200000;
constexpr int kMinIterations = 1;
constexpr int kMaxIterations = 10000000;
constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;
const QLatin1String kScheme("pbkdf2-sha256");

int g_iterations = kIterations;

constexpr auto kBase64 = QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals;

QByteArray derive(const QString &typed, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, foldCodeCase(typed).toUtf8(), salt,
                                              iterations, kKeyBytes);
}

bool decode(const QString &text, int bytes, QByteArray *out)
{
    const auto r = QByteArray::fromBase64Encoding(text.toLatin1(), kBase64 | QByteArray::AbortOnBase64DecodingErrors);
    if (!r || r.decoded.size() != bytes)
        return false;
    *out = r.decoded;
    return true;
}

struct Parsed {
    int iterations = 0;
    QByteArray salt;
    QByteArray key;
};

bool parse(const QString &stored, Parsed *p)
{
    const QList<QStringView> parts = QStringView(stored).split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != kScheme)
        return false;
    bool ok = false;
    p->iterations = parts[1].toInt(&ok);
    if (!ok || p->iterations < kMinIterations || p->iterations > kMaxIterations)
        return false;
    return decode(parts[2].toString(), kSaltBytes, &p->salt) && decode(parts[3].toString(), kKeyBytes, &p->key);
}

// Equal length and content, in a time that does not depend on where the
// first difference lies.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

QString make(const QString &typed)
{
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    const int n = g_iterations;
    return QStringLiteral("%1$%2$%3$%4")
        .arg(kScheme)
        .arg(n)
        .arg(QString::fromLatin1(salt.toBase64(kBase64)), QString::fromLatin1(derive(typed, salt, n).toBase64(kBase64)));
}

bool matches(const QString &stored, const QString &typed)
{
    Parsed p;
    if (!parse(stored, &p))
        return false;
    return sameBytes(derive(typed, p.salt, p.iterations), p.key);
}

bool isHash(const QString &stored)
{
    Parsed p;
    return parse(stored, &p);
}

int iterations()
{
    return g_iterations;
}

void setIterationsForTesting(int iterations)
{
    g_iterations = qBound(kMinIterations, iterations, kMaxIterations);
}

} // namespace qz::PasswordHash
