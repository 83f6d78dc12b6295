/*
 * Turns texts and files into packed strings and back through PCCompressor, and adds reversible
 * rearrangements of a text and random digits. The packing functions pass straight through to
 * PCCompressor, while the base64 rounds and the exchange of halves are done here. Each reversible
 * function must be undone by its own counterpart, and the base64 pair also needs the same count on
 * both sides.
 */
#include "core/base/PCCompressor.h"
#include "core/tools/PCTools.h"

#include "platform/QVText.h"

#include <QRandomGenerator>

QString PCTools::CompressStr(const QString& text) {
    return PCCompressor::CompressString(text);
}
QString PCTools::EncryptStr(const QString& text) {
    return PCCompressor::CompressString(text);
}
QString PCTools::CompressStrForWS(const QString& text) {
    return PCCompressor::CompressString(text);
}
QString PCTools::DeCompressStr(const QString& text) {
    return PCCompressor::DecompressString(text);
}
QString PCTools::DecryptStr(const QString& text) {
    return PCCompressor::DecompressString(text);
}
QString PCTools::DeCompressStrForWS(const QString& text) {
    return PCCompressor::DecompressString(text);
}

QString PCTools::CompressBinFileToString(const QString& fileName) {
    return PCCompressor::CompressBinFileToString(fileName);
}

void PCTools::DeCompressStringToBinFile(const QString& fileName, const QString& text) {
    PCCompressor::DeCompressStringToBinFile(fileName, text);
}

// Applies base64 to the GB bytes of the text, count times over, each round encoding the previous
// output. A count of zero or less returns the text as it came.
QString PCTools::EncodeStr(const QString& text, int count) {
    if (count <= 0)
        return text;
    QByteArray b = qv::toGB(text);
    for (int i = 0; i < count; ++i)
        b = PCCompressor::encodeBase64(b);
    return QString::fromLatin1(b);
}

QString PCTools::DecodeStr(const QString& text, int count) {
    if (count <= 0)
        return text;
    QByteArray b = qv::toGB(text);
    for (int i = 0; i < count; ++i)
        b = PCCompressor::decodeBase64(b);
    // Only the innermost bytes are GB text, so they are converted back once, after the last round.
    return qv::fromGB(b);
}

// Leading zeros can occur, so the result is a text of exactly count digits and not a number to be
// converted and back.
QString PCTools::RandomNumber(int count) {
    QString out;
    if (count <= 0)
        return out;
    out.reserve(count);
    auto* rng = QRandomGenerator::global();
    for (int i = 0; i < count; ++i)
        out += QChar(u'0' + char16_t(rng->bounded(10)));
    return out;
}

// Moves the first half behind the rest: "ABCDE" is cut after 2 characters and becomes "CDEAB".
QString PCTools::ReverseSeparationStr(const QString& text) {
    const qsizetype h = text.size() / 2;
    return text.mid(h) + text.left(h);
}

QString PCTools::DeReverseSeparationStr(const QString& text) {
    // Undoes the exchange for every length: the first part is the longer one for an odd length.
    const qsizetype n = text.size();
    // For 5 characters this is 3, so "CDEAB" is cut into "CDE" and "AB" and becomes "ABCDE" again.
    const qsizetype first = n - n / 2;
    return text.mid(first) + text.left(first);
}
