/*
 * Checks a list of strings that can be split from and joined to one text by a separator, read as
 * name=value items, and can carry an object pointer beside each string. Separator is a public
 * field that the splitting and joining calls read, so it has to be set before them. Positions
 * outside the list raise ListIndexError.
 */
#include "core/base/PCStringList.h"

#include <QVariant>
#include <gtest/gtest.h>

namespace {
// Copies the strings by index so that a whole list can be compared in one check.
QStringList items(const PCStringList& l) {
    QStringList out;
    for (int i = 0; i < l.Count(); ++i)
        out << l.Strings(i);
    return out;
}
} // namespace

TEST(PCStringList, SetSeparatorStringSplitting) {
    // Parts are trimmed and empty ones kept, so " a ~ b~~c~" gives five items, the third and the
    // last empty. Text that is blank as a whole gives no items at all, while a lone "~" gives two
    // empty ones.
    struct Case {
        QString text, separator;
        QStringList expect;
    } cases[] = {
        {" a ~ b~~c~", "~", {"a", "b", "", "c", ""}},
        {"  x \t", "~", {"x"}},
        {"", "~", {}},
        {"   ", "~", {}},
        {"~", "~", {"", ""}},
        {"a~b", "", {"a", "b"}}, // empty separator becomes "~"
        {"a.b . c", ".", {"a", "b", "c"}},
        {"a||b|c", "||", {"a", "b|c"}},
        {"中文~文本", "~", {"中文", "文本"}},
    };
    for (const auto& c : cases) {
        PCStringList l;
        l.Separator = c.separator;
        l.SetSeparatorString(c.text);
        EXPECT_EQ(items(l), c.expect) << c.text.toStdString();
        if (c.separator.isEmpty()) {
            EXPECT_EQ(l.Separator, QStringLiteral("~"));
        }
    }
}

TEST(PCStringList, SetQuotedStringKeepsQuotesAndEmptySeparator) {
    PCStringList l(QStringLiteral("'a'~'b'"));
    // Despite the quotes, the text is simply split at the separator and the quotes remain part of
    // the items.
    EXPECT_EQ(items(l), (QStringList{"'a'", "'b'"}));
    PCStringList plain(QStringLiteral("a~b"));
    EXPECT_EQ(items(plain), (QStringList{"a", "b"}));

    PCStringList whole;
    // With an empty separator SetQuotedString does not split: it stores the trimmed text as one
    // item and leaves the separator empty, where SetSeparatorString would put "~" in its place.
    whole.Separator = QString();
    whole.SetQuotedString(QStringLiteral("  a~b  "));
    EXPECT_EQ(items(whole), QStringList{"a~b"});
    EXPECT_TRUE(whole.Separator.isEmpty());
}

TEST(PCStringList, JoiningAndQuoting) {
    PCStringList l;
    EXPECT_EQ(l.GetSeparatorString(), QString());
    l.Add(QString());
    // A list holding one empty string joins to the same text as an empty list, so that difference
    // is lost in a round trip.
    EXPECT_EQ(l.GetSeparatorString(), QString());
    l.Clear();
    l.Add("a");
    l.Add("");
    l.Add("b");
    EXPECT_EQ(l.GetSeparatorString(), QStringLiteral("a~~b"));

    PCStringList q;
    q.Separator = ",";
    q.Add("a");
    q.Add("b'c");
    // A quote inside an item is doubled, so b'c becomes 'b''c'.
    EXPECT_EQ(q.GetQuotedString(), QStringLiteral("'a','b''c'"));
    EXPECT_EQ(q.property("QuotedString").toString(), QStringLiteral("'a','b''c'"));
    // Writing the property replaces the old items and splits at the "," set above; adding to them
    // would give a count of 4.
    q.setProperty("SeparatedString", QStringLiteral("x,y"));
    EXPECT_EQ(q.property("Count").toInt(), 2);
}

TEST(PCStringList, TextConstructorWithSeparatorRoundTrips) {
    PCStringList l(QStringLiteral("a.b..c"), QStringLiteral("."));
    EXPECT_EQ(items(l), (QStringList{"a", "b", "", "c"}));
    EXPECT_EQ(l.GetSeparatorString(), QStringLiteral("a.b..c"));
}

TEST(PCStringList, DistinctListIgnoresCase) {
    EXPECT_EQ(PCStringList::getDistinctList("A,b,a,B,c", ","), QStringLiteral("A,b,c"));
    // The items are x, X, empty, y and empty. The first of each kind stays in its place, which
    // leaves x, empty and y.
    EXPECT_EQ(PCStringList::getDistinctList(" x ~ X ~~ y~", "~"), QStringLiteral("x~~y"));
    EXPECT_EQ(PCStringList::getDistinctList("", ","), QString());
}

TEST(PCStringList, LookupsAndNameValueItems) {
    PCStringList l;
    l.Add("Alpha=1");
    l.Add("beta=2=3");
    l.Add("plain");
    l.Add("ALPHA=9");
    EXPECT_EQ(l.IndexOf("PLAIN"), 2);
    EXPECT_EQ(l.IndexOf("none"), -1);
    EXPECT_EQ(l.Values("alpha"), QStringLiteral("1"));
    // The name ends at the first "=", so the value may contain further ones.
    EXPECT_EQ(l.Values("BETA"), QStringLiteral("2=3"));
    EXPECT_EQ(l.Values("plain"), QString());
    EXPECT_EQ(l.Names(1), QStringLiteral("beta"));
    EXPECT_EQ(l.Names(2), QString());
    // Item 3 is "ALPHA=9", but its name is looked up again without regard to case and finds
    // "Alpha=1".
    EXPECT_EQ(l.GetValueByIndex(3), QStringLiteral("1")); // first item of that name wins
    EXPECT_EQ(l.GetValueByIndex(2), QString());
    l.SetValue("beta", "x");
    EXPECT_EQ(l.Strings(1), QStringLiteral("beta=x"));
    l.SetValue("gamma", "g");
    EXPECT_EQ(l.Strings(4), QStringLiteral("gamma=g"));
    // Setting an empty value removes the item, which takes the list from five back to four.
    l.SetValue("gamma", "");
    EXPECT_EQ(l.Count(), 4);
}

TEST(PCStringList, ObjectsInsertDeleteAndText) {
    int a = 1, b = 2;
    PCStringList l;
    l.AddObject("one", &a);
    // Inserting at 0 shifts "one" to index 1, and its object moves with it.
    l.InsertObject(0, "zero", &b);
    l.Add("two");
    EXPECT_EQ(l.Objects(0), &b);
    EXPECT_EQ(l.Objects(1), &a);
    EXPECT_EQ(l.Objects(2), nullptr);
    EXPECT_EQ(l.IndexOfObject(&a), 1);
    EXPECT_EQ(l.Text(), QStringLiteral("zero\r\none\r\ntwo\r\n"));
    l.Delete(0);
    EXPECT_EQ(l[0], QStringLiteral("one"));
    l[0] = "uno";
    EXPECT_EQ(l.Strings(0), QStringLiteral("uno"));
    // Both \r\n and \n end a line, and the final break does not create an empty fourth item.
    l.SetText("x\r\ny\nz\r\n");
    EXPECT_EQ(items(l), (QStringList{"x", "y", "z"}));
}

TEST(PCStringList, IndexOutsideTheListRaises) {
    PCStringList l(QStringLiteral("a~b"));
    EXPECT_THROW(l.Strings(2), ListIndexError);
    EXPECT_THROW(l.Strings(-1), ListIndexError);
    EXPECT_THROW(l.Objects(5), ListIndexError);
    EXPECT_THROW(l.Delete(2), ListIndexError);
    EXPECT_THROW(l.GetValueByIndex(2), ListIndexError);
    // The list has two items, so 2 is the last position an insert accepts; it appends there.
    // Reading or deleting at 2 is already out of range.
    EXPECT_THROW(l.InsertObject(3, "x", nullptr), ListIndexError);
    EXPECT_NO_THROW(l.Insert(2, "c"));
}
