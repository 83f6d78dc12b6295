// The SOAP envelope as the web library reads every request and the invoker's client every
// answer. The direct reading of the usual form must give what the general parser gives, the same
// message or the same error. A message of plain names read and written again must read back to
// the same operation and parts.
#include "appserver/invoker/QVSoapEnvelope.h"
#include "fuzz/FuzzSupport.h"

#include <algorithm>

namespace {

// With nulls: a null text told from an empty one.
QString describe(const QVSoapMessage& m, bool nulls = false) {
    QString out = m.operation + QLatin1Char('|') + m.nameSpace;
    for (const QVSoapPart& part : m.parts)
        out += QLatin1Char('\n') + part.name + (nulls && part.value.isNull() ? QLatin1Char('~') : QLatin1Char('=')) +
               part.value;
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
    qvfuzz::require(error == generalError && describe(message, true) == describe(general, true),
                    "the direct reading differs from the general parser's", error + describe(message, true),
                    generalError + describe(general, true));
    if (!error.isEmpty())
        return 0;
    // Only names of the interface are ever written: operations and parts named as plain words.
    if (!plainName(message.operation))
        return 0;
    for (const QVSoapPart& part : message.parts)
        if (!plainName(part.name))
            return 0;
    // A text of spaces, tabs and line feeds alone goes out as it is and reads back empty, as
    // XML parsers take such a text for layout.
    for (const QVSoapPart& part : message.parts)
        if (!part.value.isEmpty() && std::all_of(part.value.begin(), part.value.end(), [](QChar c) {
                return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n');
            }))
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
