/*
 * Turns a typed password into a salted PBKDF2-SHA256 text and checks typed passwords against such
 * texts. make() joins scheme, rounds, salt and key with "$"; matches() takes them apart, runs
 * derive() again with the stored salt and rounds, and compares the keys. As the text carries its
 * own rounds, changing g_iterations leaves earlier hashes usable.
 */
#include "platform/PasswordHash.h"

#include "platform/CodeRule.h"

#include <QByteArray>
#include <QList>
#include <QRandomGenerator>
#include <atomic>
#include <gcrypt.h>
#include <stdexcept>

namespace qz::PasswordHash {

namespace {

// A login waits for this many rounds once, a guesser for every guess.
constexpr int kIterations = 200000;
constexpr int kMinIterations = 1;
// Caps the work that a stored text can demand of one check.
constexpr int kMaxIterations = 10000000;
constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;
const QLatin1String kScheme("pbkdf2-sha256");

int g_iterations = kIterations;
std::atomic<quint64> g_roundsRun{0};

// Writing and reading share these options, so the 16-byte salt takes 22 characters and the 32-byte
// key 43, without padding.
constexpr auto kBase64 = QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals;

// libgcrypt is made ready once, unless a library of the process did it.
void prepareGcrypt()
{
    static const bool ready = [] {
        if (!gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P)) {
            // This call initializes the library and has to come before it is marked as finished.
            gcry_check_version(nullptr);
            gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        }
        return true;
    }();
    Q_UNUSED(ready);
}

QByteArray derive(const QString &typed, const QByteArray &salt, int iterations)
{
    prepareGcrypt();
    g_roundsRun += quint64(iterations);
    // Stored keys depend on this folding and encoding; changing either would stop existing hashes
    // from matching.
    const QByteArray password = foldCodeCase(typed).toUtf8();
    QByteArray key(kKeyBytes, Qt::Uninitialized);
    if (gcry_kdf_derive(password.constData(), size_t(password.size()), GCRY_KDF_PBKDF2, GCRY_MD_SHA256,
                        salt.constData(), size_t(salt.size()), static_cast<unsigned long>(iterations), size_t(key.size()),
                        key.data())
        != 0)
        throw std::runtime_error("password hashing failed");
    return key;
}

bool decode(const QString &text, int bytes, QByteArray *out)
{
    const auto r = QByteArray::fromBase64Encoding(text.toLatin1(), kBase64 | QByteArray::AbortOnBase64DecodingErrors);
    // A well-formed value of the wrong length is refused too, so the parsed salt and key have
    // their fixed sizes.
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

// On false, *p may be partly filled and must not be used.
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
    // A fresh salt makes two hashes of the same password differ.
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    // Read once, so that the rounds written into the text are those the key was derived with.
    const int n = g_iterations;
    return QStringLiteral("%1$%2$%3$%4")
        .arg(kScheme)
        .arg(n)
        .arg(QString::fromLatin1(salt.toBase64(kBase64)), QString::fromLatin1(derive(typed, salt, n).toBase64(kBase64)));
}

bool matches(const QString &stored, const QString &typed)
{
    Parsed p;
    // An unreadable stored text still costs a full derivation, so the refusal does not stand out
    // by coming back at once.
    if (!parse(stored, &p))
        return matchesNoOne(typed);
    return sameBytes(derive(typed, p.salt, p.iterations), p.key);
}

bool matchesNoOne(const QString &typed)
{
    static const QByteArray salt(kSaltBytes, '\0');
    // The key is thrown away; the call is made for the time it takes.
    derive(typed, salt, g_iterations);
    return false;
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

quint64 roundsRun()
{
    return g_roundsRun;
}

void setIterationsForTesting(int iterations)
{
    // Kept within the limits parse() accepts, otherwise make() would write texts that matches()
    // refuses.
    g_iterations = qBound(kMinIterations, iterations, kMaxIterations);
}

} // namespace qz::PasswordHash
