#pragma once
// Text that leaves the process as bytes is GB18030 (a superset of the GB2312/GBK the
// files declare); inside, everything is QString.
#include <QByteArray>
#include <QString>

namespace qv {

QByteArray toGB(const QString& text);
QString fromGB(const QByteArray& bytes);
QString fromGB(const char* bytes, qsizetype length);
// Length of the text in GB18030 bytes: where the system counts bytes of a text.
qsizetype gbLength(const QString& text);
// Part of a text addressed in GB18030 bytes (start from 0); a cut double-byte
// character at either end is dropped rather than split.
QString gbMid(const QString& text, qsizetype byteStart, qsizetype byteCount = -1);

// Float as text: 15 significant digits, general format, "." always ("1E15", "1E-5").
QString floatToStr(double value);
// Lenient-free parse of a decimal text as the system writes it ("." only, optional exponent).
bool strToFloat(const QString& text, double& value);

// Trims blanks and control characters at both ends (the VCL Trim rule: every char <= ' ').
QString trimStr(const QString& text);
// trimStr, then in upper case: the form in which codes, names and keys are compared.
QString upTrim(const QString& text);
// A flag of a definition or message: "TRUE" in any case, blanks around it ignored.
bool isTrueText(QStringView text);

} // namespace qv
