/*
 * Hashes and checks passwords in libsodium's crypto_pwhash string form. That string carries its
 * own salt and cost settings, so verifying needs only the stored text.
 */
#include "passwords.h"

#include "errors.h"

#include <sodium.h>

#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace tavimor {

QString hashPassword(const QString &password)
{
    if (sodium_init() < 0)
        throw DatabaseError(u"无法初始化密码库"_s);
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, pw.constData(), static_cast<unsigned long long>(pw.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw DatabaseError(u"内存不足，无法计算密码散列"_s);
    return QString::fromLatin1(out);
}

bool verifyPassword(const QString &storedHash, const QString &password)
{
    if (storedHash.isEmpty() || sodium_init() < 0)
        return false;
    const QByteArray h = storedHash.toLatin1();
    // The text must fit in crypto_pwhash_STRBYTES with room for a terminating zero. An over-long
    // hash fails instead of being cut short, and the zeroed buffer supplies the terminator.
    if (h.size() >= crypto_pwhash_STRBYTES)
        return false;
    char buf[crypto_pwhash_STRBYTES] = {};
    memcpy(buf, h.constData(), static_cast<size_t>(h.size()));
    const QByteArray pw = password.toUtf8();
    return crypto_pwhash_str_verify(buf, pw.constData(), static_cast<unsigned long long>(pw.size())) == 0;
}

} // namespace tavimor
