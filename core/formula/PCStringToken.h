#pragma once
// Splits a text into words separated by white space; each of the caller's key characters
// stands as a one-character word of its own.
#include <QByteArray>
#include <QString>

class PCStringToken {
public:
    PCStringToken(const QString& text, const QString& keyChars);

    void Reset();
    // The next word; the empty text at the end.
    QString Token();
    // The n-th word ahead, without moving on.
    QString NextToken(int n);
    static bool IsSpaceChar(char c);
    bool IsKeyChar(char c) const;

private:
    // Text and key characters as GB18030 bytes: word lengths are counted in bytes.
    QByteArray text_;
    QByteArray keyChars_;
    qsizetype pos_ = 0;
};
