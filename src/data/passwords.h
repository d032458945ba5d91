#pragma once

#include <QString>

namespace tavimor {

// Argon2id password hashing (libsodium).
QString hashPassword(const QString &password);
// A null or empty stored hash never matches.
bool verifyPassword(const QString &storedHash, const QString &password);

} // namespace tavimor
