#pragma once
// Login passwords at rest: a salted PBKDF2-HMAC-SHA256 of the text the login compares (trimmed,
// upper-cased), stored as "$pbkdf2-sha256$<iterations>$<salt>$<hash>" with salt and hash in
// standard Base64. The older stored forms (the text as typed, or "~" and the text encoded twice)
// are still read, so such a user can log in once and is stored as the hash from then on.
#include <QByteArray>
#include <QString>

class ASPasswordHash {
public:
    // The iteration count of new hashes: the item PASSWORDITERATIONS of the settings key
    // SOFTWARE\Quorvane, 120000 when absent or not a number of at least 1000.
    static int iterations();
    static constexpr int kDefaultIterations = 120000;

    // The stored form of the password (trimmed and upper-cased first), with a fresh random salt.
    static QString hash(const QString& password);
    static QString hash(const QString& password, int iterations);
    // The stored value is the hash form (not one of the older forms).
    static bool isHashed(const QString& stored);
    // The password matches the stored value in any of its forms; both sides are compared
    // trimmed and upper-cased, in time that does not depend on where they differ. A hash form
    // that cannot be read matches nothing.
    static bool verify(const QString& password, const QString& stored);

    // The older reversible form: "~" followed by the text encoded twice; a value without the
    // "~" is the text as typed.
    static QString EncryptPass(const QString& password);
    static QString DecryptPass(const QString& stored);

    // Equal byte texts, compared in time that depends only on their lengths.
    static bool sameBytes(const QByteArray& a, const QByteArray& b);

private:
    static QByteArray derive(const QString& password, const QByteArray& salt, int iterations);
};
