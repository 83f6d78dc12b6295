/*
 * Checks a tokenizer that splits text into words at blanks and returns each key character as a
 * word of its own. Token moves forward, NextToken looks ahead without moving, and Reset goes back
 * to the start. An empty string stands for the end of the text, so a caller can loop until it gets
 * one.
 */
#include "core/formula/PCStringToken.h"

#include "platform/Exception.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Stops at the first empty word, which works because the tokenizer skips blanks instead of
// returning empty words for them.
QStringList allWords(PCStringToken& t) {
    QStringList words;
    for (QString w = t.Token(); !w.isEmpty(); w = t.Token())
        words << w;
    return words;
}

TEST(PCStringTokenTest, SplitsWordsAndKeyCharacters) {
    struct Case {
        QString text, keys;
        QStringList words;
    } cases[] = {
        {"f(a, b)", "(),", {"f", "(", "a", ",", "b", ")"}},
        {"  one\ttwo\r\nthree  ", "", {"one", "two", "three"}},
        {"a+b", " + ", {"a", "+", "b"}}, // blanks around the keys are trimmed off
        {"a b", " + ", {"a", "b"}},      // ... so the blank is no key character
        {"x==y", "=", {"x", "=", "=", "y"}},
        {"名称(金额)", "()", {"名称", "(", "金额", ")"}}, // double-byte characters stay whole
        {"", "()", {}},
        {"   ", "", {}},
    };
    for (const Case& c : cases) {
        PCStringToken t(c.text, c.keys);
        EXPECT_EQ(allWords(t), c.words) << c.text.toStdString();
        // Asking again after the end keeps giving an empty string.
        EXPECT_EQ(t.Token(), "");
    }
}

TEST(PCStringTokenTest, NextTokenLooksAheadWithoutMoving) {
    PCStringToken t("f(a, b)", "(),");
    EXPECT_EQ(t.NextToken(1), "f");
    EXPECT_EQ(t.NextToken(3), "a");
    EXPECT_EQ(t.NextToken(0), "");
    EXPECT_EQ(t.NextToken(-2), "");
    EXPECT_EQ(t.NextToken(20), ""); // runs off the end
    EXPECT_EQ(t.Token(), "f");
    // The count starts at the current position: with "f" already taken, 1 would be "(" and 2 is
    // "a".
    EXPECT_EQ(t.NextToken(2), "a");
    EXPECT_EQ(t.Token(), "(");
    t.Reset();
    EXPECT_EQ(t.Token(), "f");
}

TEST(PCStringTokenTest, WordsUpTo255Bytes) {
    // 255 bytes is the longest word accepted; one more raises an error instead of cutting the
    // word.
    PCStringToken ok(QString(255, 'w') + " next", "");
    EXPECT_EQ(ok.Token(), QString(255, 'w'));
    EXPECT_EQ(ok.Token(), "next");

    PCStringToken tooLong(QString(256, 'w'), "");
    try {
        tooLong.Token();
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "the word is too long to be tokened parse");
    }
    // Counted in bytes: 128 double-byte characters are 256 bytes.
    PCStringToken wide(QString(128, QChar(0x4E2D)), "");
    EXPECT_THROW(wide.Token(), Exception);
    // 127 double-byte characters take 254 bytes and fit, though size() counts them as 127.
    PCStringToken wideOk(QString(127, QChar(0x4E2D)), "");
    EXPECT_EQ(wideOk.Token().size(), 127);
}

TEST(PCStringTokenTest, CharacterClasses) {
    PCStringToken t("", "+-");
    for (char c : {' ', '\t', '\n', '\r'})
        EXPECT_TRUE(PCStringToken::IsSpaceChar(c));
    for (char c : {'a', '\v', '\f', '\0'})
        EXPECT_FALSE(PCStringToken::IsSpaceChar(c));
    EXPECT_TRUE(t.IsKeyChar('+'));
    EXPECT_TRUE(t.IsKeyChar('-'));
    EXPECT_FALSE(t.IsKeyChar('*'));
    // The zero character must not count as a key, even though it ends the key string in memory.
    EXPECT_FALSE(t.IsKeyChar('\0'));
}

} // namespace
