#include "core/base/PCValueList.h"
#include "core/base/PCException.h"

#include <QVariant>
#include <gtest/gtest.h>

namespace {
void expectError(const std::function<void()>& f, const QString& message) {
    try {
        f();
        ADD_FAILURE() << "no error, expected " << message.toStdString();
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), message);
    }
}
} // namespace

TEST(PCValueList, NamesAreTrimmedUpperCase) {
    PCValueList l;
    EXPECT_EQ(l.GetCount(), 0);
    l.SetValue(" ab ", "x");
    EXPECT_EQ(l.GetPropValue("AB"), QStringLiteral("x"));
    EXPECT_EQ(l.GetPropValue("ab"), QStringLiteral("x"));
    EXPECT_EQ(l.GetValueNameByIndex(0), QStringLiteral("AB"));
    EXPECT_EQ(l.GetCount(), 1);
    EXPECT_EQ(l.property("Count").toInt(), 1);
    EXPECT_TRUE(l.ExistName(" Ab"));
    EXPECT_FALSE(l.ExistName("never"));
    EXPECT_EQ(l.GetPropValue("never"), QString());
}

TEST(PCValueList, SetValueTwiceKeepsFirstOrder) {
    PCValueList l;
    l.SetValue("b", "1");
    l.SetValue("a", "2");
    l.SetValue("B", " spaced ");
    EXPECT_EQ(l.GetCount(), 2);
    EXPECT_EQ(l.GetValueNameByIndex(0), QStringLiteral("B"));
    EXPECT_EQ(l.GetValueByIndex(0), QStringLiteral(" spaced "));
    EXPECT_EQ(l.GetValueByIndex(1), QStringLiteral("2"));
}

TEST(PCValueList, TextRoundTripAndNesting) {
    PCValueList inner;
    inner.SetValue("_USERCODE", "Z01");
    inner.SetValue("note", "a<b & 'c'");
    PCValueList outer;
    outer.SetValue("SUB", inner.GetValuesStr());
    outer.SetValue("blank", "   ");
    outer.SetValue("中文", "值");
    EXPECT_EQ(outer.GetPropValue("sub"), inner.GetValuesStr());
    EXPECT_EQ(outer.GetPropValue("blank"), QStringLiteral("   "));
    const QString text = outer.GetValuesStr();
    EXPECT_TRUE(text.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>")));
    EXPECT_TRUE(text.contains(QStringLiteral("&lt;VALUES&gt;")));

    PCValueList copy(text);
    ASSERT_EQ(copy.GetCount(), 3);
    EXPECT_EQ(copy.GetValueNameByIndex(0), QStringLiteral("SUB"));
    EXPECT_EQ(copy.GetValueNameByIndex(2), QStringLiteral("中文"));
    EXPECT_EQ(copy.GetPropValue("blank"), QString()); // whitespace-only text is dropped on parsing
    PCValueList again(copy.GetPropValue("SUB"));
    EXPECT_EQ(again.GetPropValue("NOTE"), QStringLiteral("a<b & 'c'"));
    EXPECT_EQ(again.GetPropValue("_usercode"), QStringLiteral("Z01"));
}

TEST(PCValueList, LowerCaseElementOfALoadedText) {
    PCValueList l("<VALUES><x>1</x></VALUES>");
    EXPECT_EQ(l.GetCount(), 1);
    EXPECT_EQ(l.GetValueNameByIndex(0), QStringLiteral("x"));
    EXPECT_EQ(l.GetPropValue("x"), QString());
    l.SetValue("x", "2");
    EXPECT_EQ(l.GetCount(), 2);
    EXPECT_EQ(l.GetValueNameByIndex(1), QStringLiteral("X"));
    PCValueList other("<OTHER><A>v</A></OTHER>");
    EXPECT_EQ(other.GetPropValue("a"), QStringLiteral("v"));
}

TEST(PCValueList, ItsThreeErrors) {
    PCValueList l;
    l.SetValue("A", "1");
    expectError([&] { l.SetPropValue("B", "x"); }, "PCValueList Error");
    expectError([&] { l.AddName(" a "); }, "XML节点名称错误:A");
    expectError([&] { l.SetValue(" 1a", "x"); }, "XML节点名称错误:1A");
    expectError([&] { l.AddName("two words"); }, "XML节点名称错误:TWO WORDS");
    expectError([&] { l.AddName(""); }, "XML节点名称错误:");
    expectError([&] { l.DeleteName("B"); }, "Node Do Not Exists");
    EXPECT_EQ(l.GetCount(), 1);
    EXPECT_THROW(l.GetValueByIndex(1), ListIndexError);
    EXPECT_THROW(l.GetValueNameByIndex(-1), ListIndexError);
    try {
        l.SetPropValue("B", "x");
    } catch (const PCException& e) {
        EXPECT_EQ(e.ErrorType, etError);
    }
}

TEST(PCValueList, DeleteAndClear) {
    PCValueList l;
    l.SetValue("A", "1");
    l.SetValue("B", "2");
    l.DeleteName(" a");
    EXPECT_EQ(l.GetCount(), 1);
    EXPECT_EQ(l.GetValueNameByIndex(0), QStringLiteral("B"));
    l.Clear();
    EXPECT_EQ(l.GetCount(), 0);
    l.SetValue("C", "3");
    EXPECT_EQ(l.GetPropValue("C"), QStringLiteral("3"));
}

TEST(PCValueList, BadTextsAndTheListWithoutContent) {
    EXPECT_THROW(PCValueList("<VALUES>"), XMLError);
    EXPECT_EQ(PCValueList("   ").GetCount(), 0);
    PCValueList l;
    l.SetValue("A", "1");
    EXPECT_THROW(l.SetValuesStr(""), XMLError);
    EXPECT_EQ(l.GetCount(), 0);
    EXPECT_FALSE(l.ExistName("A"));
    EXPECT_EQ(l.GetPropValue("A"), QString());
    EXPECT_THROW(l.SetValue("A", "1"), PCException);
    EXPECT_THROW(l.GetValueByIndex(0), ListIndexError);
    l.SetValuesStr("<VALUES><A>9</A></VALUES>");
    EXPECT_EQ(l.GetPropValue("A"), QStringLiteral("9"));
}

// Multi-line values (memo fields, scripts in parameters) must come back byte for byte.
TEST(PCValueList, LineBreaksSurviveTheText) {
    PCValueList list;
    list.SetValue("MEMO", QStringLiteral("line1\r\nline2\rline3\nend"));
    PCValueList copy(list.GetValuesStr());
    EXPECT_EQ(copy.GetPropValue("MEMO"), QStringLiteral("line1\r\nline2\rline3\nend"));
}

// Values are kept as the XML library keeps them, so that lists write the same text as always:
// up to a NUL, a lone surrogate as "?"; a text that starts with NUL leaves an empty text node,
// written apart from an empty value.
TEST(PCValueList, ValuesAsTheXMLLibraryKeepsThem) {
    struct Case {
        QString value, read, element;
    } cases[] = {
        {QStringLiteral("ab") + QChar(0) + QStringLiteral("cd"), QStringLiteral("ab"), QStringLiteral("<A>ab</A>")},
        {QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"), QStringLiteral("a?b"),
         QStringLiteral("<A>a?b</A>")},
        {QStringLiteral("😀"), QStringLiteral("😀"), QStringLiteral("<A>😀</A>")},
        {QChar(0) + QStringLiteral("x"), QString(), QStringLiteral("<A></A>")},
        {QString(), QString(), QStringLiteral("<A/>")},
    };
    for (const Case& k : cases) {
        PCValueList l;
        l.SetValue(QStringLiteral("A"), k.value);
        l.SetValue(QStringLiteral("B"), QStringLiteral("b"));
        EXPECT_EQ(l.GetPropValue(QStringLiteral("A")), k.read);
        EXPECT_EQ(l.GetValuesStr(), QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<VALUES>") +
                                        k.element + QStringLiteral("<B>b</B></VALUES>\r\n"));
        EXPECT_EQ(l.GetValueNameByIndex(1), QStringLiteral("B"));
    }
}

// A value decoded from references reads the same wherever it stands among the others, and
// reading again with the same reader is unaffected by what the previous read handed over.
TEST(PCValueList, DecodedValuesReadAloneOrAmongOthers) {
    const QString big = QString(70000, QLatin1Char('x')) + QStringLiteral("\r\n<&>");
    const QList<QStringList> lists = {
        {"A", big}, {"A", big, "B", "b<"}, {"A", "a", "B", big}, {"A", "a&", "B", big}, {"A", big, "B", big}};
    for (int round = 0; round < 2; ++round) {
        for (const QStringList& pairs : lists) {
            PCValueList list;
            for (qsizetype i = 0; i < pairs.size(); i += 2)
                list.SetValue(pairs[i], pairs[i + 1]);
            const PCValueList read(list.GetValuesStr());
            ASSERT_EQ(read.GetCount(), pairs.size() / 2);
            for (qsizetype i = 0; i < pairs.size(); i += 2)
                EXPECT_EQ(read.GetPropValue(pairs[i]), pairs[i + 1]) << round << ' ' << i;
        }
    }
}

// A name given in its stored form sets the value as SetValue does (a missing name added only when
// asked), whatever form the list is in and whatever the value holds.
TEST(PCValueList, NormalNameSetAsSetValueSetsIt) {
    const QString lists[] = {
        QString(),                                                       // the empty list made in code
        QStringLiteral("<VALUES><_USERID>9</_USERID><B>b</B></VALUES>"), // the name present
        QStringLiteral("<VALUES><B>b</B></VALUES>"),                     // the name missing
        QStringLiteral("<VALUES X='1'><_USERID>9</_USERID></VALUES>"),   // kept as its document
        QStringLiteral("<VALUES X='1'><B>b</B></VALUES>"),
        QStringLiteral("!"), // a refused text: the list without content
    };
    const QString values[] = {QStringLiteral("7"),
                              QString(),
                              QStringLiteral("a") + QChar(0) + QStringLiteral("b"),
                              QChar(0) + QStringLiteral("x"),
                              QStringLiteral("a") + QChar(0xD800),
                              QStringLiteral("😀")};
    auto load = [](const QString& text) {
        auto l = std::make_unique<PCValueList>();
        if (!text.isNull()) {
            try {
                l->SetValuesStr(text);
            } catch (const XMLError&) {
            }
        }
        return l;
    };
    auto outcome = [](PCValueList& l, const std::function<void()>& set) {
        try {
            set();
        } catch (const PCException& e) {
            return QStringLiteral("error ") + e.message();
        }
        return l.GetCount() ? l.GetValuesStr() : QStringLiteral("no values");
    };
    const QString name = QStringLiteral("_USERID");
    for (const QString& text : lists)
        for (const QString& value : values)
            for (const bool add : {true, false}) {
                const auto expected = load(text);
                const auto actual = load(text);
                const QString want = outcome(*expected, [&] {
                    if (add || expected->ExistName(name))
                        expected->SetValue(name, value);
                });
                EXPECT_EQ(outcome(*actual, [&] { actual->setNormalValue(name, value, add); }), want)
                    << text.toStdString() << " / " << value.toStdString() << " / " << add;
            }
}

// A text node of white space alone beside a CDATA section (from a reference) is part of the
// value: written and read again, the value keeps it. Texts without such a node are written as
// always, and a text that holds the writer's mark itself is written as always too.
TEST(PCValueList, WhiteSpaceBesideCDataSurvivesTheText) {
    struct Case {
        const char* text;
        QString value;
        const char* written; // the element as written, or nullptr when only the value matters
        bool kept = true;    // the value reads back whole
    } cases[] = {
        {"<VALUES><A><![CDATA[x]]>&#10;</A></VALUES>", QStringLiteral("x\n"), "<A><![CDATA[x]]>&#10;</A>"},
        {"<VALUES><A>&#32;<![CDATA[x]]>&#9;&#13;&#10;</A></VALUES>", QStringLiteral(" x\t\r\n"),
         "<A>&#32;<![CDATA[x]]>&#9;&#13;&#10;</A>"},
        {"<VALUES><A><![CDATA[x]]>&#10;<![CDATA[y]]></A><B><![CDATA[z]]></B></VALUES>", QStringLiteral("x\ny"),
         nullptr},
        // Not white space alone: written as before.
        {"<VALUES><A><![CDATA[x]]>a&#10;</A></VALUES>", QStringLiteral("xa\n"), "<A><![CDATA[x]]>a\n</A>"},
        // A CDATA section holding the writer's mark as the printer writes it: the text is written
        // as always, the CDATA section unchanged (the white space is lost there, as it was).
        {"<VALUES><A><![CDATA[&#01;n]]>&#10;</A></VALUES>", QStringLiteral("&#01;n\n"), "<A><![CDATA[&#01;n]]>\n</A>",
         false},
    };
    for (const Case& k : cases) {
        const PCValueList read{QString::fromUtf8(k.text)};
        EXPECT_EQ(read.GetPropValue(QStringLiteral("A")), k.value) << k.text;
        const QString written = read.GetValuesStr();
        if (k.written) {
            EXPECT_TRUE(written.contains(QString::fromUtf8(k.written))) << written.toStdString();
        }
        if (!k.kept)
            continue;
        const PCValueList again(written);
        EXPECT_EQ(again.GetPropValue(QStringLiteral("A")), k.value) << written.toStdString();
        EXPECT_EQ(again.GetValuesStr(), written) << k.text;
    }
}
