/*
 * Turns login passwords into stored text and checks a typed password against whatever form is
 * stored. hash draws a salt, runs derive and joins the pieces with "$"; verify takes them apart
 * and repeats derive with the stored count and salt, so a changed iteration setting leaves
 * existing rows readable. Values without the prefix go through DecryptPass instead. Both paths
 * trim and upper-case the password and end in sameBytes.
 */
#include "appserver/rights/ASPasswordHash.h"

#include "core/base/PCException.h"
#include "core/tools/PCTools.h"
#include "platform/QVSettings.h"
#include "platform/QVText.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace {

// Both isHashed and verify tell the forms apart by this prefix alone; with another prefix, rows
// already stored would be read as the older forms.
const QString kPrefix = QStringLiteral("$pbkdf2-sha256$");
// Must stay a multiple of four, because hash fills the salt as 32-bit words: 16 bytes are 4 words.
constexpr int kSaltBytes = 16;
// Rows already stored depend on this length: verify refuses a hash of any other size.
constexpr int kHashBytes = 32;
// A stored count above this is refused rather than run: a damaged row must not stall a login.
constexpr int kMaxIterations = 10'000'000;

// The text the login compares, as the bytes that are hashed.
QByteArray comparedBytes(const QString& password) {
    return qv::upTrim(password).toUtf8();
}

} // namespace

int ASPasswordHash::iterations() {
    bool ok = false;
    const int n = QVSettings::read(QStringLiteral("SOFTWARE\\Quorvane"), QStringLiteral("PASSWORDITERATIONS"))
                      .value_or(QString())
                      .trimmed()
                      .toInt(&ok);
    // An absent item reads as an empty text, which fails toInt and gives the default; so do 999
    // and 10000001, just outside the range.
    return ok && n >= 1000 && n <= kMaxIterations ? n : kDefaultIterations;
}

QByteArray ASPasswordHash::derive(const QString& password, const QByteArray& salt, int iterations) {
    const QByteArray text = comparedBytes(password);
    QByteArray out(kHashBytes, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(text.constData(), int(text.size()), reinterpret_cast<const unsigned char*>(salt.constData()),
                          int(salt.size()), iterations, EVP_sha256(), int(out.size()),
                          reinterpret_cast<unsigned char*>(out.data())) != 1)
        throw PCException(etError, QString(), QStringLiteral("ASRightSvr"), QStringLiteral("无法计算密码摘要"));
    return out;
}

QString ASPasswordHash::hash(const QString& password) {
    return hash(password, iterations());
}

// The count goes into the stored text as given; verify refuses one outside 1 to kMaxIterations, so
// it must lie in that range.
QString ASPasswordHash::hash(const QString& password, int iterations) {
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), kSaltBytes / sizeof(quint32));
    return kPrefix + QString::number(iterations) + QLatin1Char('$') + QString::fromLatin1(salt.toBase64()) +
           QLatin1Char('$') + QString::fromLatin1(derive(password, salt, iterations).toBase64());
}

bool ASPasswordHash::isHashed(const QString& stored) {
    return qv::trimStr(stored).startsWith(kPrefix);
}

bool ASPasswordHash::verify(const QString& password, const QString& stored) {
    const QString value = qv::trimStr(stored);
    if (!value.startsWith(kPrefix)) {
        // Digests of both sides: equal lengths, so the comparison tells nothing about the length.
        auto digest = [](const QString& text) {
            return QCryptographicHash::hash(comparedBytes(text), QCryptographicHash::Sha256);
        };
        return sameBytes(digest(password), digest(DecryptPass(value)));
    }
    // Standard Base64 has no "$", so a well-formed value splits into exactly three parts: count,
    // salt and hash.
    const QStringList parts = value.mid(kPrefix.size()).split(QLatin1Char('$'));
    if (parts.size() != 3)
        return false;
    bool ok = false;
    const int n = parts[0].toInt(&ok);
    const auto salt = QByteArray::fromBase64Encoding(parts[1].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto expected = QByteArray::fromBase64Encoding(parts[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!ok || n < 1 || n > kMaxIterations || !salt || !expected || salt.decoded.isEmpty() ||
        expected.decoded.size() != kHashBytes)
        return false;
    return sameBytes(derive(password, salt.decoded, n), expected.decoded);
}

QString ASPasswordHash::EncryptPass(const QString& password) {
    return QLatin1Char('~') + PCTools::EncodeStr(password, 2);
}

QString ASPasswordHash::DecryptPass(const QString& stored) {
    if (!stored.startsWith(QLatin1Char('~')))
        return stored;
    return PCTools::DecodeStr(stored.mid(1), 2);
}

bool ASPasswordHash::sameBytes(const QByteArray& a, const QByteArray& b) {
    // CRYPTO_memcmp reads the same number of bytes from both sides, so unequal lengths must leave
    // first.
    if (a.size() != b.size())
        return false;
    return CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}
