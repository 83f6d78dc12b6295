// The order form's smaller verbs, in process on SQLite: the commands bound to a field, the
// current ID while new, refreshing in each state, recomputing every row, pasting a copy many
// times with each copy saved, and bringing the lines up to date from another order's lines.
#include "EditTestWorld.h"

#include "appserver/db/ASDBConnection.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/edit/form/PPDomainEditIReq.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "client/edit/form/PPEditDSEditable.h"
#include "core/base/XMLNode.h"
#include "core/data/PCDataSet.h"
#include "core/meta/PCAttributeDef.h"
#include "platform/QVText.h"

#include <algorithm>

#include <optional>

namespace {

class VerbsWorld : public EditWorld {
protected:
    void TearDown() override {
        // The forms were made on the base world's order entity, so they go first. As plain members
        // they would otherwise live until after TearDown.
        forms.clear();
        EditWorld::TearDown();
    }
    // The form stays owned by the fixture. The pointer remains valid when later forms are added,
    // because only the unique_ptr moves when the vector grows.
    PPDomainEditSvr* open() {
        forms.push_back(std::make_unique<PPDomainEditSvr>(order, QStringLiteral("EDITSVR"), nullptr));
        forms.back()->OpenReq(QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("DEFAULT"));
        return forms.back().get();
    }
    static QVTable* rowsOf(PPDomainEditSvr* s, int i) { return s->getDSEditableByIndex(i)->GetDataSet(); }
    // Walks the form's own rows, saved or not, and leaves the cursor past the last one. A caller
    // that needs a certain row must move there again.
    static QStringList column(PPDomainEditSvr* s, int i, const char* field) {
        QStringList out;
        QVTable* rows = rowsOf(s, i);
        for (rows->first(); !rows->eof(); rows->next())
            out << rows->fieldByName(QString::fromLatin1(field)).asString();
        return out;
    }
    // Opens a connection of its own for each query, so it sees what is stored and not what a form
    // holds unsaved.
    QString value(const QString& sql) { return ASDBConnection(nullptr, constr_, 0, 0).GetValue(sql); }
    // The rows of a one-column query in their order.
    QStringList values(const QString& column, const QString& rest) {
        // The rows travel through one string, so this suits only columns without | in their
        // values. Nulls drop out, since group_concat skips them.
        const QString joined =
            value(QStringLiteral("select group_concat(v, '|') from (select %1 as v %2)").arg(column, rest));
        // Splitting an empty string would give a list with one empty entry, so no rows has to be
        // turned into an empty list here.
        return joined.isEmpty() ? QStringList() : joined.split(QLatin1Char('|'));
    }
    // The DATASETS element of the form's definition, which the verbs read.
    static XMLNode datasets(PPDomainEditSvr* s) {
        return s->GetRequirement()->GetAttDef()->getSubDefNode(QStringLiteral("DATASETS"));
    }
    // The node is a handle on the tree: adding to a const parent still changes the form's
    // definition, and the returned handle can be used as the parent of the next level.
    static XMLNode child(const XMLNode& parent, const char* name,
                         std::initializer_list<std::pair<const char*, const char*>> attributes) {
        XMLNode made = parent.AddChild(QString::fromLatin1(name));
        for (const auto& [key, text] : attributes)
            made.SetAttribute(QString::fromLatin1(key), QString::fromUtf8(text));
        return made;
    }

    std::vector<std::unique_ptr<PPDomainEditSvr>> forms;
};

} // namespace

// The blanks around memo and the mixed case of the verbs are deliberate: the field is still
// matched, the list is split at ~ and the verbs arrive in capitals. The custname entry must stay
// silent because only memo changes.
TEST_F(VerbsWorld, TheCommandsOfAChangedFieldRunInOrderWithOnePacketAndNoneRunForAnEmptyValue) {
    PPDomainEditSvr* s = open();
    const XMLNode commands = child(s->getDSEditableByIndex(0)->GetDefNode(), "FIELDCOMMANDS", {});
    child(commands, "FIELD", {{"CODE", " memo "}, {"COMMAND", "Edtfresh~EdtReComputer"}});
    child(commands, "FIELD", {{"CODE", "custname"}, {"COMMAND", "EdtSave"}});
    child(commands, "FIELD", {{"CODE", "memo"}, {"COMMAND", ""}});
    QStringList ran;
    QList<PPDataPack*> packets; // compared only: the packet lives while its commands run
    QList<int> types;
    s->onAfterCommand = [&](PPCommand* command, PPDataPack* packet) {
        ran << command->Verb;
        packets << packet;
        // A missing packet is noted as -1, so it fails the comparison of types instead of being
        // dereferenced.
        types << (packet ? int(packet->Type) : -1);
    };
    ASSERT_EQ(s->NewRec(true), 1);
    QVTable* head = rowsOf(s, 0);
    const struct {
        const char* memo;
        QStringList verbs;
    } cases[] = {{"加急", {"EDTFRESH", "EDTRECOMPUTER"}}, {"", {}}};
    for (const auto& c : cases) {
        // Drops what NewRec or the case before may have run, so each case sees only the commands
        // of its own change.
        ran.clear();
        packets.clear();
        types.clear();
        head->edit();
        head->fieldByName(u"memo").setValue(PCVariant(QString::fromUtf8(c.memo)));
        head->post();
        EXPECT_EQ(ran, c.verbs) << c.memo;
        // Guards the indexing below: the empty value runs nothing, and a wrong count was already
        // reported by the comparison of verbs.
        if (packets.size() == 2) {
            EXPECT_EQ(packets[0], packets[1]);
            EXPECT_EQ(types, (QList<int>{dptCommand, dptCommand}));
        }
    }
    // A new record has no ID yet, and refreshing it changes nothing.
    EXPECT_EQ(s->GetCurID(), QString());
    s->Fresh();
    EXPECT_EQ(s->GetEditStatus(), psNew);
    EXPECT_EQ(column(s, 0, "memo"), QStringList{QString()});
}

// With the whole-run formula a line of quantity 2 and price 5 must end at an amount of 100, so a
// walk that used another formula gives different amounts.
TEST_F(VerbsWorld, RecomputingWalksEveryRowOfTheSourceWithTheWholeRunFormulasAndKeepsTheRow) {
    PPDomainEditSvr* s = open();
    ASSERT_TRUE(s->OpenRec(QStringLiteral("1"), true));
    ASSERT_EQ(s->GetEditStatus(), psModify);
    QVTable* lines = rowsOf(s, 1);
    // The test puts the cursor on row 2 later, so the sample order must have exactly the two lines
    // it counts on.
    ASSERT_EQ(lines->recordCount(), 2);
    // The whole-run formula differs from the one a typed quantity runs, so the walk shows which.
    const XMLNode computers = s->getDSEditableByIndex(1)->GetDefNode().FindNode(QStringLiteral("COMPUTERS"));
    ASSERT_TRUE(computers);
    // The source columns feed the names used in the expression: qty and price are read from data
    // set 2, the lines, and the result goes to amount in the same row.
    const XMLNode whole = child(computers, "COMPUTERALL", {{"DESTCOL", "amount"}});
    child(whole, "SOURCECOL", {{"COLCODE", "qty"}, {"DSINDEX", "2"}, {"CODE", "qty"}, {"VALUE", "qty"}});
    child(whole, "SOURCECOL", {{"COLCODE", "price"}, {"DSINDEX", "2"}, {"CODE", "price"}, {"VALUE", "price"}});
    child(whole, "EXPRESSION", {}).SetText(QStringLiteral(":qty * :price * 10"));
    const XMLNode all = child(datasets(s).FindNode(QStringLiteral("EDITDS")), "COMPUTERALLS", {});
    // An entry without fields still moves the target and walks nothing.
    child(all, "COMPUTERALL", {{"FIELDS", " qty "}, {"SOURCEDS", "2"}, {"DESTDS", "2"}});
    child(all, "COMPUTERALL", {{"FIELDS", ""}, {"SOURCEDS", "2"}, {"DESTDS", "1"}});
    // Starting on the second row shows whether the cursor is put back; a walk that simply ended on
    // the first row would be noticed.
    lines->setRecNo(2);
    s->ReComputer();
    EXPECT_EQ(lines->recNo(), 2);
    // The entries moved the target to 2 and then to 1, so 0 proves it was reset after the run and
    // not merely left alone.
    EXPECT_EQ(s->recomputeTarget, 0);
    EXPECT_FALSE(s->recomputeAll);
    QStringList amounts, want;
    // This loop moves the cursor, so the check of the row number has to come before it.
    for (lines->first(); !lines->eof(); lines->next())
        amounts << QString::number(lines->fieldByName(u"amount").asFloat());
    // The expected amounts come from the stored quantity and price, which the form has not
    // changed. Both sides pass through QString::number, so 20 and 20.0 compare as equal.
    for (const QString& e : values(QStringLiteral("qty * price * 10"),
                                   QStringLiteral("from t_orderline where orderid = 1 order by lineno")))
        want << QString::number(e.toDouble());
    EXPECT_EQ(amounts, want);

    // A source that is no data set number ends the run with its error; the row is put back.
    child(all, "COMPUTERALL", {{"FIELDS", "qty"}, {"SOURCEDS", "x"}, {"DESTDS", "2"}});
    // The loop above left the cursor past the end. Row 1 is a position different from the earlier
    // run, so the check cannot pass on a remembered 2.
    lines->setRecNo(1);
    EXPECT_EQ(failure([&] { s->ReComputer(); }), QStringLiteral("数据集序号错误:x"));
    EXPECT_FALSE(s->recomputeAll);
    EXPECT_EQ(lines->recNo(), 1);
}

// One form copies order 2 and a new form pastes it in each case, so the copy has to outlive both
// the form that receives it and the pastes before.
TEST_F(VerbsWorld, PastingManyCopiesSavesEachAsANewOrderAndOddAnswersPasteNothing) {
    PPDomainEditSvr* from = open();
    from->OpenRec(QStringLiteral("2"), false);
    from->CopyRecord();
    const int lines = value(QStringLiteral("select count(*) from t_orderline where orderid = 2")).toInt();
    const struct {
        const char* name;
        // No value stands for a cancelled prompt and an empty string for a confirmed but blank
        // one; both must add nothing and raise nothing.
        std::optional<QString> answer;
        int added;
        QString error;
    } cases[] = {
        {"two", QStringLiteral(" 2 "), 2, QStringLiteral("<no error>")},
        {"zero", QStringLiteral("0"), 0, QStringLiteral("<no error>")},
        {"negative", QStringLiteral("-2"), 0, QStringLiteral("<no error>")},
        {"empty", QString(), 0, QStringLiteral("<no error>")},
        {"cancelled", std::nullopt, 0, QStringLiteral("<no error>")},
        {"no number", QStringLiteral("x"), 0, QStringLiteral("'x' is not a valid integer value")},
    };
    for (const auto& c : cases) {
        PPDomainEditSvr* to = open();
        // The highest ID before the paste is the mark for counting: orders above it belong to this
        // case, whatever earlier cases saved.
        const int before = value(QStringLiteral("select max(orderid) from t_order")).toInt();
        user.asked.clear();
        user.promptAnswer = c.answer;
        // The text <no error> is what failure gives when nothing was thrown. The x case fails only
        // after the prompt, so the question is checked for it as well.
        EXPECT_EQ(failure([&] { to->PromptForCopy(); }), c.error) << c.name;
        ASSERT_FALSE(user.asked.isEmpty()) << c.name;
        EXPECT_EQ(user.asked.first(),
                  QStringLiteral("prompt:多纪录拷贝:请输入要拷贝的纪录数,纪录将直接被编号保存,必须输入整数"))
            << c.name;
        const QString newer = QStringLiteral(" from t_order where orderid > ") + QString::number(before);
        EXPECT_EQ(value(QStringLiteral("select count(*)") + newer).toInt(), c.added) << c.name;
        // Each copy has its lines and a bill number of its own.
        EXPECT_EQ(value(QStringLiteral("select count(distinct ecode)") + newer).toInt(), c.added) << c.name;
        // Every copy brings all lines of order 2: if that order had 3 lines, pasting 2 copies
        // would add 6.
        EXPECT_EQ(value(QStringLiteral("select count(*) from t_orderline where orderid > ") + QString::number(before))
                      .toInt(),
                  c.added * lines)
            << c.name;
    }
}

TEST_F(VerbsWorld, TheLinesAreBroughtUpToDateFromAnotherOrdersLinesByKey) {
    const QString product = QStringLiteral("product");
    const QStringList second = values(product, QStringLiteral("from t_orderline where orderid = 2 order by lineno"));
    // Without source lines the adding cases would expect no new rows and prove nothing.
    ASSERT_FALSE(second.isEmpty());
    const QStringList first = values(product, QStringLiteral("from t_orderline where orderid = 1 order by lineno"));
    // The kept rows, then one row for each source key they do not have yet.
    const auto merged = [&second](QStringList rows) {
        for (const QString& p : second)
            if (std::none_of(rows.begin(), rows.end(),
                             [&p](const QString& r) { return qv::upTrim(r) == qv::upTrim(p); }))
                rows << p;
        return rows;
    };
    // An empty CLEAR or ADDNEW counts as false, and " true " with blanks and in small letters
    // counts as true.
    const struct {
        const char* name;
        const char* clear;
        const char* addNew;
        QStringList products;
    } cases[] = {
        {"cleared and added", "TRUE", " true ", merged({})},
        {"matched only", "", "", first},
        {"added to the kept rows", "FALSE", "TRUE", merged(first)},
    };
    for (const auto& c : cases) {
        // Nothing is saved in any case, so a newly opened form starts again from the stored lines
        // of order 1.
        PPDomainEditSvr* s = open();
        ASSERT_TRUE(s->OpenRec(QStringLiteral("1"), true)) << c.name;
        // The forms may share the definition: the entry of the case before goes.
        if (const XMLNode earlier = datasets(s).FindNode(QStringLiteral("DATASOURCE")))
            datasets(s).RemoveChild(earlier);
        const XMLNode source =
            child(datasets(s), "DATASOURCE", {{"ERI", ".ORDER.EDITLINES"}, {"ALIAS", "DEFAULT"}, {"FORMAT", "LINES"}});
        // Asks the source for the lines of order 2 while the form itself holds order 1.
        child(child(source, "PARAMS", {}), "PARAM", {{"DSINDEX", "1"}, {"VALUE", "2"}, {"CODE", "orderid"}});
        const XMLNode target = child(child(source, "UPDATE", {}), "DATASET",
                                     {{"INDEX", "2"},
                                      {"SOURCEKEY", "product"},
                                      {"DESTKEY", "product"},
                                      {"CLEAR", c.clear},
                                      {"ADDNEW", c.addNew}});
        child(target, "FIELD", {{"VALUE", "product"}, {"CODE", "product"}});
        rowsOf(s, 1)->first();
        s->UpdateFromSource();
        EXPECT_EQ(column(s, 1, "product"), c.products) << c.name;
    }
}

// Both attributes are needed: an empty alias fails, and so does a format made of a blank only. The
// first call runs before any DATASOURCE is added, which must leave the lines as they are.
TEST_F(VerbsWorld, ASourceWithoutAliasOrFormatIsRefusedAndNoSourceChangesNothing) {
    PPDomainEditSvr* s = open();
    ASSERT_TRUE(s->OpenRec(QStringLiteral("1"), true));
    const QStringList before = column(s, 1, "product");
    s->UpdateFromSource();
    EXPECT_EQ(column(s, 1, "product"), before);
    // One node serves both cases, its attributes rewritten each time. It has no PARAMS or UPDATE,
    // as the refusal comes without them.
    const XMLNode source = child(datasets(s), "DATASOURCE", {{"ERI", ".ORDER.EDITLINES"}});
    const struct {
        const char* alias;
        const char* format;
    } cases[] = {{"", "LINES"}, {"DEFAULT", " "}};
    for (const auto& c : cases) {
        source.SetAttribute(QStringLiteral("ALIAS"), QString::fromLatin1(c.alias));
        source.SetAttribute(QStringLiteral("FORMAT"), QString::fromLatin1(c.format));
        EXPECT_EQ(failure([&] { s->UpdateFromSource(); }), QStringLiteral("错误属性定义")) << c.alias;
    }
    EXPECT_EQ(column(s, 1, "product"), before);
}
