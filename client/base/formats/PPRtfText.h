#pragma once
// The rich texts that fields hold, in RTF: a small reader and writer of our own for text, new
// lines, bold, italic, underline, font size and text colour. Anything else an RTF text carries
// (fonts, tables, pictures, paragraph formats) is read as its plain text only.
#include <QString>

class QTextDocument;

class PPRtfText {
public:
    PPRtfText() = delete;

    // Whether the text is RTF (starts with "{\rtf", blanks before it allowed).
    static bool isRtf(const QString& text);
    // The document holds the text: RTF read as above, any other text as plain text.
    static void read(const QString& text, QTextDocument& document);
    // The document as RTF; the empty document gives the empty text.
    static QString write(const QTextDocument& document);
};
