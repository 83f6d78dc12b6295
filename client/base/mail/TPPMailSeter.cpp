/*
 * Loads, shows and saves the mail settings of a login, with the password encrypted by AES-256-GCM.
 * The constructor builds the form and calls FormCreate, which spreads the stored values text over
 * six boxes; Button1Click gathers them again and stores them through the same metadata manager.
 * Both directions walk the table in keys() by index, so its order decides which box holds which
 * key. ProtectPassword and ReadPassword are counterparts that share the prefix, the sizes and the
 * key, so a change to one needs the matching change to the other.
 */
#include "client/base/mail/TPPMailSeter.h"

#include "client/base/kernel/PPException.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "client/base/kernel/QVECLogging.h"
#include "core/base/PCValueList.h"
#include "platform/Exception.h"
#include "platform/QVSettings.h"
#include "platform/QVText.h"

#include <QCryptographicHash>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>

#include <openssl/evp.h>

#include <memory>

namespace {

const QString kParam = QStringLiteral("MAIL_SETTING");
// The protected form: this prefix, then Base64 of the 12-byte nonce, the cipher text and the
// 16-byte tag.
const QString kProtected = QStringLiteral("QVAES1:");
// Both sizes are part of the stored format: ReadPassword cuts the packed bytes by them, so other
// values would make passwords already stored unreadable.
constexpr int kNonce = 12;
constexpr int kTag = 16;

// The key: SHA-256 of the settings item MAILKEY; made once from 32 random bytes when missing.
QByteArray protectionKey() {
    const QString path = QStringLiteral("SOFTWARE\\Quorvane");
    const QString item = QStringLiteral("MAILKEY");
    QString text = qv::trimStr(QVSettings::read(path, item).value_or(QString()));
    if (text.isEmpty()) {
        // generate() fills whole quint32 values, here eight of them, so the byte count has to stay
        // a multiple of four.
        QByteArray random(32, Qt::Uninitialized);
        QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(random.data()),
                                             reinterpret_cast<quint32*>(random.data() + random.size()));
        // The hash is taken over this hex text and not over the raw bytes, so the first run and
        // later runs, which read the text back, get the same key.
        text = QString::fromLatin1(random.toHex());
        QVSettings::write(path, item, text);
    }
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
}

// Owns the OpenSSL context, so that it is freed when a failing step throws as well as on return.
// Copying is ruled out because two owners would free it twice.
struct CipherContext {
    CipherContext() : ctx(EVP_CIPHER_CTX_new()) {
        if (!ctx)
            throw Exception(QStringLiteral("加密错误"));
    }
    ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
    CipherContext(const CipherContext&) = delete;
    CipherContext& operator=(const CipherContext&) = delete;
    EVP_CIPHER_CTX* ctx;
};

// The pointer holds only while the byte array lives and stays unchanged.
const unsigned char* bytes(const QByteArray& b) {
    return reinterpret_cast<const unsigned char*>(b.constData());
}

const QList<QPair<const char*, const char*>>& keys() {
    // The key of each box, in box order (Edit1 to Edit6), and its label.
    static const QList<QPair<const char*, const char*>> list{{"HOST", "服务器："},       {"USERID", "用户名："},
                                                             {"PASSWORD", "密  码："},   {"FROMADD", "发件人："},
                                                             {"FROMNAME", "发送地址："}, {"REPLAYTO", "回复地址："}};
    return list;
}

// Throws when there is no marketplace or no manager for the code, so callers use the result
// without a null check.
PPMetaDataMngrCOMP* managerOf(const QString& mdmCode) {
    PPMetaDataMngrCOMP* manager = Marketplace ? Marketplace->GetMetaDataMngrCOMP(mdmCode) : nullptr;
    if (!manager)
        throw PPException(QStringLiteral("没有发现指定的对象"), nullptr);
    return manager;
}

} // namespace

// Draws a new random nonce for each call, as GCM must not use one twice with the same key; the
// same password therefore gives a different text each time. A failing cipher step throws, and no
// partial result is returned.
QString TPPMailSeter::ProtectPassword(const QString& password) {
    const QByteArray key = protectionKey();
    QByteArray nonce(kNonce, Qt::Uninitialized);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(nonce.data()),
                                         reinterpret_cast<quint32*>(nonce.data() + nonce.size()));
    const QByteArray plain = password.toUtf8();
    // GCM output is as long as its input, so only the tag needs extra room. Eight ASCII characters
    // give 8 + 16 = 24 bytes, 36 with the nonce, and 48 Base64 characters after the prefix.
    QByteArray out(plain.size() + kTag, Qt::Uninitialized);
    CipherContext c;
    int len = 0, total = 0;
    auto* dest = reinterpret_cast<unsigned char*>(out.data());
    // The order matters: the cipher is chosen first, then the nonce length, and only then are key
    // and nonce passed in.
    if (EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, kNonce, nullptr) != 1 ||
        EVP_EncryptInit_ex(c.ctx, nullptr, nullptr, bytes(key), bytes(nonce)) != 1 ||
        EVP_EncryptUpdate(c.ctx, dest, &len, bytes(plain), int(plain.size())) != 1)
        throw Exception(QStringLiteral("加密错误"));
    total = len;
    // The tag exists only after the final step; it is written directly behind the cipher text,
    // where ReadPassword expects it.
    if (EVP_EncryptFinal_ex(c.ctx, dest + total, &len) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, kTag, dest + total + len) != 1)
        throw Exception(QStringLiteral("加密错误"));
    total += len;
    out.truncate(total + kTag);
    return kProtected + QString::fromLatin1((nonce + out).toBase64());
}

QString TPPMailSeter::ReadPassword(const QString& stored) {
    if (!stored.startsWith(kProtected))
        return stored;
    const QByteArray packed = QByteArray::fromBase64(stored.mid(kProtected.size()).toLatin1());
    // At least 28 bytes are needed. Exactly 28 means an empty cipher text, which still goes
    // through the tag check.
    if (packed.size() < kNonce + kTag) {
        qvWarning(lcECBase, QStringLiteral("the stored mail password does not open"));
        return QString();
    }
    const QByteArray key = protectionKey();
    const QByteArray nonce = packed.left(kNonce);
    const QByteArray cipher = packed.mid(kNonce, packed.size() - kNonce - kTag);
    QByteArray tag = packed.right(kTag);
    // The spare byte keeps the buffer from being empty when the cipher text is; the truncate below
    // drops it.
    QByteArray plain(cipher.size() + 1, Qt::Uninitialized);
    CipherContext c;
    int len = 0, total = 0;
    auto* dest = reinterpret_cast<unsigned char*>(plain.data());
    // The final step compares the tag, so the tag is set before it and the decrypted bytes count
    // only once it succeeds. The length is saved in total midway because that step overwrites len.
    const bool opened = EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
                        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, kNonce, nullptr) == 1 &&
                        EVP_DecryptInit_ex(c.ctx, nullptr, nullptr, bytes(key), bytes(nonce)) == 1 &&
                        EVP_DecryptUpdate(c.ctx, dest, &len, bytes(cipher), int(cipher.size())) == 1 &&
                        ((total = len), EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, kTag, tag.data()) == 1) &&
                        EVP_DecryptFinal_ex(c.ctx, dest + total, &len) == 1;
    if (!opened) {
        // Another key, or a changed value: the password is gone, never shown in another form.
        qvWarning(lcECBase, QStringLiteral("the stored mail password does not open"));
        return QString();
    }
    plain.truncate(total + len);
    return QString::fromUtf8(plain);
}

TPPMailSeter::TPPMailSeter(QWidget* owner, const QString& mdmCode) : PPWindow(owner), mdmCode_(mdmCode) {
    openForm(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Each label names its key's box and takes it for its mnemonic.
    QLabel* labels[] = {Label1, Label2, Label3, Label4, Label5, Label6};
    QLineEdit* edits[] = {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6};
    for (int i = 0; i < 6; ++i) {
        labels[i]->setText(QString::fromUtf8(keys().at(i).second));
        labels[i]->setBuddy(edits[i]);
    }
    onAction(Button1, &QPushButton::clicked, [this] { Button1Click(); });
    onAction(Button2, &QPushButton::clicked, [this] { Button2Click(); });
    FormCreate();
}

TPPMailSeter::~TPPMailSeter() = default;

// A blank stored text returns early and leaves the boxes as the form made them.
void TPPMailSeter::FormCreate() {
    const QString stored = managerOf(mdmCode_)->getLoginParam(kParam);
    if (qv::trimStr(stored).isEmpty())
        return;
    const PCValueList values(stored);
    QLineEdit* edits[] = {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6};
    for (int i = 0; i < 6; ++i) {
        const QString value = values.GetPropValue(QString::fromLatin1(keys().at(i).first));
        edits[i]->setText(edits[i] == Edit3 ? ReadPassword(value) : value);
    }
}

void TPPMailSeter::Button1Click() {
    PCValueList values;
    QLineEdit* edits[] = {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6};
    for (int i = 0; i < 6; ++i) {
        const QString text = qv::trimStr(edits[i]->text());
        // An empty password stays empty: there is nothing to hide.
        const bool protect = edits[i] == Edit3 && !text.isEmpty();
        values.SetValue(QString::fromLatin1(keys().at(i).first), protect ? ProtectPassword(text) : text);
    }
    // Storing comes before the message, so an exception here means that no success is reported.
    managerOf(mdmCode_)->setLoginParam(kParam, values.GetValuesStr());
    if (Marketplace)
        Marketplace->MessageBoxA(QStringLiteral("保存完毕"), 0x40);
}
