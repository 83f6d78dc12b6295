// The SOAP envelope as the web library reads every request and the invoker's client every
// answer. The direct reading of the usual form must give what the general parser gives, the same
// message or the same error. A message of plain names read and written again must read back to
// the same operation and parts.
#include "appserver/invoker/QVSoapEnvelope.h"
#include "fuzz/FuzzSupport.h"

namespace {

QString describe(const QVSoapMessage& m) {
    QString out = m.operation + QLatin1Char('|') + m.nameSpace;
    for (const QVSoapPart& part : m.parts)
        out += QLatin1Char('\n') + part.name + (part.value.isNull() ? QLatin1Char('~') : QLatin1Char('=')) + part.value;
    return out;
}

bool plainName(const QString& name) {
    if (name.isEmpty() || !name.front().isLetter())
        return false;
    for (QChar c : name)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')) || c.unicode() > 0x7f)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    QVSoapMessage message, general;
    QString error, generalError;
    try {
        message = QVSoapEnvelope::read(text);
    } catch (const Exception& e) {
        error = e.message();
    }
    try {
        general = QVSoapEnvelope::readGeneral(QByteArray(text.constData(), text.size()));
    } catch (const Exception& e) {
        generalError = e.message();
    }
    qvfuzz::require(error == generalError && describe(message) == describe(general),
                    "the direct reading differs from the general parser's", error + describe(message),
                    generalError + describe(general));
    if (!error.isEmpty())
        return 0;
    // Only names of the interface are ever written: operations and parts named as plain words.
    if (!plainName(message.operation))
        return 0;
    for (const QVSoapPart& part : message.parts)
        if (!plainName(part.name))
            return 0;
    const QByteArray written = QVSoapEnvelope::write(message);
    QVSoapMessage again;
    try {
        again = QVSoapEnvelope::read(written);
    } catch (const Exception& e) {
        qvfuzz::require(false, "a written envelope does not read back", QString::fromUtf8(written), e.message());
    }
    qvfuzz::require(describe(again) == describe(message), "a written envelope reads back otherwise", describe(message),
                    describe(again));
    return 0;
}
