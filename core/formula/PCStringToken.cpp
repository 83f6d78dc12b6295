/*
 * Cuts a text into words while walking its GB18030 bytes one character at a time. Token() moves
 * the shared position forward, NextToken() runs Token() ahead and then puts the position back, and
 * Reset() returns to the start.
 */
#include "core/formula/PCStringToken.h"

#include "platform/Exception.h"
#include "platform/QVText.h"

namespace {

constexpr qsizetype kMaxWord = 255;

// Bytes of the character starting at pos: a double-byte character is one unit, so its second
// byte is never taken for a blank or a key character.
qsizetype charLength(const QByteArray& text, qsizetype pos) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x81 || lead == 0xFF || pos + 1 >= text.size())
        return 1;
    const auto second = static_cast<unsigned char>(text[pos + 1]);
    // A digit as second byte marks a four-byte GB18030 character; the cut to the remaining size
    // below keeps a truncated one inside the text.
    const qsizetype len = (second >= 0x30 && second <= 0x39) ? 4 : 2;
    return qMin(len, text.size() - pos);
}

} // namespace

PCStringToken::PCStringToken(const QString& text, const QString& keyChars)
    : text_(qv::toGB(qv::trimStr(text))), keyChars_(qv::toGB(qv::trimStr(keyChars))) {}

void PCStringToken::Reset() {
    pos_ = 0;
}

bool PCStringToken::IsSpaceChar(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool PCStringToken::IsKeyChar(char c) const {
    return c != '\0' && keyChars_.contains(c);
}

QString PCStringToken::Token() {
    QByteArray word;
    while (pos_ < text_.size()) {
        const char c = text_[pos_];
        const qsizetype len = charLength(text_, pos_);
        if (len == 1 && IsSpaceChar(c)) {
            if (!word.isEmpty())
                break;
            ++pos_;
            continue;
        }
        if (len == 1 && IsKeyChar(c)) {
            // The key character is left unread so that the next call returns it: with + as a key,
            // "A+B" gives A, + and B.
            if (!word.isEmpty())
                break;
            ++pos_;
            return QString(QLatin1Char(c));
        }
        // A word of exactly 255 bytes still passes.
        if (word.size() + len > kMaxWord)
            throw Exception(QStringLiteral("the word is too long to be tokened parse"));
        word.append(text_.constData() + pos_, len);
        pos_ += len;
    }
    return qv::fromGB(word);
}

QString PCStringToken::NextToken(int n) {
    const qsizetype saved = pos_;
    QString word;
    try {
        for (int i = 0; i < n; ++i) {
            word = Token();
            if (qv::trimStr(word).isEmpty())
                break;
        }
    } catch (...) {
        // The position is restored on an error too, so a failed look ahead does not move the
        // reader.
        pos_ = saved;
        throw;
    }
    pos_ = saved;
    return word;
}
