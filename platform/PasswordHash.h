#pragma once

#include <QString>

namespace qz {

// Operator passwords are kept only as salted slow hashes: PBKDF2 with
// HMAC-SHA256 (libgcrypt's, already loaded with Qt), a random salt for every hash, and
// the work factor written into the stored form so that it can be raised
// later without breaking older hashes:
//     pbkdf2-sha256$<iterations>$<salt, base64>$<key, base64>
// The ASCII letter case of a password does not count ("Abc" and "abc" are
// one password): the text is folded by the code rule before it is hashed.
namespace PasswordHash {

// The stored form of a typed password, with a fresh salt.
QString make(const QString &typed);

// Whether the typed password is the one `stored` was made from. Anything
// that is not a stored form of make() (a text password, an empty value)
// matches nothing. The keys are compared in constant time, and a value
// that is no stored form costs the hashing all the same.
bool matches(const QString &stored, const QString &typed);

// Hashes the typed password at the current work factor and matches
// nothing: the answer for an operator code that does not exist, so that a
// login takes as long whether the code exists or not.
bool matchesNoOne(const QString &typed);

// Whether `stored` is a well-formed stored form of make().
bool isHash(const QString &stored);

// The work factor new hashes get.
int iterations();

// How many hashing rounds this process has run so far: what an answer
// cost, for the test programs.
quint64 roundsRun();

// Lowers the work factor of new hashes, for test programs only (their
// sets and logins would otherwise spend seconds on hashing). Hashes made
// before keep their own count.
void setIterationsForTesting(int iterations);

} // namespace PasswordHash
} // namespace qz
