/*
 * Checks an XML document that is addressed by dotted paths starting below its root element. Plain
 * lookups match names exactly and answer a null node when nothing is found, creating lookups trim
 * names and add what is missing, and item writes to a missing element raise PCException. Malformed
 * text raises XMLError instead. The node handles refer to the live document, so a change made
 * through a node or a static helper shows up when the root is serialised again, which is how many
 * of the tests compare results.
 */
#include "core/base/PCXML.h"
#include "core/base/PCException.h"
#include "platform/QVText.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Root A holding one child B with the attribute x set to 1.
const QString kAB = QStringLiteral("<A><B x='1'/></A>");

// Serialises from the root element down, which keeps the XML declaration out of the compared text.
QString rootXML(const PCXML& x) {
    return x.DocumentElement().XML();
}

// Runs f and checks the fields of the PCException it raises. The failure after the call is needed
// because the checks sit in the handler and would be skipped silently if nothing were thrown.
void expectNodeError(const std::function<void()>& f) {
    try {
        f();
        ADD_FAILURE() << "no error";
    } catch (const PCException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("错误XML节点"));
        EXPECT_EQ(e.ErrorType, etError);
        EXPECT_EQ(e.RaisingClass, QStringLiteral("PCXML"));
        EXPECT_TRUE(e.Subject.isEmpty());
    }
}
} // namespace

TEST(PCXML, DottedPathLookups) {
    PCXML x(kAB);
    struct Case {
        QString path, expectName; // empty name: null node
    } cases[] = {
        {"", "A"}, {"B", "B"}, {"b", ""}, {"B.C", ""}, {"A", ""}, {"B.", ""}, {".B", ""}, {"B..C", ""}, {" B", ""},
    };
    // An empty path means the root itself, while "A" finds nothing because the search begins among
    // the root's children. An empty name anywhere in a longer path, as in "B." or "B..C", gives a
    // null node, and neither case nor blanks are adjusted.
    for (const auto& c : cases) {
        XMLNode n = x.GetSubNode(c.path);
        EXPECT_EQ(n ? n.NodeName() : QString(), c.expectName) << c.path.toStdString();
    }
    // A null start node stays null even for the empty path, which otherwise returns the start
    // node.
    EXPECT_EQ(PCXML::getSubNodeByPath(XMLNode(), ""), XMLNode());
    PCXML deep("<R><P><Q><S>t</S></Q><Q><S>u</S></Q></P></R>");
    EXPECT_EQ(deep.GetItem("P.Q.S"), QStringLiteral("t")); // first of each name
    EXPECT_EQ(PCXML::getSubNodeByPath(deep.GetSubNode("P"), "Q.S").Text(), QStringLiteral("t"));
    // Names outside ASCII, a path longer than the names usually are, a path through a text.
    const QString longName(60, QLatin1Char('L'));
    // arg replaces each %1, so the same 60-letter name is used for the outer and the inner
    // element, in both opening and closing tags.
    const PCXML other(QStringLiteral("<R><名><S>v</S></名><N>text</N><%1><%1>w</%1></%1></R>").arg(longName));
    struct Deep {
        QString path, text; // empty text: null node
    } deeper[] = {
        {QStringLiteral("名.S"), "v"}, {QStringLiteral("名.S."), ""},    {QStringLiteral("N"), "text"},
        {QStringLiteral("N.x"), ""},   {longName + "." + longName, "w"}, {longName + ".." + longName, ""},
        {QStringLiteral("S"), ""},
    };
    for (const Deep& c : deeper) {
        const XMLNode n = PCXML::getSubNodeByPath(other.DocumentElement(), c.path);
        EXPECT_EQ(n ? n.Text() : QString(), c.text) << c.path.toStdString();
        // Text alone can't tell a null node from an element without text, so the node's validity
        // is checked separately.
        EXPECT_EQ(bool(n), !c.text.isEmpty()) << c.path.toStdString();
    }
}

TEST(PCXML, MissingAttributeReadsEmptyAndStays) {
    PCXML x(kAB);
    EXPECT_EQ(x.GetItemAtt("B", "x"), QStringLiteral("1"));
    // Reading a missing attribute through GetItemAtt has a side effect: y is created with an empty
    // value and appears in the serialised text below.
    EXPECT_EQ(x.GetItemAtt("B", "y"), QString());
    EXPECT_TRUE(x.GetSubNode("B").HasAttribute("y"));
    EXPECT_EQ(rootXML(x), QStringLiteral("<A><B x=\"1\" y=\"\"/></A>"));
    EXPECT_EQ(x.GetItemAtt("Z", "x"), QString()); // missing element: nothing created
    EXPECT_EQ(x.GetSubNode("Z"), XMLNode());
    // The plain node accessor reads without changing the document.
    EXPECT_EQ(x.GetSubNode("B").Attributes("w"), QString());
    EXPECT_FALSE(x.GetSubNode("B").HasAttribute("w"));
}

TEST(PCXML, AttributesKeepCreationOrder) {
    PCXML x("<A/>");
    x.SetItemAtt("", "Z", "1");
    x.SetItemAtt("", "A", "2");
    x.SetItemAtt("", "M", "3");
    // Setting Z a second time changes its value in place; it stays ahead of A and M and isn't
    // appended again.
    x.SetItemAtt("", "Z", "4");
    EXPECT_EQ(rootXML(x), QStringLiteral("<A Z=\"4\" A=\"2\" M=\"3\"/>"));
    // An XML name can't begin with a digit.
    EXPECT_THROW(x.SetItemAtt("", "1bad", "v"), XMLError);
}

TEST(PCXML, CreatingPathsTrimNames) {
    PCXML x("<A/>");
    // Both elements are missing, so the call creates X and then Y inside it. The later calls, with
    // and without blanks, must return this same node and add no duplicates.
    XMLNode y = x.GetNodeByPath(" X . Y ");
    ASSERT_TRUE(y);
    EXPECT_EQ(y.NodeName(), QStringLiteral("Y"));
    EXPECT_EQ(x.GetNodeByPath("X.Y"), y);
    EXPECT_EQ(x.GetNodeByPath(" X . Y "), y);
    EXPECT_EQ(rootXML(x), QStringLiteral("<A><X><Y/></X></A>"));
    EXPECT_EQ(x.GetNodeByPath(""), x.DocumentElement());
    // Unlike GetSubNode, which answers a null node for an empty name, the creating lookup raises
    // because it has no name to give the new element.
    EXPECT_THROW(x.GetNodeByPath("X..Z"), XMLError);
    // Y already exists under X, so only Z is added, and its parent is the node found earlier.
    XMLNode z = PCXML::GetSubNodeByPathExt(x.GetSubNode("X"), "Y.Z");
    EXPECT_EQ(z.ParentNode(), y);
}

TEST(PCXML, ItemsAndNodeErrors) {
    PCXML x("<A><T>a&amp;b</T><P><C/></P></A>");
    EXPECT_EQ(x.GetItem("T"), QStringLiteral("a&b"));
    EXPECT_EQ(x.GetItem("Z"), QString());
    // Writing never creates the element: a missing target raises, whereas reading the same path
    // above gives an empty text.
    expectNodeError([&] { x.SetItem("Z", "v"); });
    expectNodeError([&] { x.SetItemAtt("Z", "a", "v"); });
    // P holds the element C, so it has no plain text of its own; reading and writing both raise,
    // which keeps a write from wiping out the children.
    EXPECT_THROW(x.GetItem("P"), XMLError); // text of an element that holds elements
    EXPECT_THROW(x.SetItem("P", "v"), XMLError);
    x.SetItem("T", "<x>&\"");
    EXPECT_EQ(x.GetItem("T"), QStringLiteral("<x>&\""));
    // Markup characters are escaped on output, but a double quote needs no escape in element text
    // and stays as it is.
    EXPECT_EQ(x.GetSubNode("T").XML(), QStringLiteral("<T>&lt;x&gt;&amp;\"</T>"));
    x.SetItem("P.C", "中文");
    EXPECT_EQ(x.GetItem("P.C"), QStringLiteral("中文"));
}

TEST(PCXML, LoadingReplacesDeclarationAndDropsBlankText) {
    struct Case {
        QString text, expectRoot;
    } cases[] = {
        {"<?xml version='1.0' encoding='UTF-8'?><A>中</A>", "<A>中</A>"},
        {"  <?xml-stylesheet href='s.xsl'?><A/>  ", "<A/>"},
        {"<A>\r\n  <B> x </B>\t\n</A>", "<A><B> x </B></A>"},
        {"<!DOCTYPE A [<!ENTITY e 'boom'>]><A>&e;</A>", "<A>&amp;e;</A>"},
        {"<A><![CDATA[<raw>]]></A>", "<A><![CDATA[<raw>]]></A>"},
        {"<?xml version='1.0' encoding = 'GB2312' ?>   <DATASET/>", "<DATASET/>"},
        {"<!-- note --><A><!-- inner --></A>", "<A/>"},
    };
    // The constructor and LoadFromXML must agree on each text. Blank text between elements is
    // dropped, but the blanks in " x " stay because that text has content. The entity e is not
    // expanded to boom: its reference survives as literal text, hence the escaped ampersand.
    for (const auto& c : cases) {
        PCXML x(c.text);
        EXPECT_EQ(rootXML(x), c.expectRoot) << c.text.toStdString();
        PCXML y;
        y.LoadFromXML(c.text);
        EXPECT_EQ(rootXML(y), c.expectRoot) << c.text.toStdString();
    }
    EXPECT_EQ(PCXML("<A><![CDATA[<raw>]]></A>").GetItem(""), QStringLiteral("<raw>"));
}

TEST(PCXML, MalformedTextRaisesAndEmptiesTheDocument) {
    for (QString bad : {"", "   ", "<A>", "<A></B>", "abc", "<A/><B/>", "<A/>tail", "<?xml version='1.0'"}) {
        // The braces matter: with parentheses the statement would declare a new variable called
        // bad and parse nothing.
        EXPECT_THROW(PCXML{bad}, XMLError) << bad.toStdString();
        // Starting from a filled document shows that a failed load empties it and does not leave
        // the old content behind.
        PCXML x(kAB);
        EXPECT_THROW(x.LoadFromXML(bad), XMLError) << bad.toStdString();
        EXPECT_EQ(x.GetSubNode(""), XMLNode());
        EXPECT_EQ(x.GetSubNode("B"), XMLNode());
        // Even the creating lookup answers a null node here, as there is no root to create B
        // under.
        EXPECT_EQ(x.GetNodeByPath("B"), XMLNode());
        expectNodeError([&] { x.SetItem("", "v"); });
        // The object remains usable after a failure; a later good load fills it again.
        x.LoadFromXML(kAB);
        EXPECT_TRUE(x.GetSubNode("B"));
    }
}

TEST(PCXML, EmptyConstructorHoldsDocumentElement) {
    PCXML x;
    EXPECT_EQ(x.GetSubNode("").NodeName(), QStringLiteral("DOCUMENT"));
    EXPECT_TRUE(x.ObjectNo.isEmpty());
    EXPECT_EQ(x.parent(), nullptr);
}

TEST(PCXML, StringListIsTheCurrentText) {
    PCXML x("<VALUES><A>1</A></VALUES>");
    PCStringList* lines = x.GetXMLStringList();
    EXPECT_EQ(lines->Strings(0), QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>"));
    x.SetItem("A", "2");
    // The list is one object that belongs to the document and is handed out again on each call.
    // The call is made after the change and before the text is read, so lines then shows 2 in
    // place of 1.
    EXPECT_EQ(x.GetXMLStringList(), lines);
    EXPECT_EQ(lines->Text(),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<VALUES><A>2</A></VALUES>\r\n"));
    PCXML again(lines->Text());
    EXPECT_EQ(again.GetItem("A"), QStringLiteral("2"));
}

TEST(PCXML, LineBreaksInValuesSurviveTheText) {
    PCXML x("<A/>");
    x.SetItem("", "l1\nl2");
    // XML parsers turn a raw line break or tab in an attribute into a blank, so these characters
    // only survive if they are written as character references.
    x.SetItemAtt("", "v", "a\nb\tc\"d");
    PCXML y(x.GetXMLStringList()->Text());
    EXPECT_EQ(y.GetItem(""), QStringLiteral("l1\nl2"));
    EXPECT_EQ(y.GetItemAtt("", "v"), QStringLiteral("a\nb\tc\"d"));
}

TEST(PCXML, AddReplaceMoveNodes) {
    PCXML x("<A><B/><C/><D/></A>");
    XMLNode root = x.DocumentElement();
    // Blank text adds nothing and returns a null node, whereas the unfinished element further down
    // raises and leaves the child count at 4.
    EXPECT_EQ(PCXML::AddNode(root, "  "), XMLNode());
    EXPECT_EQ(rootXML(x), QStringLiteral("<A><B/><C/><D/></A>"));
    XMLNode e = PCXML::AddNode(root, "<E k='v'><F>t</F></E>");
    EXPECT_EQ(e.NodeName(), QStringLiteral("E"));
    EXPECT_EQ(root.Child(3), e);
    EXPECT_THROW(PCXML::AddNode(root, "<E>"), XMLError);
    EXPECT_EQ(root.ChildCount(), 4);

    // The result is a null node even when the replacement succeeds; the new element has to be
    // fetched by a lookup. It takes the place of C, between B and D.
    EXPECT_EQ(PCXML::ReplaceNode(x.GetSubNode("C"), "<G/>"), XMLNode());
    EXPECT_EQ(rootXML(x), QStringLiteral("<A><B/><G/><D/><E k=\"v\"><F>t</F></E></A>"));
    EXPECT_THROW(PCXML::ReplaceNode(x.GetSubNode("G"), "<bad"), XMLError);
    EXPECT_EQ(rootXML(x), QStringLiteral("<A><B/><G/><D/><E k=\"v\"><F>t</F></E></A>"));

    XMLNode moved = PCXML::MoveNodeTo(0, x.GetSubNode("E"));
    EXPECT_EQ(moved.NodeName(), QStringLiteral("E"));
    EXPECT_EQ(rootXML(x), QStringLiteral("<A><E k=\"v\"><F>t</F></E><B/><G/><D/></A>"));
    // An index of -1 moves to the end: E B G D becomes E G D B. Moving G to 3 then gives E D B G,
    // so the index is the node's final position among its siblings.
    PCXML::MoveNodeTo(-1, x.GetSubNode("B"));
    PCXML::MoveNodeTo(3, x.GetSubNode("G"));
    EXPECT_EQ(rootXML(x), QStringLiteral("<A><E k=\"v\"><F>t</F></E><D/><B/><G/></A>"));
    // With four children the last valid position is 3. The index must be rejected before D is
    // lost, which the child count confirms.
    EXPECT_THROW(PCXML::MoveNodeTo(4, x.GetSubNode("D")), ListIndexError);
    EXPECT_EQ(root.ChildCount(), 4); // nothing lost
    EXPECT_EQ(PCXML::MoveNodeTo(0, XMLNode()), XMLNode());
    // The root has no parent element to be moved within, so the call answers a null node, as it
    // does for a null argument.
    EXPECT_EQ(PCXML::MoveNodeTo(0, root), XMLNode());
}

TEST(PCXML, ContentAndFilteredCopies) {
    PCXML x("<R><T>a&amp;b</T><T2/><T3><U/></T3><E><MEMO/><K a='1'/><ACTIONS><X/></ACTIONS><MEMO>m</MEMO></E></R>");
    EXPECT_EQ(PCXML::GetContentOfNode(x.GetSubNode("T")), QStringLiteral("a&amp;b"));
    EXPECT_EQ(PCXML::GetContentOfNode(x.GetSubNode("T2")), QString());
    EXPECT_EQ(PCXML::GetContentOfNode(x.GetSubNode("T3")), QStringLiteral("<U/>"));
    EXPECT_EQ(PCXML::GetContentOfNode(XMLNode()), QString());

    XMLNode e = x.GetSubNode("E");
    // Names to leave out are separated by ~, and both MEMO children go, not just the first. The
    // next call shows that names are trimmed and an empty entry is ignored.
    EXPECT_EQ(PCXML::GetXMLOfNode(e, "MEMO~ACTIONS"), QStringLiteral("<E><K a=\"1\"/></E>"));
    EXPECT_EQ(PCXML::GetXMLOfNode(e, " MEMO ~"), QStringLiteral("<E><K a=\"1\"/><ACTIONS><X/></ACTIONS></E>"));
    EXPECT_EQ(e.ChildCount(), 4); // the node itself is untouched
    // Only names of direct children are accepted; a dotted path raises.
    EXPECT_THROW(PCXML::GetXMLOfNode(e, "ACTIONS.X"), XMLError);
}

TEST(PCXML, CopyNodeAttKeepsTargetOthers) {
    PCXML x("<R><S a='1' b='2'/><T c='3' b='x'/></R>");
    // The shared b is overwritten where it stands, a is appended, and c, which the source lacks,
    // is kept.
    PCXML::CopyNodeAtt(x.GetSubNode("S"), x.GetSubNode("T"));
    EXPECT_EQ(x.GetSubNode("T").XML(), QStringLiteral("<T c=\"3\" b=\"2\" a=\"1\"/>"));
}

TEST(PCXML, FileRoundTripIsGB18030) {
    QTemporaryDir dir;
    const QString path = dir.filePath("doc.xml");
    // The text includes a character outside the basic plane, which GB2312 can't hold. The
    // declaration still names GB2312, while the bytes must equal the output of toGB.
    PCXML x("<A N='名称'><B>中文 text &lt;&gt; 𠀀 €</B></A>");
    x.SaveToFile(path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    const QString text = x.GetXMLStringList()->Text();
    EXPECT_EQ(bytes, qv::toGB(text));
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"GB2312\"?>"));
    EXPECT_TRUE(bytes.contains(qv::toGB(QStringLiteral("中文"))));
    EXPECT_FALSE(bytes.contains(QStringLiteral("中文").toUtf8()));

    PCXML y;
    y.LoadFromFile(path);
    EXPECT_EQ(y.GetXMLStringList()->Text(), text);
    EXPECT_EQ(y.GetItem("B"), QStringLiteral("中文 text <> 𠀀 €"));
    EXPECT_EQ(y.GetItemAtt("", "N"), QStringLiteral("名称"));
}

TEST(PCXML, FilesInOtherEncodingsAreConverted) {
    QTemporaryDir dir;
    struct Case {
        QByteArray bytes;
    } cases[] = {
        {QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><A>中文</A>").toUtf8()},
        {QStringLiteral("<A>中文</A>").toUtf8()},
        {QByteArray("\xEF\xBB\xBF") + QStringLiteral("<A>中文</A>").toUtf8()},
        {qv::toGB(QStringLiteral("<?xml version='1.0' encoding='gbk'?><A>中文</A>"))},
    };
    int i = 0;
    // The encoding comes from the declaration if there is one; UTF-8 without a declaration, with
    // or without a byte order mark, must be recognised too.
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString::number(i++));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        // Closing flushes the buffered bytes, so the load below sees the complete file.
        f.close();
        PCXML x;
        x.LoadFromFile(path);
        EXPECT_EQ(x.GetItem(""), QStringLiteral("中文")) << i;
    }
}

TEST(PCXML, MissingFileRaises) {
    PCXML x;
    const QString path = QStringLiteral("/nonexistent/dir/none.xml");
    try {
        x.LoadFromFile(path);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("文件不存在") + path);
    }
}

TEST(PCXML, AttributeAndChildNamesOfEveryLength) {
    // Short ASCII names, names at and beyond the length converted in place, and names beyond ASCII.
    const QString names[] = {
        QStringLiteral("w"),           QString(63, QLatin1Char('a')),
        QString(64, QLatin1Char('b')), QString(200, QLatin1Char('c')),
        QStringLiteral("名称"),        QString(62, QLatin1Char('d')) + QStringLiteral("名"),
    };
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        PCXML x(kAB);
        XMLNode b = x.GetSubNode("B");
        EXPECT_FALSE(b.HasAttribute(name));
        b.SetAttribute(name, QStringLiteral("v1"));
        b.SetAttribute(name, QStringLiteral("v2"));
        EXPECT_TRUE(b.HasAttribute(name));
        EXPECT_EQ(b.Attributes(name), QStringLiteral("v2"));
        // The second SetAttribute replaced the value, leaving x and the new attribute.
        EXPECT_EQ(b.AttributeCount(), 2);
        // A name one character shorter must not match, which would catch a comparison by prefix or
        // a cut-off conversion. For "w" this asks for the empty name.
        EXPECT_EQ(b.Attributes(name.left(name.size() - 1)), QString());
        b.RemoveAttribute(name);
        EXPECT_FALSE(b.HasAttribute(name));
        EXPECT_EQ(b.Attributes(QStringLiteral("x")), QStringLiteral("1"));

        const XMLNode child = b.AddChild(name);
        EXPECT_EQ(b.FindNode(name), child);
        EXPECT_EQ(b.FindNode(name).NodeName(), name);
        EXPECT_EQ(b.FindNode(name + QLatin1Char('z')), XMLNode());
    }
}

// The name test of definition walks gives what upper-casing the trimmed name gives.
TEST(PCXML, ElementNamesCompareTrimmedAndWithoutCase) {
    // Upper-casing ß gives SS, so the 6 letters of straße must match the 7 of STRASSE; comparing
    // lengths first would fail here.
    PCXML x(QStringLiteral("<R><computer/><SourceCol/><COMPUTERALL/><straße/><x>t</x></R>"));
    const XMLNode root = x.DocumentElement();
    const struct {
        int child;
        const char* name;
        bool named;
    } cases[] = {
        {0, "COMPUTER", true},  {0, "COMPUTERALL", false}, {1, "SOURCECOL", true}, {2, "COMPUTERALL", true},
        {2, "COMPUTER", false}, {3, "STRASSE", true},      {3, "STRA", false},     {4, "X", true},
    };
    for (const auto& c : cases) {
        XMLNode node = root.FirstChild();
        for (int i = 0; i < c.child; ++i)
            node = node.NextSibling();
        EXPECT_EQ(node.IsElementNamed(c.name), c.named) << c.child << " " << c.name;
    }
    // This walks to x, the fifth child, and takes its text node: only elements can match, whatever
    // name is asked for.
    EXPECT_FALSE(
        root.FirstChild().NextSibling().NextSibling().NextSibling().NextSibling().FirstChild().IsElementNamed("#TEXT"));
    EXPECT_FALSE(XMLNode().IsElementNamed("R"));
}
