// The lookup columns of the sample's order form, in process on SQLite: the selection window
// writing what was chosen (one row, joined, several rows with their mapped columns), the first
// record of a typed code filling an auto field, the keys and the popup menu of a lookup column,
// the column states and defaults of the definition and the filling of new rows.
#include "EditTestWorld.h"

#include "client/base/formats/PPDataSetCFormat.h"
#include "client/base/formats/PPDataSetColumn.h"
#include "client/base/lookup/PPAttendeeRecord.h"
#include "client/base/lookup/PPDomainAttendeeSvr.h"
#include "client/edit/form/PPDomainEditIReq.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "client/edit/form/PPEditAttendee.h"
#include "client/edit/form/PPEditAttendeeDropDown.h"
#include "client/edit/form/PPEditDSEditable.h"
#include "core/base/PCValueList.h"
#include "core/data/PCDataSet.h"

#include <QAction>
#include <QLineEdit>

namespace {

// The lookup without its window: answers the codes the test chose, and for each chosen row the
// mapped values the test gives (name as the form asks for it, e.g. "PRICE002").
class ChoosingLookups : public PPDomainAttendeeSvr {
public:
    using PPDomainAttendeeSvr::PPDomainAttendeeSvr;
    void prompt(const QString& eri, const QString&, PCValueList* params, const QString& valueColumn, bool,
                QString& answer, bool multiple, QString& mapping, const QString& filter, bool, const QString&,
                PCSet<PPAttendeeRecord>* records, QWidget* anchor, bool) override {
        asked << eri + QLatin1Char('|') + valueColumn + QLatin1Char('=') + params->GetPropValue(valueColumn) +
                     (multiple ? QStringLiteral("|multi") : QString()) +
                     (anchor ? QStringLiteral("|editor") : QString());
        askedMapping = mapping;
        askedFilter = filter;
        answer = chosen.join(QLatin1Char('~'));
        const PCValueList requested(mapping);
        for (int r = 0; records && !mapping.isEmpty() && r < chosen.size(); ++r) {
            auto* record = new PPAttendeeRecord;
            records->Add(QString::number(r), record);
            for (int m = 0; m < requested.GetCount(); ++m) {
                const QString name = requested.GetValueNameByIndex(m);
                record->Values->Add(name, new PPAttendeeValue(name, mapped.value(r).value(name)));
            }
        }
    }
    QStringList chosen;
    QList<QMap<QString, QString>> mapped;
    QStringList asked;
    QString askedMapping;
    QString askedFilter;
};

class LookupColumnWorld : public EditWorld {
protected:
    void SetUp() override {
        start(TestEngine::SQLite);
        if (IsSkipped())
            return;
        for (const QString& sql : changes)
            exec(sql);
        enter();
        previous = pp->AttendeeSvr;
        lookups = std::make_unique<ChoosingLookups>(market.GetEntityByERI(QStringLiteral("_PP.ATD.SVRATD")),
                                                    QStringLiteral("SVRATD"));
    }
    void TearDown() override {
        svr.reset();
        if (pp)
            pp->AttendeeSvr = previous;
        lookups.reset();
        EditWorld::TearDown();
    }
    void change(const QString& from, const QString& to) {
        changes << QStringLiteral("update s_attribute set attributedef = replace(attributedef, '%1', '%2') "
                                  "where attributeid = 7")
                       .arg(from, to);
    }
    // The lines' product looked up among the customers (any lookup will do), its price mapped.
    void productLookup(const QString& flags) {
        change(QStringLiteral("<ATTENDEES><ATTENDEE CODECOL=\"attachname\""),
               QStringLiteral("<ATTENDEES><ATTENDEE CODECOL=\"product\" ERI=\".CUSTOMER.ATTENDEE\" ACTION=\"DEFAULT\" "
                              "ATTCODE=\"ecode\" ") +
                   flags +
                   QStringLiteral(
                       "><DATACOL CODE=\"customerid\" COL=\"price\" DSINDEX=\"2\" ATTVALUE=\"customerid\" "
                       "FROMSELECTION=\"TRUE\"/><DATACOL CODE=\"ename\" COL=\"memo\" DSINDEX=\"1\" ATTVALUE=\"ename\"/>"
                       "</ATTENDEE><ATTENDEE CODECOL=\"attachname\""));
    }
    PPDomainEditSvr* open() {
        svr = std::make_unique<PPDomainEditSvr>(order, QStringLiteral("EDITSVR"), nullptr);
        svr->OpenReq(QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("DEFAULT"));
        return svr.get();
    }
    PPDomainEditSvr* newOrder() {
        PPDomainEditSvr* s = open();
        EXPECT_EQ(s->NewRec(true), 1);
        pp->AttendeeSvr = lookups.get();
        return s;
    }
    QVTable* rowsOf(int i) { return svr->getDSEditableByIndex(i)->GetDataSet(); }
    QStringList columnOf(int i, const char* field) {
        return column(svr->getEditDataSetByIndex(i)->GetDataSet(), field);
    }
    QString prompt(int ds, const char* column) {
        QString result;
        svr->PromptFromSelection(ds, QString::fromLatin1(column), result, false, false);
        return result;
    }

    QStringList changes;
    PPService* previous = nullptr;
    std::unique_ptr<ChoosingLookups> lookups;
    std::unique_ptr<PPDomainEditSvr> svr;
};

class MultiSelectWorld : public LookupColumnWorld {
protected:
    void SetUp() override {
        productLookup(QStringLiteral("MULTISELECT=\"TRUE\" FILTER=\"orderdate\" FILTEREXPINDEX=\"1\""));
        LookupColumnWorld::SetUp();
    }
};

class OneRowWorld : public LookupColumnWorld {
protected:
    void SetUp() override {
        productLookup(QStringLiteral("ONEROW=\"TRUE\" MULTISELECT=\"TRUE\""));
        LookupColumnWorld::SetUp();
    }
};

} // namespace

TEST_F(MultiSelectWorld, ChosenProductsBecomeLinesAfterTheCurrentOneWithTheirMappedPrices) {
    PPDomainEditSvr* s = newOrder();
    PPDomainDataSetSvr* lines = s->getEditDataSetByIndex(1);
    ASSERT_EQ(rowsOf(1)->recordCount(), 1);
    // Each written code is checked as a typed one would be (its columns filled), then the chosen
    // record's mapped values are written over them.
    lookups->chosen = QStringList{QStringLiteral("C001"), QStringLiteral(" C002 "), QStringLiteral("C003")};
    lookups->mapped = {{{QStringLiteral("PRICE002"), QStringLiteral("1.5")}},
                       {{QStringLiteral("PRICE002"), QStringLiteral("2")}},
                       {{QStringLiteral("PRICE002"), QStringLiteral("3.25")}}};
    EXPECT_EQ(prompt(1, "product"), QStringLiteral("C001~ C002 ~C003"));
    EXPECT_EQ(columnOf(1, "product"), (QStringList{"C001", "C002", "C003"}));
    EXPECT_EQ(columnOf(1, "price"), (QStringList{"1.5", "2", "3.25"}));
    // Only the DATACOL marked FROMSELECTION is asked for; the filter is the head's date.
    EXPECT_TRUE(lookups->askedMapping.contains(QStringLiteral("<PRICE002>customerid</PRICE002>")))
        << lookups->askedMapping.toStdString();
    EXPECT_FALSE(lookups->askedMapping.contains(QStringLiteral("MEMO")));
    EXPECT_FALSE(lookups->askedFilter.isEmpty());
    EXPECT_EQ(lookups->asked, QStringList{"QVDEMO.CUSTOMER.ATTENDEE|ecode=|multi"});
    // Each added line is a new row: its own temporary ID, the quantity default.
    const QStringList ids = columnOf(1, "orderlineid");
    ASSERT_EQ(ids.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_LT(ids[i].toInt(), 0) << i;
    EXPECT_GT(ids[1].toInt(), ids[2].toInt());
    EXPECT_EQ(columnOf(1, "qty"), (QStringList{"1", "1", "1"}));
    // Busy marks and controls paired: the lines take rows again, nothing is left disabled.
    EXPECT_FALSE(lines->getIsBusy());
    EXPECT_FALSE(lines->GetControlsDisabled());
    EXPECT_FALSE(s->skipNextLookup);
    // The second choice goes in after the current line (the first), before the others.
    rowsOf(1)->setRecNo(1);
    lookups->chosen = QStringList{QStringLiteral("C003"), QStringLiteral("C001")};
    lookups->mapped = {{{QStringLiteral("PRICE002"), QStringLiteral("4")}},
                       {{QStringLiteral("PRICE002"), QStringLiteral("5")}}};
    prompt(1, "product");
    EXPECT_EQ(columnOf(1, "product"), (QStringList{"C003", "C001", "C002", "C003"}));
    EXPECT_EQ(columnOf(1, "price"), (QStringList{"4", "5", "2", "3.25"}));
}

TEST_F(MultiSelectWorld, NothingIsWrittenInViewOrWithoutAChoice) {
    PPDomainEditSvr* s = newOrder();
    const struct {
        const char* name;
        PPEditStatus status;
        QStringList chosen;
    } cases[] = {
        {"nothing chosen", psNew, {}},
        {"view", psView, {QStringLiteral("C001"), QStringLiteral("C002")}},
        {"none", psNone, {QStringLiteral("C001")}},
    };
    for (const auto& c : cases) {
        s->SetEditStatus(c.status);
        const QStringList before = columnOf(1, "product");
        lookups->chosen = c.chosen;
        lookups->asked.clear();
        prompt(1, "product");
        EXPECT_EQ(lookups->asked.size(), 1) << c.name; // the window opens all the same
        EXPECT_EQ(columnOf(1, "product"), before) << c.name;
    }
}

TEST_F(OneRowWorld, OneRowJoinsTheChoicesAndWithoutMultiSelectOnlyTheFirstIsWritten) {
    newOrder();
    lookups->chosen = QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    prompt(1, "product");
    EXPECT_EQ(columnOf(1, "product"), QStringList{"A,B,C"});
    // The separator of the definition, and one value when several may not be chosen.
    const struct {
        const char* name;
        const char* attribute;
        const char* value;
        QStringList products;
    } cases[] = {
        {"separator", "SEPARATOR", " / ", {"A / B / C"}},
        {"single", "ONEROW", "FALSE", {"C001"}},
    };
    for (const auto& c : cases) {
        XMLNode node = svr->GetRequirement()->GetAttendeeColsNode(1, QStringLiteral("product"));
        node.SetAttribute(QString::fromLatin1(c.attribute), QString::fromUtf8(c.value));
        if (QString::fromLatin1(c.name) == QLatin1String("single")) {
            node.SetAttribute(QStringLiteral("MULTISELECT"), QStringLiteral("FALSE"));
            lookups->chosen = QStringList{QStringLiteral("C001"), QStringLiteral("C002")};
        }
        prompt(1, "product");
        EXPECT_EQ(columnOf(1, "product"), c.products) << c.name;
        EXPECT_EQ(rowsOf(1)->recordCount(), 1) << c.name;
    }
}
