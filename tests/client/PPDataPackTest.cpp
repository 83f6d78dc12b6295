// Data packets: the RECS document, IDs and properties by ERI, and bringing a data-set service's
// rows up to date by the packet's kind.
#include "ServiceTestWorld.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSet.h"
#include "platform/QVTable.h"

namespace {

// Both data sets name id as their ID column, the column by which packets find their rows. LIST is
// the one brought up to date, SRC the one that supplies changed records.
const QString kPack = QStringLiteral(
    "<PACK><ATTRIBUTE CODE='LIST' TYPE='DS' PROGID='PPDomainDataSetSvr'><RETRIEVE><IDCOLS>id</IDCOLS></RETRIEVE>"
    "</ATTRIBUTE><ATTRIBUTE CODE='SRC' TYPE='DS'><RETRIEVE><IDCOLS>id</IDCOLS></RETRIEVE></ATTRIBUTE></PACK>");

// A data-set service whose server calls are answered by the test.
class StandInDataSetSvr : public PPDomainDataSetSvr {
public:
    using PPDomainDataSetSvr::PPDomainDataSetSvr;
    // Counts the full reads and returns the prepared text, so a test can tell a full read from a
    // read by IDs, which is noted in askedIDs.
    QString RetrieveDS(const QString&) override {
        ++retrieves;
        return answer;
    }
    QString RetrieveDSByID(const QString&, const QString& ids) override {
        askedIDs << ids;
        return answer;
    }
    QString answer;
    QStringList askedIDs;
    int retrieves = 0;
};

// Fills a table with (id, name, estatus) rows.
void fill(QVTable& t, const QList<std::tuple<const char*, const char*, int>>& rows) {
    // The fields have to be defined before the table is created, and the rows come after that. The
    // cursor ends on the first row.
    t.addFieldDef("id", QVFieldType::String, 10);
    t.addFieldDef("name", QVFieldType::String, 20);
    t.addFieldDef("estatus", QVFieldType::Integer);
    t.createTable();
    for (const auto& [id, name, status] : rows)
        t.appendLoaded({QString::fromUtf8(id), QString::fromUtf8(name), status});
    t.first();
}

class PPDataPackTest : public ServiceWorld {
protected:
    void SetUp() override {
        ServiceWorld::SetUp();
        // The definition must be in place before the manager is asked for the entity, and the
        // services are then built on that entity.
        defs.addEntity(QStringLiteral("DEMO.PACK"), kPack);
        pack = manager->GetEntity(QStringLiteral("PACK"));
        freshList();
    }
    // The service over the rows 1, 2, 2b, 3, all of status 1, read-only.
    void freshList() {
        list = std::make_unique<StandInDataSetSvr>(pack, QStringLiteral("LIST"));
        // ID 2 is there twice on purpose: it shows whether an update touches the first record of
        // an ID or all of them.
        fill(*list->GetDataSet()->DS, {{"1", "一", 1}, {"2", "二", 1}, {"2", "二b", 1}, {"3", "三", 1}});
        // Set only after the rows are filled in. An update has to write to the rows in spite of it
        // and leave the service read-only again.
        list->SetReadOnly(true);
    }
    // The rows of the service as "id:name:estatus", in order.
    QStringList rows() {
        QStringList out;
        QVTable& t = *list->GetDataSet()->DS;
        for (t.first(); !t.eof(); t.next())
            out << t.fieldByName(u"id").asString() + QLatin1Char(':') + t.fieldByName(u"name").asString() +
                       QLatin1Char(':') + t.fieldByName(u"estatus").asString();
        return out;
    }
    PPEntity* pack = nullptr;
    std::unique_ptr<StandInDataSetSvr> list;
};

} // namespace

TEST_F(PPDataPackTest, TheDocumentKeepsIDsAndPropertiesPerEntity) {
    PPDataPack packet(dptStatus);
    EXPECT_EQ(packet.Doc->documentText(), QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<RECS/>\r\n"));
    EXPECT_EQ(packet.GetCount(), 0);
    EXPECT_EQ(packet.GetERIByIndex(0), QString());
    // The packet files everything under the entity: DEMO.ORDER.EDIT is stored as DEMO.ORDER, and a
    // lookup drops the attribute part, the outer blanks and the case in the same way.
    packet.SetIDsOfERI(QStringLiteral("DEMO.ORDER.EDIT"), QStringLiteral("1001~1002"));
    for (const char* eri : {"demo.order", " Demo.Order.List "})
        EXPECT_EQ(packet.GetIDsOfERI(QString::fromLatin1(eri)), QStringLiteral("1001~1002")) << eri;
    EXPECT_EQ(packet.GetCount(), 1);
    // The ID is trimmed, so the next call meets the same record and replaces 2 with 3 instead of
    // adding a second element.
    packet.SetPropOfID(QStringLiteral("DEMO.ORDER"), QStringLiteral(" 1001 "), QStringLiteral("estatus"),
                       QStringLiteral("2"));
    packet.SetPropOfID(QStringLiteral("DEMO.ORDER"), QStringLiteral("1001"), QStringLiteral("estatus"),
                       QStringLiteral("3"));
    // Unlike ERIs, record IDs keep their case: a1 and A1 are two records with values of their own.
    packet.SetPropOfID(QStringLiteral("DEMO.ORDER"), QStringLiteral("a1"), QStringLiteral("x"), QStringLiteral("a"));
    packet.SetPropOfID(QStringLiteral("DEMO.ORDER"), QStringLiteral("A1"), QStringLiteral("x"), QStringLiteral("A"));
    EXPECT_EQ(packet.GetPropOfID(QStringLiteral("DEMO.ORDER"), QStringLiteral("1001"), QStringLiteral("estatus")),
              QStringLiteral("3"));
    EXPECT_EQ(packet.GetPropOfID(QStringLiteral("DEMO.ORDER"), QStringLiteral("9"), QStringLiteral("estatus")),
              QString());
    // Reading an entity the packet does not hold adds its element.
    EXPECT_EQ(packet.GetIDsOfERI(QStringLiteral("DEMO.CUSTOMER")), QString());
    // The count went from 1 to 2 through the read alone, so code that walks the packet by index
    // must expect a lookup to lengthen it.
    EXPECT_EQ(packet.GetCount(), 2);
    EXPECT_EQ(packet.GetERIByIndex(1), QStringLiteral("DEMO.CUSTOMER"));

    // The text round-trips.
    const QString text = packet.Doc->documentText();
    // Each record is an element named ID_ plus its ID. The prefix is needed because an XML name
    // cannot begin with a digit.
    EXPECT_TRUE(text.contains(QStringLiteral("<DEMO.ORDER IDS=\"1001~1002\"><ID_1001 estatus=\"3\"/>"
                                             "<ID_a1 x=\"a\"/><ID_A1 x=\"A\"/></DEMO.ORDER>")))
        << s(text);
    PPDataPack copy(dptStatus);
    copy.Doc->LoadFromXML(text);
    EXPECT_EQ(copy.Doc->documentText(), text);
    EXPECT_EQ(copy.GetPropOfID(QStringLiteral("demo.order.edit"), QStringLiteral("A1"), QStringLiteral("x")),
              QStringLiteral("A"));

    packet.SetSource(list.get(), QStringLiteral("DEMO.PACK.LIST"), QStringLiteral("EDIT"));
    packet.Content = QStringLiteral("<R/>");
    // Clearing empties the document only; the kind, the source service and the content stay for
    // the next use of the packet.
    packet.Clear();
    EXPECT_EQ(packet.GetCount(), 0);
    EXPECT_EQ(packet.Type, dptStatus);
    EXPECT_EQ(packet.SourceService, list.get());
    EXPECT_EQ(packet.Content, QStringLiteral("<R/>"));
}

TEST_F(PPDataPackTest, OnePropertyOfManyIDsIsWhatSettingEachInTurnGives) {
    // The list holds 2 twice, once with blanks, and 1001, which both packets already have. Setting
    // many at once must therefore merge duplicates and reuse existing records.
    const QStringList ids{QStringLiteral(" 2 "), QStringLiteral("1001"), QStringLiteral("a1"), QStringLiteral("2"),
                          QStringLiteral("A1")};
    PPDataPack each(dptStatus);
    PPDataPack many(dptStatus);
    for (PPDataPack* p : {&each, &many}) {
        p->SetIDsOfERI(QStringLiteral("DEMO.ORDER"), QStringLiteral("1001~2"));
        p->SetPropOfID(QStringLiteral("DEMO.ORDER"), QStringLiteral("1001"), QStringLiteral("x"), QStringLiteral("y"));
    }
    for (const QString& id : ids)
        each.SetPropOfID(QStringLiteral("demo.order.list"), id, QStringLiteral("estatus"), QStringLiteral("7"));
    many.SetPropOfIDs(QStringLiteral("demo.order.list"), ids, QStringLiteral("estatus"), QStringLiteral("7"));
    EXPECT_EQ(many.Doc->documentText(), each.Doc->documentText());
    // 1001 keeps its x and its place and gains the status; the new records follow in the order in
    // which they are first named, with 2 only once.
    EXPECT_TRUE(many.Doc->documentText().contains(
        QStringLiteral("<ID_1001 x=\"y\" estatus=\"7\"/><ID_2 estatus=\"7\"/><ID_a1 estatus=\"7\"/>")))
        << s(many.Doc->documentText());
}

TEST_F(PPDataPackTest, UpdateDSFollowsThePacketsKind) {
    // ID 2 has a match in the list and 9 has none, so the cases can tell replacing a record from
    // adding one.
    StandInDataSetSvr source(pack, QStringLiteral("SRC"));
    fill(*source.GetDataSet()->DS, {{"2", "新二", 3}, {"9", "九", 1}});
    // What the server will answer on a re-read: it no longer has ID 2, which must therefore vanish
    // from the list.
    PCDataSet server(globleVariableGetAttDef(QStringLiteral("DEMO.PACK.LIST")));
    fill(*server.DS, {{"1", "一新", 5}, {"3", "三新", 5}});
    const struct {
        PPDataPackType type;
        bool withSource;
        bool addMissing;
        const char* ids; // IDs of the service's entity in the packet
        // Counts the records copied in or deleted. In the second case 2 goes on top first and 9
        // then goes above it, which gives 2. Deleting ' 2 ~3' removes both rows of 2 and the one
        // of 3, which gives 3. A re-read returns 0 although it replaces the rows.
        int result;
        const char* rows;
    } cases[] = {
        // Changed: the first record of each source ID goes, the copy goes on top; unmatched only when asked.
        {dptChanged, true, false, "", 1, "2:新二:3|1:一:1|2:二b:1|3:三:1"},
        {dptChanged, true, true, "", 2, "9:九:1|2:新二:3|1:一:1|2:二b:1|3:三:1"},
        {dptAdded, true, true, "", 2, "9:九:1|2:新二:3|1:一:1|2:二b:1|3:三:1"},
        // Deleted: every record of a listed ID, duplicates too.
        {dptDeleted, false, false, " 2 ~3", 3, "1:一:1"},
        {dptDeleted, false, false, "", 0, "1:一:1|2:二:1|2:二b:1|3:三:1"},
        // Re-read: the rows the server gives for the IDs now held.
        {dptReread, false, false, "", 0, "1:一新:5|3:三新:5"},
        // Selection, environment and process packets change nothing.
        {dptCommand, true, true, "1", 0, "1:一:1|2:二:1|2:二b:1|3:三:1"},
        {dptEnvironment, true, true, "1", 0, "1:一:1|2:二:1|2:二b:1|3:三:1"},
        {dptProcess, true, true, "1", 0, "1:一:1|2:二:1|2:二b:1|3:三:1"},
    };
    for (const auto& c : cases) {
        freshList();
        // Has to follow freshList, which makes a new service with an empty answer.
        list->answer = server.GetXMLData();
        PPDataPack packet(c.type);
        if (c.withSource)
            packet.DataSetSvr = &source;
        packet.SetIDsOfERI(list->GetERI(), QString::fromUtf8(c.ids));
        EXPECT_EQ(packet.UpdateDS(list.get(), c.addMissing), c.result) << int(c.type) << c.ids;
        EXPECT_EQ(rows().join(QLatin1Char('|')), QString::fromUtf8(c.rows)) << int(c.type) << c.ids;
        EXPECT_TRUE(list->GetReadOnly()) << int(c.type);
        if (c.type == dptReread) {
            // The IDs come from the rows held, not from the packet, and the duplicate 2 is asked
            // for once.
            EXPECT_EQ(list->askedIDs, QStringList{QStringLiteral("1~2~3")});
        }
    }
}

TEST_F(PPDataPackTest, StatusPacketsWriteTheStatusOfListedRecords) {
    // In the first case 2 changes two rows, 3 none and 1 one: 3. In the second, 2 is named twice
    // and counts its two rows each time, although they already hold 7 at the second naming: 4. In
    // the third, 9 is not in the list and adds nothing.
    const struct {
        const char* ids;
        const char* states; // id=state of the packet's records
        int result;         // every naming of an ID counts the rows it changed
        const char* rows;
    } cases[] = {
        // an ID without a state (3) changes nothing
        {"2~3~1", "2= 7 ~1=2", 3, "1:一:2|2:二:7|2:二b:7|3:三:1"},
        {" 2 ~3~2", "2=7~3=", 4, "1:一:1|2:二:7|2:二b:7|3:三:1"},
        {"9~1", "9=2~1=7", 1, "1:一:7|2:二:1|2:二b:1|3:三:1"},
    };
    for (const auto& c : cases) {
        freshList();
        PPDataPack packet(dptStatus);
        packet.SetIDsOfERI(list->GetERI(), QString::fromUtf8(c.ids));
        // A pair without a value, such as '3=', sets no property, so that ID is listed in the
        // packet without a state.
        for (const QString& pair : QString::fromUtf8(c.states).split(QLatin1Char('~')))
            if (!pair.section(QLatin1Char('='), 1).isEmpty())
                packet.SetPropOfID(list->GetERI(), pair.section(QLatin1Char('='), 0, 0), QStringLiteral("estatus"),
                                   pair.section(QLatin1Char('='), 1));
        EXPECT_EQ(packet.UpdateDS(list.get(), false), c.result) << c.ids;
        EXPECT_EQ(rows().join(QLatin1Char('|')), QString::fromUtf8(c.rows)) << c.ids;
        EXPECT_TRUE(list->GetReadOnly());
    }
}

TEST_F(PPDataPackTest, AChangePacketWithoutRecordsReadsAServiceWithDataAgain) {
    PCDataSet server(globleVariableGetAttDef(QStringLiteral("DEMO.PACK.LIST")));
    fill(*server.DS, {{"5", "五", 1}});
    list->answer = server.GetXMLData();
    PPDataPack packet(dptChanged);
    // The packet has neither a source nor IDs, so the service reads its whole data set again. The
    // result is 0 because no single record was applied.
    EXPECT_EQ(packet.UpdateDS(list.get(), true), 0);
    EXPECT_EQ(list->retrieves, 1);
    EXPECT_EQ(rows(), QStringList{QStringLiteral("5:五:1")});
    // An empty service is left alone.
    list->GetDataSet()->Close();
    EXPECT_EQ(packet.UpdateDS(list.get(), true), 0);
    // Still the one read from the first update: the closed data set did not cause another.
    EXPECT_EQ(list->retrieves, 1);
}
