/*
 * Converts between RTF and a QTextDocument. When reading, Reader walks the text once, keeps a
 * stack of formats that follows the braces, and inserts characters at a cursor with the format on
 * top. Byte escapes wait in bytes_ until other shown text or the end of the input, because one
 * character may need several of them. When writing, each fragment becomes a group of its own, and
 * the colours met on the way form the table that is placed ahead of the body. What write produces
 * keeps to the control words that Reader knows.
 */
#include "client/base/formats/PPRtfText.h"

#include <QColor>
#include <QList>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <vector>

namespace {

// The formatting in force inside one brace group. It is copied when a group opens and dropped when
// it closes, so a change within a group ends with it.
struct State {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int halfPoints = 0; // 0: the document's size
    int color = 0;      // index into the colour table, 0 the default
    bool skip = false;  // a destination whose text is not shown
    int unicodeSkip = 1;
};

class Reader {
public:
    Reader(const QString& text, QTextDocument& document) : text_(text), cursor_(&document) {}

    void run() {
        // The bottom state belongs to the text outside all groups and is never popped, so
        // stack.back() stays valid even with surplus closing braces.
        std::vector<State> stack{State{}};
        qsizetype i = 0;
        int pendingSkip = 0;
        while (i < text_.size()) {
            const QChar c = text_.at(i);
            if (c == QLatin1Char('{')) {
                stack.push_back(stack.back());
                ++i;
            } else if (c == QLatin1Char('}')) {
                if (stack.size() > 1)
                    stack.pop_back();
                ++i;
            } else if (c == QLatin1Char('\\')) {
                i = controlWord(i + 1, stack, pendingSkip);
            } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
                // Raw line ends in RTF source are no content; new lines come from \par and \line.
                ++i;
            } else {
                if (pendingSkip > 0)
                    --pendingSkip;
                else
                    put(QString(c), stack.back());
                ++i;
            }
        }
        // A text that ends in byte escapes has no later put to decode them.
        flushBytes(stack.back());
    }

private:
    // Takes the position just after the backslash and returns the position where reading goes on.
    // A backslash at the very end of the text does nothing.
    qsizetype controlWord(qsizetype i, std::vector<State>& stack, int& pendingSkip) {
        State& state = stack.back();
        if (i >= text_.size())
            return i;
        const QChar c = text_.at(i);
        if (!c.isLetter()) {
            if (c == QLatin1Char('\'')) {
                bool ok = false;
                // Two hex digits make one byte of the code page: \'c4\'e3 gives the bytes C4 E3,
                // which GB18030 decodes together as 你. Decoding them one by one would spoil the
                // character.
                const int byte = text_.mid(i + 1, 2).toInt(&ok, 16);
                if (ok && !state.skip) {
                    if (pendingSkip > 0)
                        --pendingSkip;
                    else
                        bytes_.append(char(byte));
                }
                // Steps over the apostrophe and its two digits, even when these were no hex
                // number.
                return i + 3;
            }
            // \* marks a destination that a reader may ignore, so its group is hidden up to the
            // closing brace. Symbols not handled here are dropped.
            if (c == QLatin1Char('*'))
                state.skip = true;
            else if (c == QLatin1Char('{') || c == QLatin1Char('}') || c == QLatin1Char('\\'))
                put(QString(c), state);
            else if (c == QLatin1Char('~'))
                put(QStringLiteral(" "), state);
            return i + 1;
        }
        qsizetype end = i;
        while (end < text_.size() && text_.at(end).isLetter())
            ++end;
        const QString word = text_.mid(i, end - i);
        qsizetype numEnd = end;
        if (numEnd < text_.size() && text_.at(numEnd) == QLatin1Char('-'))
            ++numEnd;
        while (numEnd < text_.size() && text_.at(numEnd).isDigit())
            ++numEnd;
        const bool hasNumber = numEnd > end;
        const int number = hasNumber ? text_.mid(end, numEnd - end).toInt() : 0;
        // One blank after a control word only ends it and belongs to the word; a second blank
        // would be text.
        if (numEnd < text_.size() && text_.at(numEnd) == QLatin1Char(' '))
            ++numEnd;

        if (word == QLatin1String("fonttbl") || word == QLatin1String("stylesheet") || word == QLatin1String("info") ||
            word == QLatin1String("pict") || word == QLatin1String("header") || word == QLatin1String("footer")) {
            // The flag goes with the group's state, so the closing brace makes text visible again.
            // Groups nested inside inherit it.
            state.skip = true;
        } else if (word == QLatin1String("colortbl")) {
            state.skip = true;
            // This only looks ahead: the main loop still walks through the table afterwards, and
            // skip keeps its semicolons out of the document.
            readColorTable(numEnd);
        } else if (word == QLatin1String("b")) {
            state.bold = !hasNumber || number != 0;
        } else if (word == QLatin1String("i")) {
            state.italic = !hasNumber || number != 0;
        } else if (word == QLatin1String("ul")) {
            state.underline = !hasNumber || number != 0;
        } else if (word == QLatin1String("ulnone")) {
            state.underline = false;
        } else if (word == QLatin1String("plain")) {
            state.bold = state.italic = state.underline = false;
            state.halfPoints = 0;
            state.color = 0;
        } else if (word == QLatin1String("fs")) {
            state.halfPoints = number;
        } else if (word == QLatin1String("cf")) {
            state.color = number;
        } else if (word == QLatin1String("par") || word == QLatin1String("line")) {
            put(QStringLiteral("\n"), state);
        } else if (word == QLatin1String("tab")) {
            put(QStringLiteral("\t"), state);
        } else if (word == QLatin1String("uc")) {
            state.unicodeSkip = number;
        } else if (word == QLatin1String("u")) {
            // RTF numbers are signed 16-bit values, so codes from 32768 up arrive negative: -244 +
            // 65536 = 65292, the fullwidth comma.
            put(QString(QChar(ushort(number < 0 ? number + 65536 : number))), state);
            pendingSkip = state.unicodeSkip;
        } else if (word == QLatin1String("ansicpg")) {
            codePage_ = number;
        }
        return numEnd;
    }

    // The colour table: ";"-ended entries of \red, \green and \blue; an empty first entry is
    // the default colour.
    void readColorTable(qsizetype from) {
        colors_.clear();
        int r = 0, g = 0, b = 0;
        bool any = false;
        for (qsizetype i = from; i < text_.size() && text_.at(i) != QLatin1Char('}'); ++i) {
            if (text_.at(i) == QLatin1Char(';')) {
                // An entry without components gives an invalid colour, which formatOf leaves
                // unapplied. For ";\red255\green0\blue0;" index 0 is thus the default and \cf1 is
                // red.
                colors_ << (any ? QColor(r, g, b) : QColor());
                r = g = b = 0;
                any = false;
            } else if (text_.at(i) == QLatin1Char('\\')) {
                qsizetype end = i + 1;
                while (end < text_.size() && text_.at(end).isLetter())
                    ++end;
                const QString word = text_.mid(i + 1, end - i - 1);
                qsizetype numEnd = end;
                while (numEnd < text_.size() && text_.at(numEnd).isDigit())
                    ++numEnd;
                const int value = text_.mid(end, numEnd - end).toInt();
                if (word == QLatin1String("red"))
                    r = value, any = true;
                else if (word == QLatin1String("green"))
                    g = value, any = true;
                else if (word == QLatin1String("blue"))
                    b = value, any = true;
                // Stands on the word's last character, since the loop's ++i makes the final step.
                i = numEnd - 1;
            }
        }
    }

    QTextCharFormat formatOf(const State& state) const {
        QTextCharFormat format;
        format.setFontWeight(state.bold ? QFont::Bold : QFont::Normal);
        format.setFontItalic(state.italic);
        format.setFontUnderline(state.underline);
        // RTF gives sizes in half points: \fs21 is 10.5 points.
        if (state.halfPoints > 0)
            format.setFontPointSize(state.halfPoints / 2.0);
        // Index 0, an index past the table and a default entry all leave the document's own text
        // colour.
        if (state.color > 0 && state.color < colors_.size() && colors_.at(state.color).isValid())
            format.setForeground(colors_.at(state.color));
        return format;
    }

    void flushBytes(const State& state) {
        if (bytes_.isEmpty())
            return;
        // Bytes of the text's code page: GB18030 covers the Chinese code page and ASCII.
        const char* name = codePage_ == 1252 ? "Windows-1252" : "GB18030";
        // Where Qt offers no decoder of that name, each byte becomes one Latin-1 character, so the
        // text isn't lost.
        QStringDecoder decoder(name);
        const QString text = decoder.isValid() ? decoder.decode(bytes_) : QString::fromLatin1(bytes_);
        bytes_.clear();
        insert(text, state);
    }

    void put(const QString& text, const State& state) {
        // Returns before the flush: flushing with a hidden state would clear the waiting bytes
        // without inserting them.
        if (state.skip)
            return;
        // The waiting bytes stand before this text in the source, so they have to be inserted
        // first.
        flushBytes(state);
        insert(text, state);
    }

    void insert(const QString& text, const State& state) {
        if (state.skip)
            return;
        for (const QChar c : text) {
            // A new line becomes a new paragraph, for \line as well as for \par.
            if (c == QLatin1Char('\n'))
                cursor_.insertBlock();
            else
                cursor_.insertText(QString(c), formatOf(state));
        }
    }

    const QString& text_;
    QTextCursor cursor_;
    QList<QColor> colors_;
    QByteArray bytes_;
    int codePage_ = 936;
};

QString escaped(const QString& text) {
    QString out;
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}'))
            out += QLatin1Char('\\') + QString(c);
        else if (c == QLatin1Char('\t'))
            out += QStringLiteral("\\tab ");
        else if (c.unicode() > 127)
            out += QStringLiteral("\\u%1?").arg(qint16(c.unicode()));
        else
            out += c;
    }
    return out;
}

} // namespace

bool PPRtfText::isRtf(const QString& text) {
    return text.trimmed().startsWith(QLatin1String("{\\rtf"));
}

void PPRtfText::read(const QString& text, QTextDocument& document) {
    // Empties the document first, so the reader's cursor starts in a blank one.
    document.clear();
    if (!isRtf(text)) {
        document.setPlainText(text);
        return;
    }
    Reader(text, document).run();
}

QString PPRtfText::write(const QTextDocument& document) {
    if (document.isEmpty())
        return QString();
    QList<QColor> colors;
    QString body;
    bool firstBlock = true;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // \par stands between blocks and not after the last, or each reading and writing would add
        // an empty paragraph. The line feed ends the control word.
        if (!firstBlock)
            body += QStringLiteral("\\par\n");
        firstBlock = false;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat format = fragment.charFormat();
            QString group = QStringLiteral("{");
            if (format.fontWeight() >= QFont::Bold)
                group += QStringLiteral("\\b");
            if (format.fontItalic())
                group += QStringLiteral("\\i");
            if (format.fontUnderline())
                group += QStringLiteral("\\ul");
            // Written in half points, rounded: 10.5 points give \fs21. A fragment without a size
            // of its own gets none and keeps the reading document's size.
            if (format.hasProperty(QTextFormat::FontPointSize) && format.fontPointSize() > 0)
                group += QStringLiteral("\\fs%1").arg(qRound(format.fontPointSize() * 2));
            if (format.hasProperty(QTextFormat::ForegroundBrush)) {
                const QColor color = format.foreground().color();
                qsizetype index = colors.indexOf(color);
                if (index < 0) {
                    colors << color;
                    index = colors.size() - 1;
                }
                // One is added because the table opens with an empty default entry: the first
                // colour collected is \cf1.
                group += QStringLiteral("\\cf%1").arg(index + 1);
            }
            // A blank ends the control words; without them it would be text.
            if (group.size() > 1)
                group += QLatin1Char(' ');
            group += escaped(fragment.text()) + QLatin1Char('}');
            body += group;
        }
    }
    // Built after the body, when all its colours are known, but placed before it, since a reader
    // needs the table before the first \cf.
    QString table = QStringLiteral("{\\colortbl;");
    for (const QColor& color : colors)
        table += QStringLiteral("\\red%1\\green%2\\blue%3;").arg(color.red()).arg(color.green()).arg(color.blue());
    table += QLatin1Char('}');
    return QStringLiteral("{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0 SimSun;}}") + table + QLatin1Char('\n') +
           body + QLatin1Char('}');
}
