/*
 * Checks the text helpers around ERIs, which are three dotted parts: splitting them, completing a
 * relative one from a reference, and building them from parts. It also covers filling :name
 * parameters in SQL text, cutting text at a character or word, replacing text, and searching by
 * position. Several helpers tidy blanks as they go, so expected texts can differ from the input in
 * spacing alone. Some write results through reference arguments, and the input itself may be one
 * of them.
 */
#include "core/base/PCValueList.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

TEST(PCToolsEri, GetPartOfERI) {
    // Parts are trimmed and upper-cased, absent ones come back empty, and whatever follows the
    // third part is ignored, as in "a.b.c.d".
    struct Case {
        QString eri, m, e, a;
    } cases[] = {
        {"_PP.APP.SVRAPP", "_PP", "APP", "SVRAPP"},
        {" fin . voucher . edit ", "FIN", "VOUCHER", "EDIT"},
        {".PAYMENT", "", "PAYMENT", ""},
        {"..LIST", "", "", "LIST"},
        {"hr", "HR", "", ""},
        {"a.b.c.d", "A", "B", "C"},
        {"a .\tb\t. c", "A", "B", "C"},
        {"A..", "A", "", ""},
        {"QVDEMO.ORDER.EDIT", "QVDEMO", "ORDER", "EDIT"},
        {"", "", "", ""},
        {" \t ", "", "", ""},
    };
    for (const auto& c : cases) {
        // The outputs start as "x" so that a part the call forgets to clear shows up as a
        // difference.
        QString m = "x", e = "x", a = "x";
        PCTools::GetPartOfERI(c.eri, m, e, a);
        EXPECT_EQ(m, c.m) << c.eri.toStdString();
        EXPECT_EQ(e, c.e) << c.eri.toStdString();
        EXPECT_EQ(a, c.a) << c.eri.toStdString();
        EXPECT_EQ(PCTools::ERIMDMCode(c.eri), c.m);
        EXPECT_EQ(PCTools::ERIEntityCode(c.eri), c.e);
        EXPECT_EQ(PCTools::ERIAttCode(c.eri), c.a);
    }
    // The input may be one of the outputs.
    QString s = "m.e.a", e, a;
    // s is read and overwritten in one call, so the function must finish with the input before it
    // stores the first part.
    PCTools::GetPartOfERI(s, s, e, a);
    EXPECT_EQ(s, "M");
    EXPECT_EQ(e, "E");
    EXPECT_EQ(a, "A");
}

TEST(PCToolsEri, GetFullERI) {
    const QString ref = "FIN.VOUCHER.EDIT";
    // Empty first and second parts are taken from the reference, but the third is not: "" gives
    // FIN.VOUCHER without EDIT. "..." stands for the whole reference, which is returned without
    // changing its case.
    struct Case {
        QString ref, eri, full;
    } cases[] = {
        {ref, "", "FIN.VOUCHER"},
        {ref, ".PAYMENT", "FIN.PAYMENT"},
        {ref, "..LIST", "FIN.VOUCHER.LIST"},
        {ref, "HR", "HR.VOUCHER"},
        {ref, "hr.staff.list", "HR.STAFF.LIST"},
        {ref, "...", ref},
        {"fin.Voucher.edit", " ... ", "fin.Voucher.edit"}, // the reference exactly as written
        {"fin.voucher.edit", ".x", "FIN.X"},
        {"", ".PAYMENT", ".PAYMENT"},
        {"OTHER.ENT", "..X", "OTHER.ENT.X"},
        {ref, "CRM.CUSTOMER", "CRM.CUSTOMER"}, // another enterprise's model stays its own
    };
    for (const auto& c : cases)
        EXPECT_EQ(PCTools::GetFullERI(c.ref, c.eri), c.full) << c.ref.toStdString() << " / " << c.eri.toStdString();
}

TEST(PCToolsEri, BuildingERIs) {
    EXPECT_EQ(PCTools::EntityERI(""), ".");
    EXPECT_EQ(PCTools::EntityERI("fin.voucher.edit"), "FIN.VOUCHER");
    EXPECT_EQ(PCTools::AttributeERI("fin.voucher.edit", " list "), "FIN.VOUCHER.LIST");
    EXPECT_EQ(PCTools::GetRelativeEntityERI("fin.voucher"), ".VOUCHER");
    EXPECT_EQ(PCTools::GetRelativeEntityERI("fin.voucher.edit"), ".VOUCHER.EDIT");
    EXPECT_EQ(PCTools::GetERIFromPart(" fin ", "voucher", "edit"), "FIN.VOUCHER.EDIT");
    // A blank middle part ends the ERI, so "edit" is dropped instead of being joined to "fin".
    EXPECT_EQ(PCTools::GetERIFromPart("fin", " ", "edit"), "FIN");
    EXPECT_EQ(PCTools::GetERIFromPart("fin", "voucher", ""), "FIN.VOUCHER");
}

TEST(PCToolsEri, ReplaceParamByName) {
    // Outside quotes a run of blanks or line breaks shrinks to one blank, while quoted text is
    // copied unchanged, including a :x inside it. The name is compared trimmed and without case,
    // and the value goes in exactly as given, blanks included.
    struct Case {
        QString sql, name, value, out;
    } cases[] = {
        {"a = :x", "X", "5", "a = 5"},
        {"a=:x", "x", "5", "a=5"},
        {"a = :x and b = :y", " x ", " v ", "a =  v  and b = :y"},
        {"select  *\r\n from t where s = 'a  :x  b' and c = :X", "x", "1",
         "select * from t where s = 'a  :x  b' and c = 1"},
        {"  lead", "x", "1", " lead"},
        {"中文 = :x", "x", "值", "中文 = 值"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PCTools::ReplaceParam(c.sql, c.name, c.value), c.out) << c.sql.toStdString();
}

TEST(PCToolsEri, ReplaceParamFromValueList) {
    PCValueList v;
    // Unlike the overload that takes a name, this one trims the value before inserting it.
    v.SetValue("x", " 5 ");
    // This entry is the reference against which :ERI('...') is completed, so '.PAYMENT' becomes
    // FIN.PAYMENT.
    v.SetValue("ERI", "FIN.VOUCHER.EDIT");
    // The blank before a colon is swallowed, but one after it stays: "a = :x" gives "a =5" and "a
    // = : x" gives "a = 5". A name that is not in the list is replaced by nothing.
    struct Case {
        QString sql, out;
    } cases[] = {
        {"a = :x", "a =5"},
        {"a = : x", "a = 5"},
        {"a = :missing + 1", "a = + 1"},
        {"select * from :ERI('.PAYMENT') t", "select * fromFIN.PAYMENT t"},
        {"select * from : ERI( ' ..LIST ' )", "select * from FIN.VOUCHER.LIST"},
        {"select\n  'a  :x'  ,\t:X", "select 'a  :x' ,5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PCTools::ReplaceParam(c.sql, &v), c.out) << c.sql.toStdString();
    // Without a list each parameter counts as missing, so the call returns the remaining text and
    // does not fail.
    EXPECT_EQ(PCTools::ReplaceParam("a = :x", nullptr), "a =");
}

TEST(PCToolsEri, ReplaceParamWithNULL) {
    // Blanks follow the same rule as with a value list: the one before the colon goes, the one
    // after it stays.
    EXPECT_EQ(PCTools::ReplaceParamWithNULL("a = :x and b=: y\n  or c"), "a =NULL and b= NULL or c");
    EXPECT_EQ(PCTools::ReplaceParamWithNULL("x = ':y'"), "x = ':y'");
    // A colon with no name behind it is still replaced.
    EXPECT_EQ(PCTools::ReplaceParamWithNULL("a = :"), "a =NULL");
}

TEST(PCToolsEri, SeparateStr) {
    struct Case {
        QString text, left, right;
    } cases[] = {{"a=b=c", "a", "b=c"}, {" a = b ", " a ", " b "}, {"abc", "abc", ""}, {"=x", "", "x"}, {"", "", ""}};
    for (const auto& c : cases) {
        QString l = "?", r = "?";
        // Cuts at the first separator and keeps the blanks on both sides. Without a separator the
        // whole text goes to the left and the right is emptied.
        PCTools::SeparateStr(c.text, '=', l, r);
        EXPECT_EQ(l, c.left);
        EXPECT_EQ(r, c.right);
        PCTools::SeparateStr(c.text, "=", l, r);
        EXPECT_EQ(l, c.left);
        EXPECT_EQ(r, c.right);
    }
    QString s = "head.rest.more", rest;
    // s is input and left output at once, so the right part has to be taken from the original
    // text.
    PCTools::SeparateStr(s, '.', s, rest);
    EXPECT_EQ(s, "head");
    EXPECT_EQ(rest, "rest.more");
}

TEST(PCToolsEri, SeparateStringByWord) {
    QString l, r;
    // The last argument decides where the word itself goes: true leaves it at the start of the
    // right part, false at the end of the left. The search ignores case, and blanks outside quotes
    // are reduced to one.
    PCTools::SeparateStringByWord("select a,  b from\n t where x='from'", "FROM", l, r, true);
    EXPECT_EQ(l, "select a, b");
    EXPECT_EQ(r, " from t where x='from'");
    PCTools::SeparateStringByWord("select a from t", "from", l, r, false);
    EXPECT_EQ(l, "select a from");
    EXPECT_EQ(r, " t");
    PCTools::SeparateStringByWord("select a  from t", "a.b", l, r, true);
    // When the word is not found the left part gets the whole text, with its blanks still tidied.
    EXPECT_EQ(l, "select a from t");
    EXPECT_EQ(r, "");
}

TEST(PCToolsEri, ReplaceChar) {
    // The second argument is a set of characters, each replaced on its own: "(", the blanks, "+",
    // ")" and "/" all turn into "A", while the small a stays.
    EXPECT_EQ(PCTools::ReplaceChar("SUM(a + B)/2", "() +-*/", "A"), "SUMAaAAABAA2");
    // Characters are matched without regard to case, so X is replaced along with x.
    EXPECT_EQ(PCTools::ReplaceChar("xXy", "x", "-"), "--y");
    // The replacement arrives as the typed characters \r\n, backslashes included, and is turned
    // into real line breaks.
    EXPECT_EQ(PCTools::ReplaceChar("a;b", ";", "\\r\\n"), "a\r\nb");
    EXPECT_EQ(PCTools::ReplaceChar("a;b", ";", "\\n"), "a\nb");
    EXPECT_EQ(PCTools::ReplaceChar("a;b", ";", "\\r"), "a\rb");
    // Later characters are replaced inside earlier replacements too.
    EXPECT_EQ(PCTools::ReplaceChar("a.b", ".b", "b"), "abb");
    EXPECT_EQ(PCTools::ReplaceChar("a.c", ".a", "a"), "aac");
}

TEST(PCToolsEri, ReplaceStrAndReplaceStrAll) {
    // ReplaceStr respects case and rescans its own output, so four blanks shrink to two and then
    // to one. ReplaceStrAll ignores case and passes once, which leaves two.
    struct Case {
        QString text, oldT, newT, replaceStr, replaceStrAll;
    } cases[] = {
        {"a    b", "  ", " ", "a b", "a  b"},
        {"aXbxc", "x", "-", "aXb-c", "a-b-c"},
        {"abc", "", "z", "abc", "abc"},
        // The new text holds the old one: each occurrence present before is replaced once.
        {"a.b.c", ".", "..", "a..b..c", "a..b..c"},
        {"xx", "x", "axa", "axaaxa", "axaaxa"},
        // Rescanning finds occurrences that a replacement creates.
        {"aab", "ab", "b", "b", "ab"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PCTools::ReplaceStr(c.text, c.oldT, c.newT), c.replaceStr) << c.text.toStdString();
        EXPECT_EQ(PCTools::ReplaceStrAll(c.text, c.oldT, c.newT), c.replaceStrAll) << c.text.toStdString();
    }
    // Long runs stay fast (no rescan from the very start each time).
    QString big = QString(200000, QLatin1Char(' '));
    // The run is halved in effect again and again until a single blank is left.
    EXPECT_EQ(PCTools::ReplaceStr("a" + big + "b", "  ", " "), "a b");
}

TEST(PCToolsEri, HasMatchStr) {
    // True when the two lists, split at "~", share an item; case and surrounding blanks do not
    // count.
    EXPECT_TRUE(PCTools::HasMatchStr("a~B~c", "x~b"));
    EXPECT_FALSE(PCTools::HasMatchStr("a~b", "c~d"));
    // Both lists end in an empty item, and that counts as shared. An empty text has no items, so
    // two empty texts do not match.
    EXPECT_TRUE(PCTools::HasMatchStr("a~", "b~"));
    EXPECT_FALSE(PCTools::HasMatchStr("", ""));
    EXPECT_TRUE(PCTools::HasMatchStr(" a ", "A"));
}

TEST(PCToolsEri, PosLeftAndPosRight) {
    // Positions count from 1 in the trimmed text, so the leading blanks do not shift the result,
    // and 0 means not found.
    EXPECT_EQ(PCTools::PosLeft("  abcabc", "BC", 0), 2);
    // The search starts at position 3, past the match at 2, and finds the next one at 5.
    EXPECT_EQ(PCTools::PosLeft("abcabc", "bc", 3), 5);
    EXPECT_EQ(PCTools::PosLeft("abcabc", "bc", 6), 0);
    EXPECT_EQ(PCTools::PosLeft("abc", "", 0), 0);
    EXPECT_EQ(PCTools::PosLeft("abc", "x", 0), 0);

    EXPECT_EQ(PCTools::PosRight("abcabcab", "ab", 0), 7);
    // Returns the last match that starts before the given position, so the one at 7 is excluded
    // and 4 is next.
    EXPECT_EQ(PCTools::PosRight("abcabcab", "ab", 7), 4);
    EXPECT_EQ(PCTools::PosRight("abcabc", "c", 0), 6);
    // Matches may overlap: the last "aa" in "aaaa" starts at 3.
    EXPECT_EQ(PCTools::PosRight("aaaa", "aa", 0), 3);
    EXPECT_EQ(PCTools::PosRight("abc", "", 0), 0);
    EXPECT_EQ(PCTools::PosRight("abc", "x", 0), 0);
}

TEST(PCToolsEri, SmallTextTools) {
    // Returns the characters at the place where the part stands in the pattern: mm takes positions
    // 5 and 6 of the text, which gives "03".
    EXPECT_EQ(PCTools::GetPatternPart("20240315", " yyyymmdd ", "mm"), "03");
    EXPECT_EQ(PCTools::GetPatternPart("20240315", "yyyymmdd", "DD"), "15");
    EXPECT_EQ(PCTools::GetPatternPart("20240315", "yyyymmdd", "hh"), "");
    EXPECT_EQ(PCTools::GetExp("~a+b"), "a+b");
    // Text without a leading "~" is not taken as an expression and gives an empty result.
    EXPECT_EQ(PCTools::GetExp("a+b"), "");
    EXPECT_EQ(PCTools::RemoveComma("'abc'"), "abc");
    // An opening quote is enough: the last character is removed whatever it is. Two quotes with
    // nothing between them stay as they are.
    EXPECT_EQ(PCTools::RemoveComma("\"abX"), "ab");
    EXPECT_EQ(PCTools::RemoveComma("''"), "''");
    EXPECT_EQ(PCTools::RemoveComma("abc"), "abc");
    // The result has as many characters as the input, with each Chinese character counting as one.
    EXPECT_EQ(PCTools::GetOperationPassWord("口令abc").size(), 5);
    EXPECT_EQ(PCTools::GetOperationPassWord("abc"), PCTools::GetOperationPassWord("abc"));
}

TEST(PCToolsEri, ReplaceStrRefusesEndlessGrowth) {
    // "ab" -> "bba" never holds "ab", yet each rewrite doubles the b's: refused, not run forever.
    EXPECT_THROW(PCTools::ReplaceStr(QString(40, QLatin1Char('a')) + "b", "ab", "bba"), Exception);
    // Two leading a's end quickly: aab, abba, bbaba, bbbbaa. Each further a doubles the b's, so
    // forty would need 2 to the power of 40 of them.
    EXPECT_EQ(PCTools::ReplaceStr("aab", "ab", "bba"), "bbbbaa");
}
