// The entity wizard's generators on the sample's entity WIZDOC: data sets with their formats and
// print template (read back through the data-set service and the cell-template operator), the
// data attribute with its actions, the global menu and its links, the system view with its link
// in the start view, and the inputs refused before a stored item goes.
#include "tests/clientmodel/ModelTestWorld.h"

#include "appserver/facade/ASAppServer.h"
#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/documents/PPDocOperator_Cell.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "client/model/designer/PPStringGrid.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <functional>

namespace {

// Runs the callable and gives back the message of the Exception it raises, or an empty text when
// it returns normally. Success and an exception with an empty message therefore look alike.
// Exceptions of another type are not caught here and reach the test framework.
QString errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const Exception& e) {
        return e.message();
    }
    return QString();
}

// The element children's values of the attributes (named "A,B"), one "A=v,B=w" text each.
QStringList childrenOf(const XMLNode& node, const char* names) {
    // The list is split at the commas, so an attribute name cannot hold one. Values may, as in
    // "WIDTH=A1,IV1", so the joined text is meant for comparing and cannot be split back into its
    // parts.
    const QStringList attributes = QString::fromLatin1(names).split(QLatin1Char(','));
    QStringList out;
    // A null node gives an empty list instead of a failure, so a caller may pass the result of a
    // lookup that found nothing.
    for (XMLNode child = node ? node.FirstChild() : XMLNode(); child; child = child.NextSibling()) {
        // Text and other nodes that are no elements are left out, so an index into the result
        // counts elements and can differ from the index Child() takes.
        if (!child.IsElement())
            continue;
        // An attribute whose value is empty still adds "A=" to the text. The names asked for stay
        // in place, and an expectation such as "WIDTH=,HEIGHT=" states that both are blank.
        QStringList values;
        for (const QString& a : attributes)
            values << a + QLatin1Char('=') + child.Attributes(a);
        out << values.join(QLatin1Char(','));
    }
    return out;
}

// Goes through the children in order and returns the first whose CODE equals the given one, case
// included. A later child of the same code is not reached, and a null node comes back when none
// matches.
XMLNode columnOf(const XMLNode& columns, const QString& code) {
    for (XMLNode col = columns.FirstChild(); col; col = col.NextSibling())
        if (col.Attributes(QStringLiteral("CODE")) == code)
            return col;
    return XMLNode();
}

// Fixture for the generator tests: it opens the designer's model on the sample enterprise and
// keeps the entity WIZDOC at hand. Helpers build a wizard either on a definition given as text or
// by clicking through the tabs. Results can then be read in two places: the designer's tree
// through item(), and the server's stored copy through stored() and dataSet().
class GeneratorsTest : public ModelWorld {
protected:
    void SetUp() override {
        ModelWorld::SetUp();
        // A skip or a return inside the base SetUp ends just that function, so the flag has to be
        // asked here as well. Without it the code below would work on a world that was not set up.
        if (IsSkipped())
            return;
        market.askUser = true;
        svr = opened();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use svr and
        // entity without checking them again.
        ASSERT_NE(svr, nullptr);
        PPDomainModelItem* sales = child(svr->RootItem.get(), QStringLiteral("SALES"));
        ASSERT_NE(sales, nullptr);
        expand(sales);
        entity = child(sales, QStringLiteral("WIZDOC"));
        ASSERT_NE(entity, nullptr);
    }
    void TearDown() override {
        // The data-set services were built on an entity taken from the world's market, so they go
        // first, while that world still stands. Left to the member's destructor they would go only
        // after ModelWorld::TearDown had run.
        dataSets.clear();
        ModelWorld::TearDown();
    }
    // Gives a wizard on WIZDOC whose definition is the given XML, bypassing the tabs and the
    // server's table description. The text has to be in the definition before LoadDefinition runs
    // on it. The caller owns the wizard, and nothing generated is taken back when it goes.
    std::unique_ptr<TPPFormEntityMngr> wizardOn(const QString& defs) {
        auto made = std::make_unique<TPPFormEntityMngr>(nullptr, entity);
        made->GetDefinition()->LoadFromXML(defs);
        made->LoadDefinition();
        return made;
    }
    // The two sample tables described, the main and detail statements generated and parsed, as a
    // person gets there.
    std::unique_ptr<TPPFormEntityMngr> parsed() {
        auto w = std::make_unique<TPPFormEntityMngr>(nullptr, entity);
        // Each pass queues the table to select and the answer to the question box before the
        // click, because the click runs the whole dialogue before it returns.
        for (const char* table : {"t_wizdoc", "t_wizdocline"}) {
            user.selectAnswer = QLatin1String(table);
            // In the box answers 6 stands for Yes and 7 for No, here and in the tests below.
            user.boxAnswers = {6};
            w->cb_PromptForTable->click();
        }
        user.boxAnswers = {6};
        w->cb_RefDelete->click();
        // The loop ended on t_wizdocline, so this ID column is saved for the detail table. The
        // main table gets its own only after its name is set and ShowOrCreateTable has switched to
        // it. Swapping the two blocks would give both tables the wrong key.
        w->db_IDCol->setEditText(QStringLiteral("wizdoclineid"));
        w->cb_SaveTableDef->click();
        w->db_TableName->setEditText(QStringLiteral("t_wizdoc"));
        w->ShowOrCreateTable();
        w->db_IDCol->setEditText(QStringLiteral("wizdocid"));
        w->cb_SaveTableDef->click();
        w->ed_EntityType->setText(QStringLiteral("5"));
        // The name typed here turns up again in what is generated: the browse template becomes
        // 向导单据_Brs.cll and the detail template 向导单据_Inv.cll.
        w->ed_EntityName->setText(QStringLiteral("向导单据"));
        w->cb_GeneratMainTableSQL->click();
        w->cxButton12->click();
        // Two Yes answers are queued for the two clicks that follow.
        user.boxAnswers = {6, 6};
        w->cxButton5->click();
        w->cxButton15->click();
        // The record of questions is emptied so that a test sees just those its own steps caused.
        user.asked.clear();
        return w;
    }
    // Looks for a child by its code, below WIZDOC unless another parent is given, as for the
    // action DEFAULT below VIEW. The result is null when there is none. A generator replaces the
    // item of its code, so a pointer from before a generation must not be used after it; look the
    // item up again.
    PPDomainModelItem* item(const QString& code, PPDomainModelItem* parent = nullptr) {
        return child(parent ? parent : entity, code);
    }
    ASAppServer* facade() { return PPEnterpriseServer::of(QStringLiteral("QVDEMO")).GetFacade(); }
    // The attribute's definition as the server stores it.
    PCXML* stored(PPDomainModelItem* attribute) {
        // The definition is fetched by the item's ID, so the item must exist and be saved. The
        // parsed document goes into storedDocs, which keeps it for the rest of the test. Nodes
        // taken from it stay usable, and the pointer stays good when the vector grows because the
        // vector holds pointers and not the documents themselves.
        storedDocs.push_back(std::make_unique<PCXML>(facade()->GetAttDefInfo(attribute->ID)));
        return storedDocs.back().get();
    }
    // Builds a new service at each call, so a parameter set on one does not carry over to the
    // next. The entity is asked from the market again too, which lets a call after a generation
    // see the new data set. The fixture keeps the service until TearDown.
    PPDomainDataSetSvr* dataSet(const char* code) {
        PPEntity* wizdoc = market.GetMetaDataMngrCOMP(QStringLiteral("QVDEMO"))->GetEntity(QStringLiteral("WIZDOC"));
        dataSets.push_back(std::make_unique<PPDomainDataSetSvr>(wizdoc, QString::fromLatin1(code)));
        return dataSets.back().get();
    }
    // The ecode values in the order of the rows. Retrieve has to run first, as this reads what the
    // data set already holds.
    QStringList codesOf(PPDomainDataSetSvr* service) { return column(service->GetDataSet(), "ecode"); }

    // 仅生成主/浏览 on the parsed sample, then both data sets read back through the server.
    void mainAndBrowseDataSets() {
        auto w = parsed();
        // The first click is answered with No, to show that the question comes before any change:
        // its text is recorded and BROWSEDS still does not exist afterwards.
        user.boxAnswers = {7};
        w->cxButton38->click();
        EXPECT_EQ(user.asked.value(0),
                  QStringLiteral("box:系统信息:是否生成主编辑数据集和浏览数据集,这将删除现有的实体定义内容:4"));
        EXPECT_EQ(item(QStringLiteral("BROWSEDS")), nullptr);
        user.boxAnswers = {6};
        w->cxButton38->click();
        // Entries beginning with "sys:" are messages shown to the user, the refusals among them.
        // The record was not emptied between the clicks, so this covers both, and the whole record
        // is printed when the check fails.
        EXPECT_TRUE(user.asked.filter(QStringLiteral("sys:")).isEmpty()) << user.asked.join('|').toStdString();
        PPDomainModelItem* edit = item(QStringLiteral("EDITDS"));
        PPDomainModelItem* browse = item(QStringLiteral("BROWSEDS"));
        ASSERT_NE(edit, nullptr);
        ASSERT_NE(browse, nullptr);
        // An ID shows that the item was saved and does not exist in the tree alone. The reads from
        // the server below depend on it.
        EXPECT_FALSE(edit->ID.isEmpty());
        EXPECT_FALSE(browse->ID.isEmpty());
        EXPECT_EQ(stored(browse)->GetSubNode(QStringLiteral("DEF.ATTRIBUTE.RETRIEVE.IDCOLS")).Text().trimmed(),
                  QStringLiteral("wizdocid"));

        // No parameter is set, so the added conditions are left out and the three sample documents
        // come back.
        PPDomainDataSetSvr* all = dataSet("BROWSEDS");
        all->Retrieve();
        EXPECT_EQ(codesOf(all), (QStringList{"WD0001", "WD0002", "WD0003"}));
        // The added conditions apply only when their parameter has a value; a list is refused.
        PPDomainDataSetSvr* one = dataSet("BROWSEDS");
        // With wizdocid set to 2 the condition on the key joins the statement and one row remains.
        // The service is a new one, so the run without parameters above has no influence on it.
        one->GetDataSet()->GetParams()->SetParams(QStringLiteral("wizdocid"), QStringLiteral("2"));
        one->Retrieve();
        EXPECT_EQ(codesOf(one), QStringList{QStringLiteral("WD0002")});
        PPDomainDataSetSvr* byCode = dataSet("BROWSEDS");
        byCode->GetDataSet()->GetParams()->SetParams(QStringLiteral("ecode"), QStringLiteral("WD0003"));
        byCode->Retrieve();
        EXPECT_EQ(codesOf(byCode), QStringList{QStringLiteral("WD0003")});
        PPDomainDataSetSvr* list = dataSet("BROWSEDS");
        // The key's condition has the form "in ( :wizdocid)", where a value pasted in as text
        // could close the bracket. The test asks for an error of any wording when the value is no
        // number.
        list->GetDataSet()->GetParams()->SetParams(QStringLiteral("wizdocid"), QStringLiteral("1) or (1=1"));
        EXPECT_FALSE(errorOf([&] { list->Retrieve(); }).isEmpty());

        PPDomainDataSetSvr* document = dataSet("EDITDS");
        // The edit data set has its key condition in the statement itself and not as an added one,
        // so the key is given before the retrieve.
        document->GetDataSet()->GetParams()->SetParams(QStringLiteral("wizdocid"), QStringLiteral("3"));
        document->Retrieve();
        EXPECT_EQ(codesOf(document), QStringList{QStringLiteral("WD0003")});

        // The print template in the report folder: names in row 9, markup in row 10.
        const XMLNode print = [&] {
            // Searches the designer's copy for the first format of the style FORMULA. Other
            // formats, such as the grid's, may stand before it, so the position is not relied on.
            // When none is found a null node comes back, which the assertion after the lambda
            // stops on.
            const XMLNode formats = browse->XML->GetSubNode(QStringLiteral("DEF.ATTRIBUTE.FORMATS"));
            for (XMLNode f = formats.FirstChild(); f; f = f.NextSibling())
                if (f.Attributes(QStringLiteral("STYLE")) == QLatin1String("FORMULA"))
                    return f;
            return XMLNode();
        }();
        ASSERT_TRUE(print);
        EXPECT_EQ(print.Attributes(QStringLiteral("FILENAME")), QStringLiteral("向导单据_Brs.cll"));
        EXPECT_EQ(print.Attributes(QStringLiteral("CODE")), QStringLiteral("PRINT"));
        const QString path = PPEnterpriseServer::of(QStringLiteral("QVDEMO")).GetRptPath() + "向导单据_Brs.cll";
        // Checked before the sheet is opened, so a template that was not written is reported with
        // its path and not as a row of wrong cells.
        ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString();
        PPDocOperator_Cell sheet(nullptr, nullptr, path);
        const XMLNode columns = browse->XML->GetSubNode(QStringLiteral("DEF.ATTRIBUTE.RETRIEVE.COLUMNS"));
        int i = 0;
        // The counter moves with every child, and child i belongs to spreadsheet column i + 2. The
        // first, i = 0, has its name in cell (2, 9) and "~[" + CODE + "]" in cell (2, 10); column
        // 1 is not looked at.
        for (XMLNode col = columns.FirstChild(); col; col = col.NextSibling(), ++i) {
            EXPECT_EQ(sheet.GetCells(i + 2, 9), col.Attributes(QStringLiteral("NAME"))) << i;
            EXPECT_EQ(sheet.GetCells(i + 2, 10), "~[" + col.Attributes(QStringLiteral("CODE")) + "]") << i;
        }
        // Guards the loop above: with an empty column list it would compare nothing and the test
        // would still pass.
        EXPECT_GT(i, 10);
    }

    ScriptedUserInstalled user;
    // The model and the entity are plain pointers into what the world holds. The fixture must not
    // delete them.
    PPDomainModelSvr* svr = nullptr;
    PPDomainModelItem* entity = nullptr;
    // Holds the documents handed out by stored(), so that their nodes outlive the statement that
    // asked for them.
    std::vector<std::unique_ptr<PCXML>> storedDocs;
    // Holds the services handed out by dataSet(). TearDown empties it before the world goes.
    std::vector<std::unique_ptr<PPDomainDataSetSvr>> dataSets;
};

// A hand-made part: key, identity, a blank-named and a room column, a caption holding markup
// characters, a child that is no record, an attribute the generator does not know.
const char* const kPart =
    "<DEFS TYPE=\"5\"><TABLES><TABLE CODE=\"H\" IDCOL=\"hid\"/></TABLES><MAIN><SQL>%1</SQL><PRESQL>set x = 1</PRESQL>"
    "<TABLES> H~C </TABLES><COLUMNS>"
    "<COL CODE=\"estatus\" NAME=\"审\" COND=\"TRUE\" VISIBLE=\"TRUE\" TYPE=\"CBX\" WIDTH=\"20\" READONLY=\"FALSE\"/>"
    "<COL CODE=\"ecode\" NAME=\"单号 &amp; &lt;x&gt; &quot;\" COND=\"TRUE\" VISIBLE=\"TRUE\" TYPE=\"COL\" "
    "WIDTH=\"150\" READONLY=\"FALSE\" EXTRA=\"kept\"/>"
    "<COL CODE=\"trantime\" NAME=\"日期\" COND=\"FALSE\" VISIBLE=\"TRUE\" TYPE=\"COL\" WIDTH=\"150\" "
    "READONLY=\"TRUE\"/>"
    "<X CODE=\"other\"/>"
    "<COL CODE=\"entitytype\" NAME=\"类型\" COND=\"TRUE\" VISIBLE=\"FALSE\" TYPE=\"COL\" WIDTH=\"10\"/>"
    "<COL CODE=\"roomid\" NAME=\"\" COND=\"TRUE\" VISIBLE=\"FALSE\" TYPE=\"COL\" WIDTH=\"10\"/>"
    "<COL CODE=\"lineid\" NAME=\"\" COND=\"TRUE\" VISIBLE=\"FALSE\" TYPE=\"COL\" WIDTH=\"10\"/>"
    "<COL CODE=\"hid\" NAME=\"\" COND=\"TRUE\" VISIBLE=\"FALSE\" TYPE=\"COL\" WIDTH=\"10\"/>"
    "</COLUMNS></MAIN></DEFS>";

} // namespace

TEST_F(GeneratorsTest, MainAndBrowseDataSetsOfTheSampleReadBack) {
    mainAndBrowseDataSets();
}

class GeneratorsPostgreSQLTest : public GeneratorsTest {
protected:
    void SetUp() override {
        // The engine has to be chosen before the base SetUp, which brings up the world the tests
        // run on. Set afterwards it would come too late for that.
        engine = TestEngine::PostgreSQL;
        GeneratorsTest::SetUp();
    }
};

TEST_F(GeneratorsPostgreSQLTest, MainAndBrowseDataSetsOfTheSampleReadBack) {
    mainAndBrowseDataSets();
}

// The retrieve definition a part gives: key condition after a WHERE or not (a plain substring
// test), a two-code key, the key or added parameters, formats by style; captions stored as typed.
TEST_F(GeneratorsTest, DataSetDefinitionFromAPart) {
    // Expected parameters are written as node name, TYPE, CODE, DATATYPE and text, joined by
    // colons. This one has no text, hence the colon at its end.
    const QString insql = QStringLiteral("PARAM:INSQL:hid:3:");
    // Added parameters are expected for ecode, for the link column hid and for roomid. The other
    // columns of the part, such as lineid and trantime, give none. Both ID columns have data type
    // 3 but differ in form: hid is compared with "in", roomid with "=".
    const QString ecodeOn = QStringLiteral("PARAM:ADDON:ecode:1:AND ( H.ecode = :ecode )");
    const QString hidOn = QStringLiteral("PARAM:ADDON:hid:3:AND ( H.hid in ( :hid) )");
    const QString roomOn = QStringLiteral("PARAM:ADDON:roomid:3:AND ( H.roomid =:roomid)");
    // One row per shape of statement, key and style. In "hid.lineid" the first code is the column
    // of the key condition, "H.hid = :hid", and the second is the identity column that goes into
    // IDCOLS. A single code such as "hid" serves as both.
    const struct {
        const char* what;
        // Put into the part's SQL. The text "where" found anywhere, even inside "somewhere", makes
        // the generator append "and (H.hid = :hid )"; otherwise it appends "WHERE ( H.hid = :hid
        // )". This happens for the edit rows only.
        const char* sql;
        const char* key;
        // Style 0 gives a PANEL format and 3 a STRINGGRID. Styles 1 and 2 give no format, and 2
        // also leaves out the added parameters, which 1 keeps.
        int style;
        bool edit;
        const char* expectedSQL;
        const char* idcols;
        QStringList params;
        // The style name expected in FORMATS; an empty text means that no format is expected at
        // all.
        const char* format;
    } cases[] = {
        {"edit without WHERE",
         "select * from H",
         "hid",
         0,
         true,
         "select * from H WHERE ( H.hid = :hid )",
         "hid",
         {insql},
         "PANEL"},
        {"edit, WHERE inside a sub-query",
         "select a from (select b from H where b = 1) q",
         "hid",
         0,
         true,
         "select a from (select b from H where b = 1) q and (H.hid = :hid )",
         "hid",
         {insql},
         "PANEL"},
        {"edit, a column named somewhere",
         "select somewhere from H",
         "hid",
         3,
         true,
         "select somewhere from H and (H.hid = :hid )",
         "hid",
         {insql},
         "STRINGGRID"},
        {"edit, two-code key",
         "select * from H",
         "hid.lineid",
         3,
         true,
         "select * from H WHERE ( H.hid = :hid )",
         "lineid",
         {insql},
         "STRINGGRID"},
        {"browse",
         "select * from H",
         "hid",
         3,
         false,
         "select * from H",
         "hid",
         {ecodeOn, hidOn, roomOn},
         "STRINGGRID"},
        {"browse, two-code key",
         "select * from H",
         "hid.lineid",
         3,
         false,
         "select * from H",
         "lineid",
         {ecodeOn, hidOn, roomOn},
         "STRINGGRID"},
        {"report data set", "select * from H", "hid", 2, false, "select * from H", "hid", {}, ""},
        {"another style", "select * from H", "hid", 1, false, "select * from H", "hid", {ecodeOn, hidOn, roomOn}, ""},
    };
    // Every pass writes the same code PARTDS over the item of the pass before. The definition is
    // therefore read again by the new item's ID each time.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto w = wizardOn(QString::fromUtf8(kPart).arg(QLatin1String(c.sql)));
        // After the part come code and name of the item, the key, the table to update, the
        // format's code and the style. Then follow the print template's file and its format code,
        // both empty here, so no print format is made. The last argument tells an edit data set
        // from one for browsing.
        PPDomainModelItem* made = w->GenerateDataSetAttribute(
            w->GetDefinition()->GetSubNode(QStringLiteral("MAIN")), QStringLiteral("PARTDS"), QStringLiteral("部分"),
            QLatin1String(c.key), QStringLiteral("H"), QStringLiteral("DEFAULT"), c.style, QString(), QString(),
            c.edit);
        ASSERT_EQ(made, item(QStringLiteral("PARTDS")));
        // What the server stores; texts compared with their blanks collapsed.
        PCXML* def = stored(made);
        EXPECT_EQ(def->DocumentElement().Attributes("ename"), QStringLiteral("部分"));
        const XMLNode retrieve = def->GetSubNode(QStringLiteral("DEF.ATTRIBUTE.RETRIEVE"));
        EXPECT_EQ(retrieve.FindNode("SQL").Text().simplified(), QLatin1String(c.expectedSQL));
        // The part has " H~C " with blanks around it, and the attribute is expected without them.
        EXPECT_EQ(retrieve.FindNode("SQL").Attributes("TABLES"), QStringLiteral("H~C"));
        EXPECT_EQ(retrieve.FindNode("PRESQL").Text().simplified(), QStringLiteral("set x = 1"));
        EXPECT_EQ(retrieve.FindNode("IDCOLS").Text().simplified(), QLatin1String(c.idcols));
        EXPECT_EQ(retrieve.FindNode("UPDATE").Attributes("TABLE"), QStringLiteral("H"));
        EXPECT_EQ(retrieve.FindNode("UPDATE").Attributes("WHERECOL"), QStringLiteral("UPD"));
        const XMLNode params = retrieve.FindNode("PARAMS");
        // A column enters this list when its COND is TRUE and its name is not blank. That leaves
        // out trantime, whose COND is FALSE, and roomid, lineid and hid, which have empty names.
        // The order is that of the part.
        EXPECT_EQ(params.FindNode("CONCOLS").Text().simplified(), QStringLiteral("estatus~ecode~entitytype"));
        QStringList got;
        // PARAMS also holds CONCOLS, so the children are filtered by node name before they are
        // compared.
        for (XMLNode p = params.FirstChild(); p; p = p.NextSibling())
            if (p.NodeName() == QLatin1String("PARAM"))
                got << QStringList{p.NodeName(), p.Attributes("TYPE"), p.Attributes("CODE"), p.Attributes("DATATYPE"),
                                   p.Text().simplified()}
                           .join(':');
        EXPECT_EQ(got, c.params);
        const XMLNode columns = retrieve.FindNode("COLUMNS");
        // Seven COL records and the foreign child X: the generator takes X over with the rest
        // instead of dropping it.
        EXPECT_EQ(columns.ChildCount(), 8);
        const XMLNode ecode = columnOf(columns, "ecode");
        EXPECT_EQ(ecode.Attributes("NAME"), QStringLiteral("单号 & <x> \""));
        // EXTRA is an attribute the generator has no use for. It has to pass through to the stored
        // column, so the column is copied as a whole and not rebuilt from known attributes.
        EXPECT_EQ(ecode.Attributes("EXTRA"), QStringLiteral("kept"));
        // The mark goes on the identity column, which is lineid for the key "hid.lineid" and hid
        // for the key "hid".
        EXPECT_EQ(columnOf(columns, QLatin1String(c.idcols)).Attributes("GENERATED"), QStringLiteral("TRUE"));
        // Defaults for a new record belong to an edit data set alone. The value 5 expected for
        // entitytype comes from TYPE on the part's DEFS; a browse data set has both defaults
        // empty.
        EXPECT_EQ(columnOf(columns, "trantime").Attributes("DEFAULTVALUE"), c.edit ? "HOSTDATE()" : "");
        EXPECT_EQ(columnOf(columns, "entitytype").Attributes("DEFAULTVALUE"), c.edit ? "5" : "");
        EXPECT_EQ(columnOf(columns, "roomid").Attributes("DEFAULTVALUE"), QString());
        const QStringList formats =
            childrenOf(def->GetSubNode(QStringLiteral("DEF.ATTRIBUTE.FORMATS")), "STYLE,CODE,NAME");
        EXPECT_EQ(formats, *c.format ? QStringList{QStringLiteral("STYLE=%1,CODE=DEFAULT,NAME=DEFAULT").arg(c.format)}
                                     : QStringList());
        if (*c.format) {
            const XMLNode format = def->GetSubNode(QStringLiteral("DEF.ATTRIBUTE.FORMATS.FORMAT"));
            // Looks for the caption among all objects of the format, because a panel and a grid
            // place it at different positions. It must read back with its markup characters
            // intact.
            bool labelled = false;
            for (XMLNode o = format.FirstChild(); o; o = o.NextSibling())
                labelled = labelled || o.Attributes("LABEL") == QStringLiteral("单号 & <x> \"");
            EXPECT_TRUE(labelled);
        }
    }
    // No part condition column: an empty list.
    auto w = wizardOn(QStringLiteral("<DEFS><MAIN><SQL>select 1</SQL><PRESQL/><TABLES/><COLUMNS><COL CODE=\"a\" "
                                     "NAME=\" \" COND=\"TRUE\"/></COLUMNS></MAIN></DEFS>"));
    // The only column has COND="TRUE" but a name of one blank, so it does not count as a condition
    // column.
    PPDomainModelItem* made = w->GenerateDataSetAttribute(
        w->GetDefinition()->GetSubNode(QStringLiteral("MAIN")), QStringLiteral("PARTDS"), QStringLiteral("部分"),
        QStringLiteral("a"), QStringLiteral("H"), QStringLiteral("DEFAULT"), 2, QString(), QString(), false);
    EXPECT_EQ(stored(made)->GetSubNode(QStringLiteral("DEF.ATTRIBUTE.RETRIEVE.PARAMS.CONCOLS")).Text().trimmed(),
              QString());
}

// The panel's pairs, four to a row, the height after the last row; the grid's one object per
// visible column; read-only only for an edit data set.
TEST_F(GeneratorsTest, PanelAndGridObjects) {
    auto w = wizardOn(QStringLiteral("<DEFS/>"));
    QString cols;
    // The number replaces every %1 in the text, so the columns run from c0, n0 and width 90 to c4,
    // n4 and width 94. The differing widths show below which of the two formats takes them over.
    for (int i = 0; i < 5; ++i)
        cols += QStringLiteral("<COL CODE=\"c%1\" NAME=\"n%1\" TYPE=\"COL\" VISIBLE=\"TRUE\" READONLY=\"TRUE\" "
                               "WIDTH=\"9%1\"/>")
                    .arg(i);
    // The root's children are FORMAT, COLUMNS, FORMAT, FORMAT, FORMAT. Each call below writes into
    // a FORMAT of its own, at index 0, 2, 3 or 4, so that the results do not mix.
    const PCXML doc(QStringLiteral("<R><FORMAT HEIGHT=\"50\"/><COLUMNS><COL CODE=\"estatus\" VISIBLE=\"TRUE\" "
                                   "TYPE=\"CBX\" WIDTH=\"20\"/>%1<COL CODE=\"hidden\" VISIBLE=\"FALSE\"/><X "
                                   "VISIBLE=\"TRUE\"/></COLUMNS><FORMAT HEIGHT=\"50\"/><FORMAT/><FORMAT/></R>")
                        .arg(cols));
    const XMLNode root = doc.DocumentElement();
    const XMLNode columns = root.FindNode("COLUMNS");
    w->AddPanelFormatObjects(root.Child(0), columns, true);
    const QStringList layout = childrenOf(root.Child(0), "TYPE,CODE,READONLY,X,Y,WIDTH,SIZERATIO");
    // Ten objects are a label and a field for each of c0 to c4. The column estatus gets no pair
    // although it is visible, and neither do the hidden column nor the child X.
    ASSERT_EQ(layout.size(), 10);
    // Pairs stand 150 apart: c0 has its label at X 20 and its field at 90, and c3, three steps on,
    // at 20 + 3 * 150 = 470 and 540. The first number of SIZERATIO grows by 25 per pair, 75 for
    // c3. The width is 70 throughout and not the column's 90 to 94.
    EXPECT_EQ(layout[0], QStringLiteral("TYPE=TEXT,CODE=t_c0,READONLY=TRUE,X=20,Y=20,WIDTH=70,SIZERATIO=0,0"));
    EXPECT_EQ(layout[1], QStringLiteral("TYPE=COL,CODE=c0,READONLY=TRUE,X=90,Y=20,WIDTH=70,SIZERATIO=0,25"));
    EXPECT_EQ(layout[6], QStringLiteral("TYPE=TEXT,CODE=t_c3,READONLY=TRUE,X=470,Y=20,WIDTH=70,SIZERATIO=75,0"));
    EXPECT_EQ(layout[7], QStringLiteral("TYPE=COL,CODE=c3,READONLY=TRUE,X=540,Y=20,WIDTH=70,SIZERATIO=75,25"));
    // The fifth pair starts a new row: X and the ratio go back to the values of c0, and Y goes
    // from 20 to 50.
    EXPECT_EQ(layout[8], QStringLiteral("TYPE=TEXT,CODE=t_c4,READONLY=TRUE,X=20,Y=50,WIDTH=70,SIZERATIO=0,0"));
    EXPECT_EQ(layout[9], QStringLiteral("TYPE=COL,CODE=c4,READONLY=TRUE,X=90,Y=50,WIDTH=70,SIZERATIO=0,25"));
    // The height changes from 50 to 90 because the last row now stands at Y 50.
    EXPECT_EQ(root.Child(0).Attributes("HEIGHT"), QStringLiteral("90"));
    EXPECT_EQ(root.Child(0).Child(1).Attributes("LABEL"), QStringLiteral("n0"));

    // Not for editing: fields writable. No visible column: no objects, the height kept.
    w->AddPanelFormatObjects(root.Child(2), columns, false);
    // The column itself says READONLY="TRUE", and the field is writable all the same: outside an
    // edit data set the column's setting does not count.
    EXPECT_EQ(root.Child(2).Child(1).Attributes("READONLY"), QStringLiteral("FALSE"));
    const PCXML none(QStringLiteral("<R><FORMAT HEIGHT=\"50\"/><COLUMNS><COL CODE=\"estatus\" VISIBLE=\"TRUE\"/>"
                                    "<COL CODE=\"a\" VISIBLE=\"FALSE\"/></COLUMNS></R>"));
    // The visible estatus is passed over by the panel and the other column is hidden, so nothing
    // is placed and the height is not recalculated.
    w->AddPanelFormatObjects(none.DocumentElement().Child(0), none.DocumentElement().Child(1), true);
    EXPECT_EQ(none.DocumentElement().Child(0).ChildCount(), 0);
    EXPECT_EQ(none.DocumentElement().Child(0).Attributes("HEIGHT"), QStringLiteral("50"));

    w->AddGridFormatObjects(root.Child(3), columns, true);
    w->AddGridFormatObjects(root.Child(4), columns, false);
    const QStringList grid = childrenOf(root.Child(3), "TYPE,CODE,VISIBLE,READONLY,X,Y,HEIGHT,WIDTH");
    // Unlike the panel, the grid keeps estatus, which makes six objects with c0 to c4. The hidden
    // column and the child X are left out here too.
    ASSERT_EQ(grid.size(), 6);
    EXPECT_EQ(grid[0], QStringLiteral("TYPE=CBX,CODE=estatus,VISIBLE=TRUE,READONLY=,X=0,Y=0,HEIGHT=60,WIDTH=20"));
    // The width is the column's own, 94 for c4. Position and height are the same for both ends of
    // the list, as the order of the objects tells the columns apart.
    EXPECT_EQ(grid[5], QStringLiteral("TYPE=COL,CODE=c4,VISIBLE=TRUE,READONLY=TRUE,X=0,Y=0,HEIGHT=60,WIDTH=94"));
    EXPECT_EQ(root.Child(4).Child(5).Attributes("READONLY"), QStringLiteral("FALSE"));
}

// The print format's definition and its template: a name without the ending gets ".cll" on disk
// only, a child that is no record leaves its spreadsheet column empty.
TEST_F(GeneratorsTest, PrintFormatAndTemplateCells) {
    auto w = wizardOn(QString::fromUtf8(kPart).arg("select * from H"));
    // Style 3 together with a file and a format code asks for two formats in one call, the grid
    // and the print format. The file name has no ending and holds an ampersand, which must survive
    // both in the XML and on disk.
    PPDomainModelItem* made = w->GenerateDataSetAttribute(
        w->GetDefinition()->GetSubNode(QStringLiteral("MAIN")), QStringLiteral("INVOICEDS"), QStringLiteral("打印"),
        QStringLiteral("hid"), QStringLiteral("H"), QStringLiteral("DEFAULT"), 3, QStringLiteral("单据 & 样式_Inv"),
        QStringLiteral("INVOICE"), false);
    PCXML* def = stored(made);
    const QStringList formats =
        childrenOf(def->GetSubNode(QStringLiteral("DEF.ATTRIBUTE.FORMATS")), "STYLE,CODE,NAME,FILENAME,WIDTH,HEIGHT");
    ASSERT_EQ(formats.size(), 2);
    EXPECT_EQ(formats[1],
              QStringLiteral("STYLE=FORMULA,CODE=INVOICE,NAME=打印格式,FILENAME=单据 & 样式_Inv,WIDTH=,HEIGHT="));
    const XMLNode page = def->GetSubNode(QStringLiteral("DEF.ATTRIBUTE.FORMATS")).Child(1).FindNode("PAGE");
    // childrenOf reads the attributes of children, so the attributes of PAGE are asked from its
    // parent. Comparing with a list of one entry also shows that PAGE is the only element there.
    EXPECT_EQ(childrenOf(page.ParentNode(),
                         "GROUPBY,WIDTH,TITLE,FOOTER,HEADER,SUMARY,COLUMNS,COVER,PAGETYPE,FILLPAGE,NOPAGE"),
              QStringList{QStringLiteral("GROUPBY=,WIDTH=A1,IV1,TITLE=2,9,FOOTER=12,12,HEADER=0,0,SUMARY=11,11,"
                                         "COLUMNS=1,COVER=0,0,PAGETYPE=BREAK,FILLPAGE=FALSE,NOPAGE=TRUE")});
    // The range is row 10, the row in which the template holds the markup checked below.
    EXPECT_EQ(childrenOf(page, "RANGE"), QStringList{QStringLiteral("RANGE=10,10")});

    const QString folder = PPEnterpriseServer::of(QStringLiteral("QVDEMO")).GetRptPath();
    EXPECT_FALSE(QFileInfo::exists(folder + "单据 & 样式_Inv"));
    PPDocOperator_Cell sheet(nullptr, nullptr, folder + "单据 & 样式_Inv.cll");
    // The part's children fill the columns from 2 on in their order: estatus 2, ecode 3, trantime
    // 4, X 5, entitytype 6, roomid 7, lineid 8, hid 9. The child X uses up column 5 without
    // filling it, so the columns after it keep the number of their position.
    const struct {
        int col;
        const char* name;
        const char* code;
    } cells[] = {{2, "审", "~[estatus]"},      {3, "单号 & <x> \"", "~[ecode]"},
                 {4, "日期", "~[trantime]"},   {5, "", ""},
                 {6, "类型", "~[entitytype]"}, {9, "", "~[hid]"}};
    for (const auto& c : cells) {
        EXPECT_EQ(sheet.GetCells(c.col, 9), QString::fromUtf8(c.name)) << c.col;
        EXPECT_EQ(sheet.GetCells(c.col, 10), QLatin1String(c.code)) << c.col;
    }
}

// DATA: the first two tables, the closing field by the main table's first letter, the comment
// settings with 评, and its six actions with their disabled commands, each stored.
TEST_F(GeneratorsTest, DataAttributeAndItsActions) {
    // A main table beginning with t or T is closed by its trantime, as t_a and Tx are, and the
    // table H by its createtime. The table without an IDCOL is left out, and of three usable
    // tables the third is dropped.
    const struct {
        const char* tables;
        bool comment;
        QStringList tableList;
        const char* finalize;
    } cases[] = {
        {"<TABLE CODE=\"t_a\" IDCOL=\"aid\"/>", false, {"CODE=t_a,IDCOL=aid"}, "t_a.trantime"},
        {"<TABLE CODE=\"Tx\" IDCOL=\"xid\"/><TABLE CODE=\"nokey\"/>", false, {"CODE=Tx,IDCOL=xid"}, "Tx.trantime"},
        {"<TABLE CODE=\"H\" IDCOL=\"hid\"/><TABLE CODE=\"D\" IDCOL=\"did\"/><TABLE CODE=\"E\" IDCOL=\"eid\"/>",
         true,
         {"CODE=H,IDCOL=hid", "CODE=D,IDCOL=did"},
         "H.createtime"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tables);
        auto w = wizardOn(QStringLiteral("<DEFS><TABLES>%1</TABLES></DEFS>").arg(QLatin1String(c.tables)));
        // The box is set before the call, as it decides whether the definition gets its three
        // comment settings or none.
        w->cbx_comment->setChecked(c.comment);
        w->GenerateDataAttribute();
        PPDomainModelItem* data = item(QStringLiteral("DATA"));
        ASSERT_NE(data, nullptr);
        PCXML* def = stored(data);
        EXPECT_EQ(def->DocumentElement().Attributes("ename"), QStringLiteral("数据定义"));
        const XMLNode attribute = def->GetSubNode(QStringLiteral("DEF.ATTRIBUTE"));
        EXPECT_EQ(attribute.Attributes("TYPE"), QStringLiteral("PR"));
        EXPECT_EQ(attribute.Attributes("SVRERI"), QStringLiteral("_PP.DAT.SVRDAT"));
        // Takes the code out of the expected text: "CODE=t_a,IDCOL=aid" gives "CODE=t_a" up to the
        // comma, and mid(5) leaves "t_a".
        EXPECT_EQ(attribute.FindNode("TABLES").Attributes("MAINTABLE"), c.tableList[0].section(',', 0, 0).mid(5));
        EXPECT_EQ(childrenOf(attribute.FindNode("TABLES"), "CODE,IDCOL"), c.tableList);
        EXPECT_EQ(childrenOf(attribute.FindNode("FIELDSEXP"), "EXPRESSION"),
                  (QStringList{"EXPRESSION=FALSE=1~GRAY=7~TRUE=2", "EXPRESSION=TRUE=1~FALSE=0",
                               "EXPRESSION=TRUE=1~FALSE=0"}));
        // The closing field is one child among several of ATTRIBUTE, so it is picked out by its
        // text. The count of 1 shows that it was neither forgotten nor written twice.
        EXPECT_EQ(childrenOf(attribute, "FIELD,DSERI").filter("FIELD=" + QLatin1String(c.finalize)).size(), 1);
        EXPECT_EQ(childrenOf(attribute.FindNode("COMMENT"), "VALUE,SET"),
                  (c.comment
                       ? QStringList{"VALUE=TRUE,SET=TRUE", "VALUE=点评,同意,不同意,SET=TRUE", "VALUE=24,SET=TRUE"}
                       : QStringList()));
    }
    // An action's list names the commands it switches off, so its own are missing from it: LOCK
    // leaves out DatLock and DatUnLock, and STOP leaves out DatUsing and DatStop. DEFAULT switches
    // off nothing.
    const struct {
        const char* code;
        const char* name;
        const char* disabled;
    } actions[] = {
        {"DEFAULT", "完全控制", ""},
        {"LOCK", "锁定", "DatUsing~DatStop~DatDelete~DatJZ~DatAudit~DatUnAudit"},
        {"AUDIT", "审核", "DatLock~DatUnLock~DatUsing~DatStop~DatDelete~DatJZ"},
        {"DELETE", "删除", "DatLock~DatUnLock~DatUsing~DatStop~DatJZ~DatAudit~DatUnAudit"},
        {"FINAL", "结账", "DatLock~DatUnLock~DatUsing~DatStop~DatDelete~DatAudit~DatUnAudit"},
        {"STOP", "启停", "DatLock~DatUnLock~DatDelete~DatJZ~DatAudit~DatUnAudit"},
    };
    // Looked up again after the loop, because every pass replaced DATA. The six actions are those
    // of the last pass.
    PPDomainModelItem* data = item(QStringLiteral("DATA"));
    ASSERT_EQ(data->SubItemCount(), 6);
    for (int i = 0; i < 6; ++i) {
        PPDomainModelItem* action = data->SubItem(i);
        EXPECT_EQ(action->GetCode(), QLatin1String(actions[i].code));
        // The definition is fetched by this ID, so an action that was not saved ends the test
        // here.
        ASSERT_FALSE(action->ID.isEmpty());
        const PCXML def(facade()->GetActionDefInfo(action->ID));
        EXPECT_EQ(def.DocumentElement().Attributes("ename"), QString::fromUtf8(actions[i].name));
        EXPECT_EQ(def.GetSubNode("DEF.ACTION").Attributes("RIGHT"), QStringLiteral("TRUE"));
        EXPECT_EQ(def.GetSubNode("DEF.ACTION").Attributes("DISABLECMDS"), QLatin1String(actions[i].disabled));
    }
}

// GMTBALL's links with and without 记账; a link added afterwards stands first, an equal link
// (any case) is updated and moved rather than doubled; the report variant has one link.
TEST_F(GeneratorsTest, GlobalMenuAndItsLinks) {
    auto w = wizardOn(QStringLiteral("<DEFS/>"));
    // Looks the menu up at each call, as a step may have replaced the item. It reads the
    // designer's copy; the loop below reads the server's.
    const auto links = [&] {
        return childrenOf(item(QStringLiteral("GMTBALL"))->XML->GetSubNode(QStringLiteral("DEF.ATTRIBUTE.LINKS")),
                          "LINKERI,LINKACTION,ERI,REQUIREIDERI");
    };
    const QString dat = QStringLiteral("LINKERI=_PP.DAT.GMTB,LINKACTION=DEFAULT,ERI=..DATA,REQUIREIDERI=..");
    const QString fnd = QStringLiteral("LINKERI=_PP.FND.GMTB,LINKACTION=DEFAULT,ERI=..FIND,REQUIREIDERI=..");
    const QString edt = QStringLiteral("LINKERI=_PP.EDT.GMTB,LINKACTION=DEFAULT,ERI=..EDIT,REQUIREIDERI=..");
    const QString trn = QStringLiteral("LINKERI=_PP.TRN.GMTB,LINKACTION=DEFAULT,ERI=..TRANPP,REQUIREIDERI=..");
    // The rows build on one another: a step works on the menu the row before it left, and the
    // expected order follows from that. Moving or dropping a row changes what the later ones must
    // expect.
    const struct {
        const char* what;
        bool tran;
        // Links count as equal when LINKERI and LINKACTION agree without regard to case and outer
        // blanks. So " _pp.edt.gmtb " with "default" takes the place of the EDT link, moves to the
        // front and is stored with its blanks as given. _PP.DAT.GMTB with LOCK differs in the
        // action and becomes a further link.
        std::function<void()> step;
        QStringList expected;
    } cases[] = {
        {"without posting", false, [&] { w->GenerateMenuAttribute(); }, {dat, fnd, edt}},
        {"with posting", true, [&] { w->GenerateMenuAttribute(); }, {dat, fnd, edt, trn}},
        {"the posting link moved first",
         true,
         [&] { w->AddGlobalMenuLink("_PP.TRN.GMTB", "DEFAULT", "..TRANPP"); },
         {trn, dat, fnd, edt}},
        {"an equal link in another case is updated",
         true,
         [&] { w->AddGlobalMenuLink(" _pp.edt.gmtb ", "default", "..EDIT2"); },
         {"LINKERI= _pp.edt.gmtb ,LINKACTION=default,ERI=..EDIT2,REQUIREIDERI=..", trn, dat, fnd}},
        {"another action is a new link",
         true,
         [&] { w->AddGlobalMenuLink("_PP.DAT.GMTB", "LOCK", "..DATA"); },
         {"LINKERI=_PP.DAT.GMTB,LINKACTION=LOCK,ERI=..DATA,REQUIREIDERI=..",
          "LINKERI= _pp.edt.gmtb ,LINKACTION=default,ERI=..EDIT2,REQUIREIDERI=..", trn, dat, fnd}},
        {"no menu yet: made whole first",
         true,
         [&] {
             // With the menu gone, adding a link first builds the full list dat, fnd, edt, trn. It
             // then finds its own link there and moves it to the front, which gives fnd, dat, edt,
             // trn.
             svr->DeleteSubItemByCode(entity, QStringLiteral("GMTBALL"));
             w->AddGlobalMenuLink("_PP.FND.GMTB", "DEFAULT", "..FIND");
         },
         {fnd, dat, edt, trn}},
        {"report entity",
         false,
         [&] { w->GenerateReportMenuAttribute(); },
         {"LINKERI=_PP.RPT.GMTB,LINKACTION=DEFAULT,ERI=..REPT,REQUIREIDERI=.REPORT"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Set in every pass, because building the menu, also when AddGlobalMenuLink does it by
        // itself, takes the posting link from this box.
        w->cbx_GenerateTran->setChecked(c.tran);
        c.step();
        EXPECT_EQ(links(), c.expected);
        // What the designer holds is what the server stores.
        PCXML* def = stored(item(QStringLiteral("GMTBALL")));
        EXPECT_EQ(
            childrenOf(def->GetSubNode(QStringLiteral("DEF.ATTRIBUTE.LINKS")), "LINKERI,LINKACTION,ERI,REQUIREIDERI"),
            c.expected);
        EXPECT_EQ(def->GetSubNode(QStringLiteral("DEF.ATTRIBUTE")).Attributes("TYPE"), QStringLiteral("PR"));
    }
    // A menu without its link list is refused and stays as it is.
    PPDomainModelItem* menu = item(QStringLiteral("GMTBALL"));
    const XMLNode attribute = menu->XML->GetSubNode(QStringLiteral("DEF.ATTRIBUTE"));
    // The node is a handle on the item's own document, so the list disappears from the menu
    // itself. The item still exists, so the call does not build a new menu as in the case above;
    // it raises an error.
    attribute.RemoveChild(attribute.FindNode("LINKS"));
    EXPECT_EQ(errorOf([&] { w->AddGlobalMenuLink("_PP.DAT.GMTB", "DEFAULT", "..DATA"); }),
              QStringLiteral("错误定义内容"));
}

// The package SYSTEM, which holds the enterprise entity, below a package Entitys: the model
// shape in which the designer finds the enterprise's start view.
class GeneratorsViewTest : public GeneratorsTest {
protected:
    void prepare() override {
        // The new package is inserted before package 3 is moved below it, so that the parent row
        // exists when it is referred to.
        exec(QStringLiteral("insert into s_package (packageid, s_p_packageid, ecode, ename, estatus) values (90, null, "
                            "'Entitys', '实体', 1)"));
        exec(QStringLiteral("update s_package set s_p_packageid = 90 where packageid = 3"));
    }
};

// The view's item by its kind; each generation links the view into the enterprise's start view.
TEST_F(GeneratorsViewTest, ViewKindsAndTheStartViewLink) {
    auto w = wizardOn(QStringLiteral("<DEFS/>"));
    // The kind is compared without case and outer blanks: "dataset" and " DATASET " both show the
    // browse data set. The empty kind gives the report, just as REPORT does.
    const struct {
        const char* kind;
        const char* type;
        const char* eri;
    } cases[] = {{"dataset", "DATASET", "..BROWSEDS"},
                 {" DATASET ", "DATASET", "..BROWSEDS"},
                 {"", "REPORT", "..REPT"},
                 {"REPORT", "REPORT", "..REPT"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        w->GenerateViewAttribute(QStringLiteral("WIZDOC"), QLatin1String(c.kind), QStringLiteral("向导 & <单据>"));
        PPDomainModelItem* view = item(QStringLiteral("VIEW"));
        ASSERT_NE(view, nullptr);
        const XMLNode attribute = stored(view)->GetSubNode(QStringLiteral("DEF.ATTRIBUTE"));
        // ATTRIBUTE is read as the first child of its parent. value(0) gives an empty text when
        // there is no child, so the check fails with a message and does not crash.
        EXPECT_EQ(childrenOf(attribute.ParentNode(), "TYPE,PROGID,SVRERI").value(0),
                  QStringLiteral("TYPE=PR,PROGID=PPDomainBrowserReqRes,SVRERI=_PP.BWR.SVRBWR"));
        PPDomainModelItem* action = item(QStringLiteral("DEFAULT"), view);
        ASSERT_NE(action, nullptr);
        const PCXML def(facade()->GetActionDefInfo(action->ID));
        EXPECT_EQ(def.DocumentElement().Attributes("ename"), QStringLiteral("完整视图"));
        const XMLNode shown = def.GetSubNode(QStringLiteral("DEF.ACTION.ITEM"));
        EXPECT_EQ(shown.Attributes("TYPE"), QLatin1String(c.type));
        EXPECT_EQ(shown.Attributes("ERI"), QLatin1String(c.eri));
        EXPECT_EQ(shown.Attributes("LABEL"), QStringLiteral("向导 & <单据>"));
        EXPECT_EQ(shown.Attributes("MENUERI"), QStringLiteral("..GMTBALL"));
    }
    // This is the action that holds the enterprise's start view. Each of the four passes adds a
    // link there, and one for the same view that is already present is not replaced, so four are
    // counted.
    const QString start = facade()->GetActionDefInfo(QStringLiteral("50"));
    EXPECT_EQ(start.count(QStringLiteral("TYPE=\"LINK\" ERI=\".WIZDOC.VIEW\" ACTION=\"DEFAULT\"")), 4)
        << start.toStdString();
}

// Inputs refused before the stored item goes, each with its text: the item stays as stored.
TEST_F(GeneratorsTest, BadInputLeavesTheStoredItem) {
    auto w = wizardOn(QString::fromUtf8(kPart).arg("select * from H"));
    PCXML* defs = w->GetDefinition();
    // Code, format, style and print code are fixed, so the cases differ in the part, key, table
    // and file alone. All of them aim at BROWSEDS, the item that must survive.
    const auto browse = [&](const XMLNode& part, const QString& key, const QString& table, const QString& file) {
        w->GenerateDataSetAttribute(part, QStringLiteral("BROWSEDS"), QStringLiteral("浏览数据集"), key, table,
                                    QStringLiteral("DEFAULT"), 3, file, QStringLiteral("PRINT"), false);
    };
    const XMLNode main = defs->GetSubNode(QStringLiteral("MAIN"));
    // One good generation of each item comes first, so that there is something a refused call
    // could destroy.
    browse(main, QStringLiteral("hid"), QStringLiteral("H"), QStringLiteral("good_Brs.cll"));
    w->GenerateDataAttribute();
    // The ID is kept along with the text, because a replaced item gets a new ID even when its
    // definition is the same.
    const QString browseID = item(QStringLiteral("BROWSEDS"))->ID;
    const QString dataID = item(QStringLiteral("DATA"))->ID;
    const QString storedBrowse = facade()->GetAttDefInfo(browseID);
    const QString storedData = facade()->GetAttDefInfo(dataID);
    // A copy of the good part without its COLUMNS. Whatever else the generator asks for is still
    // there, so the refusal can come from this lack alone.
    const QString noColumns = defs->GetSubNode(QStringLiteral("MAIN"))
                                  .XML()
                                  .replace(QRegularExpression(QStringLiteral("<COLUMNS>.*</COLUMNS>")), QString());
    const PCXML partWithoutColumns(noColumns);
    const PCXML partWithoutSQL(QStringLiteral("<MAIN><PRESQL/><TABLES/><COLUMNS/></MAIN>"));
    const PCXML partWithoutTables(QStringLiteral("<MAIN><SQL/><PRESQL/><COLUMNS/></MAIN>"));
    // A key of two codes is checked half by half: "hid.x y" is refused with "x y" alone in the
    // text. File names are refused for a slash, a backslash, a line break and a NUL, and the
    // message repeats the name as it was given.
    const struct {
        const char* what;
        std::function<void()> step;
        QString error;
    } cases[] = {
        {"no part", [&] { browse(XMLNode(), "hid", "H", ""); }, QStringLiteral("错误定义内容")},
        {"a part without columns", [&] { browse(partWithoutColumns.DocumentElement(), "hid", "H", ""); },
         QStringLiteral("错误定义内容")},
        {"a part without SQL", [&] { browse(partWithoutSQL.DocumentElement(), "hid", "H", ""); },
         QStringLiteral("错误定义内容")},
        {"a part without tables", [&] { browse(partWithoutTables.DocumentElement(), "hid", "H", ""); },
         QStringLiteral("错误定义内容")},
        {"a table code that is no name", [&] { browse(main, "hid", "H; drop table H", ""); },
         QStringLiteral("错误表定义H; drop table H")},
        {"a link column that is no name", [&] { browse(main, "hid) or (1=1", "H", ""); },
         QStringLiteral("错误表定义hid) or (1=1")},
        {"an identity column that is no name", [&] { browse(main, "hid.x y", "H", ""); },
         QStringLiteral("错误表定义x y")},
        {"a template up the folder", [&] { browse(main, "hid", "H", "../up_Brs.cll"); },
         QStringLiteral("非法文件名../up_Brs.cll")},
        {"a template in a folder", [&] { browse(main, "hid", "H", "a/b_Brs.cll"); },
         QStringLiteral("非法文件名a/b_Brs.cll")},
        {"a template with a backslash", [&] { browse(main, "hid", "H", "a\\b_Brs.cll"); },
         QStringLiteral("非法文件名a\\b_Brs.cll")},
        {"a template with a line break", [&] { browse(main, "hid", "H", "a\nb_Brs.cll"); },
         QStringLiteral("非法文件名a\nb_Brs.cll")},
        {"a template with NUL", [&] { browse(main, "hid", "H", QStringLiteral("a") + QChar(0) + "_Brs.cll"); },
         QStringLiteral("非法文件名a") + QChar(0) + "_Brs.cll"},
        {"data without tables",
         [&] {
             // Empties the wizard's table list for good. The next case counts on that: the table
             // it adds is then the first and so the main one.
             w->GetDefinition()->GetSubNode(QStringLiteral("TABLES")).ClearChildren();
             w->GenerateDataAttribute();
         },
         QStringLiteral("错误定义内容")},
        {"data whose main table is no name",
         [&] {
             XMLNode table = w->GetDefinition()->GetNodeByPath(QStringLiteral("TABLES")).AddChild("TABLE");
             table.SetAttribute("CODE", "t x");
             table.SetAttribute("IDCOL", "id");
             w->GenerateDataAttribute();
         },
         QStringLiteral("错误表定义t x")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(errorOf(c.step), c.error);
        ASSERT_NE(item(QStringLiteral("BROWSEDS")), nullptr);
        // The same ID and the same stored text together show that the item was neither replaced
        // nor rewritten. Both items are checked after every case, whichever of them the case aimed
        // at.
        EXPECT_EQ(item(QStringLiteral("BROWSEDS"))->ID, browseID);
        EXPECT_EQ(facade()->GetAttDefInfo(browseID), storedBrowse);
        ASSERT_NE(item(QStringLiteral("DATA")), nullptr);
        EXPECT_EQ(facade()->GetAttDefInfo(dataID), storedData);
    }
    const QString folder = PPEnterpriseServer::of(QStringLiteral("QVDEMO")).GetRptPath();
    // A name leading out of the report folder must be refused before the template is written, so
    // the file must not exist there either.
    EXPECT_FALSE(QFileInfo::exists(folder + "../up_Brs.cll"));
}

namespace {

// The whole generation (生成(&G)) and the generate-only buttons on the parsed sample, with 双编辑
// and a posting definition into the stock ledger when asked for.
class WholeGenerationTest : public GeneratorsTest {
protected:
    std::unique_ptr<TPPFormEntityMngr> ready(bool doubleEdit, bool posting) {
        auto w = parsed();
        // Typed in lower case with blanks around it, so that the run shows what the wizard makes
        // of the code before it is stored.
        w->ed_EntityCode->setText(QStringLiteral(" wizdoc "));
        if (doubleEdit) {
            // The box is ticked before the buttons are clicked. The Yes is queued just before the
            // second click.
            w->cbx_DoubleEdit->setChecked(true);
            w->cxButton8->click();
            user.boxAnswers = {6};
            w->cxButton22->click();
        }
        if (posting) {
            // The posting definition is called P1, which is also the code of the item generated
            // from it. STOCK names the ledger it posts into.
            w->cbx_GenerateTran->setChecked(true);
            w->db_TranAttCode->setEditText(QStringLiteral("P1"));
            w->ed_CoreTranCode->setText(QStringLiteral("STOCK"));
            w->cxButton32->click();
            user.boxAnswers = {6};
            w->cxButton19->click();
        }
        // This has to be an EXPECT: an ASSERT returns without a value and does not compile in a
        // function that gives back a wizard. The record is emptied only after it was checked.
        EXPECT_TRUE(user.asked.filter(QStringLiteral("sys:")).isEmpty()) << user.asked.join('|').toStdString();
        user.asked.clear();
        return w;
    }
    // The entity's children as "code#id", in the tree's order.
    QStringList children() {
        // Code and ID together make the lists sensitive to replacement: an item generated again
        // keeps its code but gets another ID.
        QStringList out;
        for (int i = 0; i < entity->SubItemCount(); ++i)
            out << entity->SubItem(i)->GetCode() + QLatin1Char('#') + entity->SubItem(i)->ID;
        return out;
    }
    QStringList codes() {
        QStringList out;
        for (int i = 0; i < entity->SubItemCount(); ++i)
            out << entity->SubItem(i)->GetCode();
        return out;
    }
    // Code and name as the designer's copy of the entity holds them, so that a refused run can be
    // shown not to have renamed it.
    QString rootAttributes() {
        const XMLNode root = entity->XML->DocumentElement();
        return root.Attributes(QStringLiteral("ecode")) + QLatin1Char('|') + root.Attributes(QStringLiteral("ename"));
    }
    // Whether the tree widget repaints. It must do so after a generation, whether that succeeded
    // or was refused, or the designer's tree would stay frozen.
    bool treeUpdates() { return entity->Node->treeWidget()->updatesEnabled(); }

    void wholeGeneration() {
        auto w = ready(true, true);
        // An item of a code the generation does not write stays where it is.
        PPDomainModelItem* keep = entity->ReplaceSubItemByCode(QStringLiteral("KEEP"), mitAttribute);
        ASSERT_NE(keep, nullptr);
        // The code is set by hand and the item saved, which makes it a stored item like the
        // generated ones. Its ID is read after saving.
        keep->XML->DocumentElement().SetAttribute(QStringLiteral("ecode"), QStringLiteral("KEEP"));
        keep->FormatAndSave();
        const QString keepID = keep->ID;

        // Answered with No, the click leaves exactly one entry in the record, the question, and
        // generates nothing.
        user.boxAnswers = {7};
        w->cb_Generate->click();
        EXPECT_EQ(user.asked, QStringList{QStringLiteral("box:系统信息:是否创建实体,这将删除现有的实体定义内容:4")});
        EXPECT_EQ(item(QStringLiteral("EDITDS")), nullptr);
        user.boxAnswers = {6};
        w->cb_Generate->click();
        EXPECT_TRUE(user.asked.filter(QStringLiteral("sys:")).isEmpty()) << user.asked.join('|').toStdString();
        EXPECT_TRUE(treeUpdates());

        const QStringList order{"EDITDS",    "EDITDSSUB", "BROWSEDS", "DATA",   "GMTBALL", "VIEW", "EDIT",
                                "INVOICEDS", "FIND",      "ATTENDEE", "TRANPP", "TRNMNGR", "P1"};
        const QStringList all = codes();
        // The thirteen generated items are the last children, in the order in which they were
        // written. Items from before, KEEP among them, stand in front of them.
        EXPECT_EQ(all.mid(all.size() - order.size()), order) << all.join(' ').toStdString();
        EXPECT_LT(all.indexOf(QStringLiteral("KEEP")), all.size() - order.size());
        EXPECT_EQ(item(QStringLiteral("KEEP"))->ID, keepID);
        // The entity's own row is stored with the trimmed, upper-cased code.
        EXPECT_EQ(one(QStringLiteral("select ecode from s_entity where entityid = 60")), QStringLiteral("WIZDOC"));

        // The sub edit data set is keyed on the main ID, through the sub table's link column.
        const XMLNode sub = stored(item(QStringLiteral("EDITDSSUB")))->GetSubNode("DEF.ATTRIBUTE.RETRIEVE");
        // The same shape as a two-code key: the link column wizdocid is in the condition, while
        // the line's own wizdoclineid is the identity column.
        EXPECT_EQ(sub.FindNode("IDCOLS").Text().trimmed(), QStringLiteral("wizdoclineid"));
        EXPECT_TRUE(sub.FindNode("SQL").Text().contains(QStringLiteral("t_wizdocline.wizdocid = :wizdocid")))
            << sub.FindNode("SQL").Text().toStdString();

        PPDomainModelItem* find = item(QStringLiteral("FIND"));
        EXPECT_EQ(find->XML->DocumentElement().Attributes("ename"), QStringLiteral("向导单据明细"));
        const XMLNode findDef = stored(find)->GetSubNode("DEF.ATTRIBUTE");
        EXPECT_EQ(childrenOf(findDef.ParentNode(), "TYPE,PROGID,SVRERI").value(0),
                  QStringLiteral("TYPE=PR,PROGID=TPPFrameDomainFind,SVRERI=_PP.FND.SVRFND"));
        EXPECT_EQ(findDef.FindNode("DATASETS").Attributes("MAINDSINDEX"), QStringLiteral("1"));
        const XMLNode findSet = findDef.FindNode("DATASETS").FindNode("DATASET");
        QStringList findAttributes;
        // The attributes are listed by position instead of being asked by name, so one too many,
        // one missing or a changed order fails the comparison.
        for (int i = 0; i < findSet.AttributeCount(); ++i)
            findAttributes << findSet.AttributeName(i) + QLatin1Char('=') + findSet.AttributeValue(i);
        EXPECT_EQ(findAttributes,
                  (QStringList{"TITLE=向导单据", "ERI=..INVOICEDS", "ALIASES=DEFAULT", "FORMATES=DEFAULT",
                               "DEFAULTALIAS=DEFAULT", "DEFAULTFORMAT=DEFAULT", "PRINTFORMATS=DEFAULT",
                               "MENUERI=..GMTBALL", "MENUACTION=DEFAULT", "DOUBLECLICKCMD=GMTEdtOpen", "PATH=FIND"}));
        PPDomainModelItem* findAction = item(QStringLiteral("DEFAULT"), find);
        ASSERT_NE(findAction, nullptr);
        const PCXML findActionDef(facade()->GetActionDefInfo(findAction->ID));
        EXPECT_EQ(findActionDef.DocumentElement().Attributes("ename"), QStringLiteral("明细查询"));
        EXPECT_EQ(findActionDef.GetSubNode("DEF.ACTION").Attributes("RIGHT"), QStringLiteral("TRUE"));

        PPDomainModelItem* attendee = item(QStringLiteral("ATTENDEE"));
        EXPECT_EQ(childrenOf(stored(attendee)->GetSubNode("DEF"), "TYPE,PROGID,SVRERI").value(0),
                  QStringLiteral("TYPE=PR,PROGID=PPDomainAttendeeIReq,SVRERI=_PP.ATD.SVRATD"));
        PPDomainModelItem* attendeeAction = item(QStringLiteral("DEFAULT"), attendee);
        ASSERT_NE(attendeeAction, nullptr);
        const PCXML attendeeActionDef(facade()->GetActionDefInfo(attendeeAction->ID));
        EXPECT_EQ(attendeeActionDef.DocumentElement().Attributes("ename"), QStringLiteral("向导单据"));
        EXPECT_EQ(childrenOf(attendeeActionDef.GetSubNode("DEF.ACTION"), "ERI,FORMAT,ALIAS,NOAUDIT"),
                  QStringList{QStringLiteral("ERI=..BROWSEDS,FORMAT=DEFAULT,ALIAS=DEFAULT,NOAUDIT=TRUE")});

        // The server serves the generated entity at once: the cache was told.
        PPDomainDataSetSvr* browse = dataSet("BROWSEDS");
        browse->Retrieve();
        EXPECT_EQ(codesOf(browse), (QStringList{"WD0001", "WD0002", "WD0003"}));
        const QString path = PPEnterpriseServer::of(QStringLiteral("QVDEMO")).GetRptPath() + "向导单据_Inv.cll";
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
        // A document posted through the generated posting manager: the generated statements put
        // its two lines into the stock ledger, each with its line's ID and quantity.
        facade()->NewCommand(QStringLiteral("TRANJZ"), QStringLiteral("Process"),
                             QStringLiteral("QVDEMO.WIZDOC.TRNMNGR"), QStringLiteral("DEFAULT"), QStringLiteral("1"));
        // The command was only queued by NewCommand and is carried out here. Comparing with an
        // empty text makes a failure show the server's message.
        EXPECT_EQ(errorOf([&] { facade()->ExeCommands(); }), QString());
        EXPECT_EQ(one(QStringLiteral("select count(*) from t_stockline where entityid = 60 and ywid = 1")),
                  QStringLiteral("2"));
        EXPECT_EQ(one(QStringLiteral("select count(*) from t_stockline l join t_stock s on s.stockid = l.stockid "
                                     "where l.entityid = 60 and l.ywid = 1 and l.mxywid = 2 and l.product = '螺母' "
                                     "and l.qty = 20 and s.customerid = 1 and s.storeid = 1")),
                  QStringLiteral("1"));

        // A second generation, without 双编辑, replaces its own items and leaves the sub data set.
        const QStringList first = children();
        w->cbx_DoubleEdit->setChecked(false);
        user.boxAnswers = {6};
        w->cb_Generate->click();
        EXPECT_TRUE(user.asked.filter(QStringLiteral("sys:")).isEmpty()) << user.asked.join('|').toStdString();
        const QStringList second = children();
        for (const QString& code : order) {
            SCOPED_TRACE(code.toStdString());
            // The code is anchored at the start and closed by the "#", as EDIT would otherwise
            // also match EDITDS and EDITDSSUB.
            const QString before = first.filter(QRegularExpression("^" + code + "#")).value(0);
            const QString after = second.filter(QRegularExpression("^" + code + "#")).value(0);
            ASSERT_FALSE(after.isEmpty());
            // EDITDSSUB is not written without 双编辑, so its entry must be the same down to the ID.
            // Each of the other items was replaced and must have a new one.
            if (code == QLatin1String("EDITDSSUB"))
                EXPECT_EQ(after, before);
            else
                EXPECT_NE(after, before);
        }
        EXPECT_EQ(item(QStringLiteral("KEEP"))->ID, keepID);
    }
};

class WholeGenerationPostgreSQLTest : public WholeGenerationTest {
protected:
    void SetUp() override {
        // Set before the base SetUp for the same reason as in the other PostgreSQL fixture.
        engine = TestEngine::PostgreSQL;
        WholeGenerationTest::SetUp();
    }
};

} // namespace

TEST_F(WholeGenerationTest, ItemsInOrderServedAndReplacedByASecondRun) {
    wholeGeneration();
}

TEST_F(WholeGenerationPostgreSQLTest, ItemsInOrderServedAndReplacedByASecondRun) {
    wholeGeneration();
}

// Refused input shows its text and leaves the entity's row and stored items as they were.
TEST_F(WholeGenerationTest, BadInputLeavesTheStoredEntity) {
    // Takes the node at a dotted path out of the wizard's definition, by way of its parent. The
    // path must exist.
    const auto remove = [](TPPFormEntityMngr* w, const char* path) {
        const XMLNode node = w->GetDefinition()->GetSubNode(QLatin1String(path));
        node.ParentNode().RemoveChild(node);
    };
    const struct {
        const char* what;
        std::function<void(TPPFormEntityMngr*)> change;
        QString error;
    } cases[] = {
        {"no name", [](TPPFormEntityMngr* w) { w->ed_EntityName->setText(QStringLiteral("  ")); },
         QStringLiteral("输入不完全")},
        {"no code", [](TPPFormEntityMngr* w) { w->ed_EntityCode->clear(); }, QStringLiteral("输入不完全")},
        {"a code that is no plain name", [](TPPFormEntityMngr* w) { w->ed_EntityCode->setText("wiz.doc"); },
         QStringLiteral("错误定义内容WIZ.DOC")},
        {"no tables", [&](TPPFormEntityMngr* w) { remove(w, "TABLES"); }, QStringLiteral("没有定义表")},
        {"double edit on one table",
         [&](TPPFormEntityMngr* w) {
             // Double edit needs a detail table with an ID column. With that column blank the
             // table does not count, and the message is the one for no tables at all.
             w->cbx_DoubleEdit->setChecked(true);
             w->GetTableNode(QStringLiteral("t_wizdocline")).SetAttribute(QStringLiteral("IDCOL"), QString());
         },
         QStringLiteral("没有定义表")},
        {"an ID column that is no name",
         [](TPPFormEntityMngr* w) {
             // The column would become part of the generated statements, so it must be a plain
             // name; the message repeats it in full.
             w->GetTableNode(QStringLiteral("t_wizdoc")).SetAttribute(QStringLiteral("IDCOL"), "wizdocid;x");
         },
         QStringLiteral("错误表定义wizdocid;x")},
        {"no detail part", [&](TPPFormEntityMngr* w) { remove(w, "DETAIL"); }, QStringLiteral("错误定义内容DETAIL")},
        {"a main part without tables", [&](TPPFormEntityMngr* w) { remove(w, "MAIN.TABLES"); },
         QStringLiteral("错误定义内容MAIN")},
        {"a name with a folder", [](TPPFormEntityMngr* w) { w->ed_EntityName->setText(QStringLiteral("a/b")); },
         QStringLiteral("非法文件名a/b_Brs.cll")},
        {"a posting definition without tables",
         [](TPPFormEntityMngr* w) {
             // Passing true creates the posting definition P3, which then has no tables yet. The
             // message names its code, so the person knows which posting to complete.
             w->cbx_GenerateTran->setChecked(true);
             w->GetPostingNode(QStringLiteral("P3"), true);
         },
         QStringLiteral("没有定义表P3")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new wizard for each case, so that the damage done to one definition does not reach the
        // next.
        auto w = ready(false, false);
        // Both snapshots are taken before the change and compared after the click. As the children
        // carry their IDs, equal lists mean that nothing was deleted and generated again.
        const QStringList before = children();
        const QString row = rootAttributes();
        c.change(w.get());
        user.boxAnswers = {6};
        w->cb_Generate->click();
        // Exactly one message is expected. A refusal followed by further errors would fail here.
        EXPECT_EQ(user.asked.filter(QStringLiteral("sys:")), QStringList{QStringLiteral("sys:") + c.error});
        EXPECT_EQ(children(), before);
        EXPECT_EQ(rootAttributes(), row);
        EXPECT_TRUE(treeUpdates());
        user.asked.clear();
    }
}

// The generate-only buttons: each asks first (No changes nothing), checks, then writes its one
// data set; the other-datasets button on the main table asks nothing at all.
TEST_F(WholeGenerationTest, GenerateOnlyButtons) {
    auto w = ready(true, false);
    // The rows share one wizard, and what a row sets stays set for those after it: double edit is
    // switched off in the first row and on again in the second, and the name is cleared and typed
    // again in the same way.
    const struct {
        const char* what;
        std::function<void()> before;
        QPushButton* button;
        // Null when the button asks nothing. Null in the following fields likewise means no error,
        // nothing generated and no condition to look for.
        const char* question;
        const char* error;
        const char* generated;
        const char* condition;
    } cases[] = {
        {"sub without double edit", [&] { w->cbx_DoubleEdit->setChecked(false); }, w->cxButton39,
         "是生成子表数据集,这将删除现有的实体定义内容", "不符合条件", nullptr, nullptr},
        // The sub table's own ID column alone: the data set is keyed on the line itself.
        {"sub", [&] { w->cbx_DoubleEdit->setChecked(true); }, w->cxButton39,
         "是生成子表数据集,这将删除现有的实体定义内容", nullptr, "EDITDSSUB",
         "t_wizdocline.wizdoclineid = :wizdoclineid"},
        {"detail without a name", [&] { w->ed_EntityName->clear(); }, w->cxButton40,
         "是否生成明细数据集,这将删除现有的实体定义内容", "输入不完全", nullptr, nullptr},
        {"detail", [&] { w->ed_EntityName->setText(QStringLiteral("向导单据")); }, w->cxButton40,
         "是否生成明细数据集,这将删除现有的实体定义内容", nullptr, "INVOICEDS", nullptr},
        {"other data sets on the main table", [&] { w->db_TableName->setCurrentIndex(0); }, w->cxButton44, nullptr,
         nullptr, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        // Taken after the row's preparation and before the first click, so it serves as the
        // reference for both answers.
        const QStringList before = children();
        user.asked.clear();
        user.boxAnswers = {7};
        c.button->click();
        EXPECT_EQ(children(), before);
        const QStringList asked =
            c.question ? QStringList{QStringLiteral("box:系统信息:") + QString::fromUtf8(c.question) + ":4"}
                       : QStringList();
        // After No the record holds the question and nothing else, even for rows that end in an
        // error. The checks therefore come after the answer and not before the question.
        EXPECT_EQ(user.asked, asked);
        user.asked.clear();
        user.boxAnswers = {6};
        c.button->click();
        EXPECT_EQ(user.asked.filter(QStringLiteral("sys:")),
                  c.error ? QStringList{QStringLiteral("sys:") + QString::fromUtf8(c.error)} : QStringList());
        if (!c.generated) {
            EXPECT_EQ(children(), before);
            continue;
        }
        PPDomainModelItem* made = item(QLatin1String(c.generated));
        ASSERT_NE(made, nullptr);
        // The data set is added behind the existing children, also when an item of the same code
        // was there before.
        EXPECT_EQ(codes().last(), QLatin1String(c.generated));
        if (c.condition)
            EXPECT_TRUE(
                stored(made)->GetSubNode("DEF.ATTRIBUTE.RETRIEVE.SQL").Text().contains(QLatin1String(c.condition)));
    }
    const QString path = PPEnterpriseServer::of(QStringLiteral("QVDEMO")).GetRptPath() + "向导单据_Inv.cll";
    EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
}

// The tab 报表实体: 刷新 on a fresh wizard, the answers No, 解析 through the server, then 生成 with
// the report data set and its template, the report menu, the report view and REPT.
TEST_F(GeneratorsTest, ReportEntityParsedAndGenerated) {
    auto w = wizardOn(QStringLiteral("<DEFS/>"));
    // Starting from an empty DEFS, this click creates the REPORT part that the rest of the test
    // works on. Its statement is still empty, and so is the memo.
    w->cxButton37->click();
    PCXML* defs = w->GetDefinition();
    ASSERT_TRUE(defs->GetSubNode(QStringLiteral("REPORT.SQL")));
    EXPECT_TRUE(w->mem_RptSQL->toPlainText().isEmpty());
    w->mem_RptSQL->setPlainText(QStringLiteral("select ecode, trantime, amount from t_wizdoc"));
    w->ed_rptTableName->setText(QStringLiteral("t_wizdoc"));
    w->ed_rptEntityCode->setText(QStringLiteral("WIZRPT"));
    // The blank in front is deliberate: it must be found again in the definition, in the entity's
    // name and in the template's file name.
    w->ed_rptEntityName->setText(QStringLiteral(" 向导报表"));
    w->ed_rptIDName->setText(QStringLiteral("wizdocid"));

    // No to either question changes nothing, not even REPORT.
    user.boxAnswers = {7};
    w->cb_RptParse->click();
    // The answer is queued again for the second click, which asks its own question.
    user.boxAnswers = {7};
    w->cb_RptGenerate->click();
    EXPECT_EQ(user.asked, (QStringList{"box:系统信息:是否解析SQL:4",
                                       "box:系统信息:是否创报表建实体,这将删除现有的实体定义内容:4"}));
    // The statement has been in the memo since before the clicks. That it is missing here shows
    // that a No stops the run before the tab is written into the definition.
    EXPECT_TRUE(defs->GetSubNode(QStringLiteral("REPORT.SQL")).Text().isEmpty());
    // Before a parse the report has no tables: refused before anything changes.
    const QString row = entity->XML->DocumentElement().Attributes("ecode");
    user.asked.clear();
    user.boxAnswers = {6};
    w->cb_RptGenerate->click();
    EXPECT_EQ(user.asked.filter("sys:"), QStringList{QStringLiteral("sys:错误定义内容TABLES")});
    // Neither the entity's code nor its children have changed, so the tables were looked for
    // before the entity was renamed.
    EXPECT_EQ(entity->XML->DocumentElement().Attributes("ecode"), row);
    EXPECT_EQ(item(QStringLiteral("REPTDS")), nullptr);
    // 更新 stored the tab as typed, blanks and all.
    EXPECT_EQ(defs->GetSubNode(QStringLiteral("REPORT")).Attributes("NAME"), QStringLiteral(" 向导报表"));

    user.asked.clear();
    user.boxAnswers = {6};
    w->cb_RptParse->click();
    EXPECT_TRUE(user.asked.filter("sys:").isEmpty()) << user.asked.join('|').toStdString();
    EXPECT_EQ(defs->GetSubNode(QStringLiteral("REPORT.TABLES")).Text(), QStringLiteral("t_wizdoc"));
    // One column more than the three selected ones: the first selected, ecode, stands in column 1.
    EXPECT_EQ(w->sg_Rpt->ColCount(), 4);
    EXPECT_EQ(w->sg_Rpt->Cells(1, 0), QStringLiteral("ecode"));

    user.boxAnswers = {6};
    w->cb_RptGenerate->click();
    EXPECT_TRUE(user.asked.filter("sys:").isEmpty()) << user.asked.join('|').toStdString();
    // Generating the report gives the entity WIZDOC the code and name from the tab. The fixture's
    // pointer still refers to the same item, so the lookups below go on working.
    EXPECT_EQ(entity->XML->DocumentElement().Attributes("ecode") + "|" +
                  entity->XML->DocumentElement().Attributes("ename"),
              QStringLiteral("WIZRPT| 向导报表"));
    const QStringList all = [&] {
        QStringList out;
        for (int i = 0; i < entity->SubItemCount(); ++i)
            out << entity->SubItem(i)->GetCode();
        return out;
    }();
    // The four items of a report entity are the last children, in the order of their generation.
    EXPECT_EQ(all.mid(all.size() - 4), (QStringList{"REPTDS", "GMTBALL", "VIEW", "REPT"}));

    const XMLNode retrieve = stored(item(QStringLiteral("REPTDS")))->GetSubNode("DEF.ATTRIBUTE.RETRIEVE");
    EXPECT_EQ(retrieve.FindNode("SQL").Text().simplified(),
              QStringLiteral("select ecode, trantime, amount from t_wizdoc"));
    EXPECT_EQ(retrieve.FindNode("UPDATE").Attributes("TABLE"), QStringLiteral("t_wizdoc"));
    // A report data set gets no added parameters, although its statement selects ecode, for which
    // a browse data set would have one.
    EXPECT_FALSE(retrieve.FindNode("PARAMS").FindNode("PARAM"));
    const XMLNode formats = item(QStringLiteral("REPTDS"))->XML->GetSubNode("DEF.ATTRIBUTE.FORMATS");
    // The print format is the only one and has the code DEFAULT. The file name is the entity's
    // name with "_rpt.cll" behind it, leading blank included.
    EXPECT_EQ(childrenOf(formats, "STYLE,CODE,FILENAME"),
              QStringList{QStringLiteral("STYLE=FORMULA,CODE=DEFAULT,FILENAME= 向导报表_rpt.cll")});
    const QString path = PPEnterpriseServer::of(QStringLiteral("QVDEMO")).GetRptPath() + " 向导报表_rpt.cll";
    EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();

    EXPECT_EQ(childrenOf(stored(item(QStringLiteral("GMTBALL")))->GetSubNode("DEF.ATTRIBUTE.LINKS"), "LINKERI,ERI"),
              QStringList{QStringLiteral("LINKERI=_PP.RPT.GMTB,ERI=..REPT")});
    // The action is looked up below the view that was just generated, and its definition is read
    // from the server.
    const PCXML view(facade()->GetActionDefInfo(item(QStringLiteral("DEFAULT"), item(QStringLiteral("VIEW")))->ID));
    EXPECT_EQ(view.GetSubNode("DEF.ACTION.ITEM").Attributes("TYPE"), QStringLiteral("REPORT"));
    PPDomainModelItem* rept = item(QStringLiteral("REPT"));
    EXPECT_EQ(rept->XML->DocumentElement().Attributes("ename"), QStringLiteral(" 向导报表"));
    EXPECT_EQ(childrenOf(stored(rept)->GetSubNode("DEF"), "TYPE,PROGID,SVRERI").value(0),
              QStringLiteral("TYPE=PR,PROGID=,SVRERI=_PP.RPT.SVRRPT"));
    PPDomainModelItem* action = item(QStringLiteral("DEFAULT"), rept);
    ASSERT_NE(action, nullptr);
    const PCXML actionDef(facade()->GetActionDefInfo(action->ID));
    EXPECT_EQ(actionDef.DocumentElement().Attributes("ename"), QStringLiteral("查看报表"));
    EXPECT_EQ(actionDef.GetSubNode("DEF.ACTION").Attributes("RIGHT"), QStringLiteral("TRUE"));
    EXPECT_EQ(childrenOf(actionDef.GetSubNode("DEF.ACTION"), "ERI,ALIAS,FORMAT,ALIASES,FORMATS"),
              QStringList{QStringLiteral("ERI=..REPTDS,ALIAS=DEFAULT,FORMAT=DEFAULT,ALIASES=DEFAULT,FORMATS=DEFAULT")});

    // Without a statement: refused after the tab went into REPORT.
    w->mem_RptSQL->clear();
    user.asked.clear();
    user.boxAnswers = {6};
    w->cb_RptGenerate->click();
    EXPECT_EQ(user.asked.filter("sys:"), QStringList{QStringLiteral("sys:输入不完全")});
    // The earlier generation had a statement in REPORT. That it is empty now shows the order of
    // the steps after a Yes: the tab is stored first and checked after that.
    EXPECT_TRUE(defs->GetSubNode(QStringLiteral("REPORT.SQL")).Text().isEmpty());
}
