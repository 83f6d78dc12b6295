// The lookup columns of the sample's order form, in process on SQLite: the selection window
// writing what was chosen (one row, joined, several rows with their mapped columns), the first
// record of a typed code filling an auto field, the keys and the popup menu of a lookup column,
// the column states and defaults of the definition and the filling of new rows.
#include "EditTestWorld.h"

#include "client/base/formats/PPDataSetCFormat.h"
#include "client/base/formats/PPDataSetColumn.h"
#include "client/base/formats/PPDataSetColumnDBEditNative.h"
#include "client/base/formats/TPPBarcodeWin.h"
#include "client/base/lookup/PPAttendeeRecord.h"
#include "client/base/lookup/PPDomainAttendeeIReq.h"
#include "client/base/lookup/PPDomainAttendeeSvr.h"
#include "client/base/lookup/TPPAttendeePrompt.h"
#include "client/edit/form/PPDomainEditIReq.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "client/edit/form/PPEditAttendee.h"
#include "client/edit/form/PPEditAttendeeDropDown.h"
#include "client/edit/form/PPEditDSEditable.h"
#include "client/edit/form/TPPDomaineEditSvr_ColDefaultValue.h"
#include "core/base/PCValueList.h"
#include "core/data/PCDataSet.h"

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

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
        change(QStringLiteral("<ATTENDEE CODECOL=\"attachname\""),
               QStringLiteral("<ATTENDEE CODECOL=\"product\" ERI=\".CUSTOMER.ATTENDEE\" ACTION=\"DEFAULT\" "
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

namespace {

// The lines' product looked up in the sample's lookup of the products ordered before, several at
// once, each with its price.
class SampleProductLookupWorld : public LookupColumnWorld {
protected:
    void SetUp() override {
        change(QStringLiteral("<ATTENDEE CODECOL=\"attachname\""),
               QStringLiteral("<ATTENDEE CODECOL=\"product\" ERI=\".ORDER.PRODUCTATTENDEE\" ACTION=\"DEFAULT\" "
                              "ATTCODE=\"product\" MULTISELECT=\"TRUE\"><DATACOL CODE=\"price\" COL=\"price\" "
                              "DSINDEX=\"2\" ATTVALUE=\"price\" FROMSELECTION=\"TRUE\"/></ATTENDEE>"
                              "<ATTENDEE CODECOL=\"attachname\""));
        LookupColumnWorld::SetUp();
    }
};

} // namespace

// Three products chosen in the lookup window itself become three lines, each with the price the
// product was first ordered at.
TEST_F(SampleProductLookupWorld, ThreeProductsChosenInTheLookupWindowBecomeThreeLinesWithTheirPrices) {
    PPDomainEditSvr* s = open();
    ASSERT_EQ(s->NewRec(true), 1);
    auto* service = qobject_cast<PPDomainAttendeeSvr*>(pp->AttendeeSvr);
    ASSERT_NE(service, nullptr);
    // The list's own selection is the answer, without the chosen rows' pane.
    pp->GetMarketplace()->SetLocalParam(QStringLiteral("ATTENDEE"), QStringLiteral("MUTISELECTWINDOW"),
                                        QStringLiteral("FALSE"));
    QStringList listed;
    QTimer::singleShot(0, [&] {
        TPPAttendeePrompt* window = service->GetPromptWindow();
        PPDomainAttendeeIReq* lookup =
            service->GetAttendeeReq(QStringLiteral("QVDEMO.ORDER.PRODUCTATTENDEE"), QStringLiteral("DEFAULT"));
        if (!window || !lookup || !lookup->DS) {
            if (window)
                window->reject();
            return;
        }
        listed = column(lookup->DS->GetDataSet(), "product");
        lookup->DS->SetSelectedRecNo(QStringLiteral("1~2~3"));
        window->bt_OK->click();
        if (window->isVisible())
            window->reject();
    });
    EXPECT_EQ(prompt(1, "product"), QStringLiteral("螺丝 M6~螺母 M6~电源模块"));
    EXPECT_EQ(listed, (QStringList{"螺丝 M6", "螺母 M6", "电源模块", "Cable 2m", "Adapter", "Box"}));
    EXPECT_EQ(columnOf(1, "product"), (QStringList{"螺丝 M6", "螺母 M6", "电源模块"}));
    EXPECT_EQ(columnOf(1, "price"), (QStringList{"0.5", "0.3", "85"}));
    EXPECT_EQ(columnOf(1, "qty"), (QStringList{"1", "1", "1"}));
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

namespace {

// The editors the service made for a data set's lookup columns, by column.
PPEditAttendee* editorOf(PPDomainEditSvr* s, int ds, const char* column) {
    PPDomainDataSetSvr* svr = s->getEditDataSetByIndex(ds);
    for (int i = 0; i < svr->GetListenerCount(); ++i)
        if (auto* e = dynamic_cast<PPEditAttendee*>(svr->GetListener(i)))
            if (e->GetColCode() == QLatin1String(column))
                return e;
    return nullptr;
}

PPDataSetCFormat* formatOf(PPDomainEditSvr* s, int ds) {
    return dynamic_cast<PPDataSetCFormat*>(s->getEditDataSetByIndex(ds)->GetFormat());
}

} // namespace

TEST_F(LookupColumnWorld, TheCustomerCodeGetsALinkToTheCustomersFormWithTheDefaultCommands) {
    PPDomainEditSvr* s = newOrder();
    PPEditAttendee* code = editorOf(s, 0, "custcode");
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->GetLinkERI(), QStringLiteral("QVDEMO.CUSTOMER.EDIT"));
    EXPECT_TRUE(code->GetLinkMenuOn());
    const struct {
        const char* code;
        bool runs;
    } commands[] = {{"OPEN", true}, {" new ", true}, {"CHANGETO", true}, {"DELETE", false}};
    for (const auto& c : commands)
        EXPECT_EQ(code->CanExecuteLinkCommand(QString::fromLatin1(c.code)), c.runs) << c.code;
    // The attachment column of the lines has an editor of another kind.
    EXPECT_EQ(editorOf(s, 1, "attachname"), nullptr);
}

TEST_F(LookupColumnWorld, F2AndTheShortcutOpenTheSelectionWindowTheShortcutOnlyOnAWritableColumn) {
    PPDomainEditSvr* s = newOrder();
    PPEditAttendee* code = editorOf(s, 0, "custcode");
    ASSERT_NE(code, nullptr);
    QLineEdit typedInto;
    formatOf(s, 0)->KeyEditor = &typedInto;
    PPDomainDataSetSvr* head = s->getEditDataSetByIndex(0);
    const auto press = [code](const char* column, std::initializer_list<unsigned short> downs, unsigned short up,
                              Qt::KeyboardModifiers shift) {
        bool handled = true;
        for (unsigned short d : downs) {
            unsigned short key = d;
            code->keyDown(QString::fromLatin1(column), key, shift, handled);
        }
        unsigned short key = up;
        code->keyUp(QString::fromLatin1(column), key, shift, handled);
    };
    const struct {
        const char* name;
        const char* column;
        std::initializer_list<unsigned short> downs;
        unsigned short up;
        Qt::KeyboardModifiers shift;
        bool readOnly;
        const char* asked; // "" none; "prompt" without the editor, "quick" with it
    } cases[] = {
        {"F2", "custcode", {113}, 113, Qt::NoModifier, false, "prompt"},
        {"F2 on the code in another case", " CUSTCODE", {113}, 113, Qt::NoModifier, false, "prompt"},
        {"Shift alone", "custcode", {16}, 16, Qt::NoModifier, false, "quick"},
        {"Shift released while Ctrl is held", "custcode", {17, 16}, 16, Qt::ControlModifier, false, "quick"},
        {"Shift with a letter", "custcode", {16, 65}, 16, Qt::NoModifier, false, ""},
        {"Shift still held", "custcode", {16}, 16, Qt::ShiftModifier, false, ""},
        {"Shift on the code in another case", "CUSTCODE", {16}, 16, Qt::NoModifier, false, ""},
        {"Shift on another column", "memo", {16}, 16, Qt::NoModifier, false, ""},
        {"Shift on a read-only data set", "custcode", {16}, 16, Qt::NoModifier, true, ""},
        {"F2 on a read-only data set", "custcode", {113}, 113, Qt::NoModifier, true, "prompt"},
    };
    for (const auto& c : cases) {
        head->SetReadOnly(c.readOnly);
        lookups->asked.clear();
        press(c.column, c.downs, c.up, c.shift);
        const QString asked = lookups->asked.join(QLatin1Char(';'));
        const QString want = QString::fromLatin1(c.asked);
        EXPECT_EQ(asked.isEmpty(), want.isEmpty()) << c.name << ": " << asked.toStdString();
        if (!want.isEmpty()) {
            EXPECT_EQ(asked.endsWith(QLatin1String("|editor")), want == QLatin1String("quick")) << c.name;
        }
        if (!asked.isEmpty()) {
            EXPECT_TRUE(asked.startsWith(QLatin1String("QVDEMO.CUSTOMER.ATTENDEE|ecode="))) << asked.toStdString();
        }
    }
    head->SetReadOnly(false);
    formatOf(s, 0)->KeyEditor = nullptr;
    // The code chosen is written and looked up as a typed one: the customer follows.
    lookups->chosen = QStringList{QStringLiteral("C002")};
    press("custcode", {113}, 113, Qt::NoModifier);
    EXPECT_EQ(rowsOf(0)->fieldByName(u"custcode").asString(), QStringLiteral("C002"));
    EXPECT_EQ(rowsOf(0)->fieldByName(u"custname").asString(), QStringLiteral("江南电子厂"));
}

// The order form shown, the barcode window open over the head's 客户编号 as entering the box opens
// it: C002 chosen with F2 shows in the head's boxes, leaving the window keeps it, and the order is
// saved with its customer.
TEST_F(LookupColumnWorld, ACustomerChosenWithF2ShowsInTheHeadAndIsSavedWithTheOrder) {
    svr = std::make_unique<PPDomainEditSvr>(order, QStringLiteral("EDITSVR"), nullptr);
    QWidget* host = svr->GetPlainFrame();
    host->resize(900, 700);
    svr->OpenReq(QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("DEFAULT"));
    host->show();
    QCoreApplication::processEvents();
    ASSERT_EQ(svr->NewRec(true), 1);
    pp->AttendeeSvr = lookups.get();
    PPDataSetCFormat* head = formatOf(svr.get(), 0);
    auto* codeColumn = dynamic_cast<PPDataSetColumnDBEditNative*>(head->GetColByName(QStringLiteral("custcode")));
    auto* nameColumn = dynamic_cast<PPDataSetColumnDBEditNative*>(head->GetColByName(QStringLiteral("custname")));
    ASSERT_TRUE(codeColumn && nameColumn && codeColumn->GetEdit() && nameColumn->GetEdit());
    QLineEdit* code = codeColumn->GetEdit();
    QLineEdit* name = nameColumn->GetEdit();
    codeColumn->ShowBarcodeWin();
    TPPBarcodeWin* window = codeColumn->GetBarcodeWin();
    ASSERT_NE(window, nullptr);
    lookups->chosen = QStringList{QStringLiteral("C002")};
    QTest::keyClick(code, Qt::Key_F2);
    QCoreApplication::processEvents();
    EXPECT_EQ(code->text(), QStringLiteral("C002"));
    EXPECT_EQ(name->text(), QStringLiteral("江南电子厂"));
    EXPECT_EQ(window->Editor->text(), QStringLiteral("C002"));
    window->FormKeyDown(Qt::Key_Escape, Qt::NoModifier);
    window->close();
    EXPECT_EQ(rowsOf(0)->fieldByName(u"custcode").asString(), QStringLiteral("C002"));
    EXPECT_EQ(code->text(), QStringLiteral("C002"));
    EXPECT_EQ(name->text(), QStringLiteral("江南电子厂"));
    // The line typed a column at a time, as the form's checks post the row after each.
    QVTable* lines = rowsOf(1);
    for (const auto& [column, text] : {std::pair{u"product", "Nut M8"}, {u"price", "1.5"}, {u"qty", "2"}}) {
        if (!lines->editing())
            lines->edit();
        lines->fieldByName(column).setAsString(QString::fromLatin1(text));
        if (lines->editing())
            lines->post();
    }
    svr->SaveRec(false);
    EXPECT_EQ(svr->GetEditStatus(), psView) << market.messages.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(rowsOf(0)->fieldByName(u"customerid").asString().isEmpty());
}

TEST_F(LookupColumnWorld, ThePopupMenuOffersOpenOnlyWithALinkedRecord) {
    PPDomainEditSvr* s = newOrder();
    PPEditAttendee* code = editorOf(s, 0, "custcode");
    ASSERT_NE(code, nullptr);
    QVTable* head = rowsOf(0);
    const struct {
        const char* name;
        const char* customerid;
        QList<bool> enabled; // prompt, open, new, change to
        bool onDoubleClick;  // the order's command bar opens a known customer's form itself
    } cases[] = {
        {"no customer", "", {true, false, true, true}, true},
        {"a customer", "2", {true, true, true, true}, false},
    };
    for (const auto& c : cases) {
        s->getEditDSMngr()->SetEventEnabled(false);
        head->edit();
        head->fieldByName(u"customerid").setAsString(QString::fromLatin1(c.customerid));
        head->post();
        s->getEditDSMngr()->SetEventEnabled(true);
        QVField* field = head->findField(QStringLiteral("custcode"));
        code->dblClickRecord(field);
        QMenu* menu = code->GetPopupMenu();
        EXPECT_EQ(menu->isVisible(), c.onDoubleClick) << c.name;
        menu->hide();
        QString text;
        code->PromptButtonClicked(field, text);
        EXPECT_TRUE(menu->isVisible()) << c.name;
        QList<bool> enabled;
        for (QAction* a : menu->actions())
            enabled << a->isEnabled();
        EXPECT_EQ(enabled, c.enabled) << c.name;
        menu->hide();
    }
    // Another column's double click shows nothing.
    code->dblClickRecord(head->findField(QStringLiteral("memo")));
    EXPECT_FALSE(code->GetPopupMenu()->isVisible());
}

namespace {

// The order form with an auto field (a code typed into memo names the customer), hidden and
// locked columns and default values of its own.
class DefinedColumnsWorld : public LookupColumnWorld {
protected:
    void SetUp() override {
        change(QStringLiteral("<ATTENDEE CODECOL=\"customerid\" ERI=\".CUSTOMER.ATTENDEE\" ACTION=\"DEFAULT\" "
                              "ATTCODE=\"customerid\"/>"),
               QStringLiteral("<ATTENDEE CODECOL=\"customerid\" ERI=\".CUSTOMER.ATTENDEE\" ACTION=\"DEFAULT\" "
                              "ATTCODE=\"customerid\" AUTOFIELD=\"custcode\"/><ATTENDEE CODECOL=\"memo\" "
                              "AUTOFIELD=\"custcode\"/>"));
        // The sample's own rule that unlocks the price once a product is given is set aside, so
        // that the price is locked by this definition alone.
        change(QStringLiteral("<READONLYSTATUS COLS=\"product\""), QStringLiteral("<SETASIDE COLS=\"product\""));
        change(QStringLiteral("</READONLYSTATUS>"), QStringLiteral("</SETASIDE>"));
        change(QStringLiteral("<OPTION IMMODIFY=\"TRUE\"/>"),
               QStringLiteral(
                   "<OPTION IMMODIFY=\"TRUE\"/><INVISIBLECOLS><COL DSINDEX=\"2\" CODE=\"amount\"/>"
                   "<COL DSINDEX=\"7\" CODE=\"amount\"/></INVISIBLECOLS><READONLYCOLS><COL DSINDEX=\"2\" "
                   "CODE=\"price\" READONLY=\"TRUE\"/><COL DSINDEX=\"2\" CODE=\"nosuch\" READONLY=\"TRUE\"/>"
                   "</READONLYCOLS><DEFAULTVALUE><COL INDEX=\"2\" VALUEDSINDEX=\"1\" VALUE=\"&apos;螺栓&apos;\" "
                   "CODE=\"product\"/><COL INDEX=\"1\" VALUEDSINDEX=\"1\" VALUE=\"&apos;备注&apos;\" "
                   "CODE=\"memo\"/></DEFAULTVALUE>"));
        LookupColumnWorld::SetUp();
    }
    // The head's column written without the form's reaction.
    void quietly(const char* field, const QString& text) {
        svr->getEditDSMngr()->SetEventEnabled(false);
        QVTable* head = rowsOf(0);
        head->edit();
        head->fieldByName(QString::fromLatin1(field)).setAsString(text);
        head->post();
        svr->getEditDSMngr()->SetEventEnabled(true);
    }
};

} // namespace

TEST_F(DefinedColumnsWorld, ATypedCodeFillsItsAutoFieldOrClearsItAndSaysSo) {
    newOrder();
    pp->AttendeeSvr = previous; // the real lookup: SQLite's customers
    // The code in the auto field is looked up when the typed column changes; its first record
    // fills the auto field and the columns it maps.
    const struct {
        const char* code; // in the auto field
        const char* typed;
        const char* error;
        const char* custcode;
        const char* custname;
        const char* customerid;
    } cases[] = {
        {"C002", "x", "<no error>", "C002", "江南电子厂", "2"},
        {"C999", "x", "输入错误,没有对应的代码存在", "", "", ""},
        {"C003", "y", "<no error>", "C003", "O'Neil Trading", "3"},
        {"C001", "", "<no error>", "", "", ""},
    };
    for (const auto& c : cases) {
        quietly("custcode", QString::fromUtf8(c.code));
        quietly("memo", QString::fromUtf8(c.typed));
        EXPECT_EQ(errorText([&] { svr->CheckFirstValueAttendee(0, QStringLiteral("memo")); }),
                  QString::fromUtf8(c.error))
            << c.code;
        QVTable* head = rowsOf(0);
        EXPECT_EQ(head->fieldByName(u"custcode").asString(), QString::fromUtf8(c.custcode)) << c.code;
        EXPECT_EQ(head->fieldByName(u"custname").asString(), QString::fromUtf8(c.custname)) << c.code;
        EXPECT_EQ(head->fieldByName(u"customerid").asString(), QString::fromUtf8(c.customerid)) << c.code;
    }
    // An integer column naming an auto field looks nothing up.
    quietly("custcode", QStringLiteral("C999"));
    EXPECT_EQ(errorText([&] { svr->CheckFirstValueAttendee(0, QStringLiteral("customerid")); }),
              QStringLiteral("<no error>"));
    EXPECT_EQ(rowsOf(0)->fieldByName(u"custcode").asString(), QStringLiteral("C999"));
}

TEST_F(DefinedColumnsWorld, TheDefinitionHidesLocksAndFillsColumnsOfNewRowsOnly) {
    PPDomainEditSvr* s = newOrder();
    PPDataSetColumn* amount = formatOf(s, 1)->GetColByName(QStringLiteral("amount"));
    PPDataSetColumn* price = formatOf(s, 1)->GetColByName(QStringLiteral("price"));
    ASSERT_TRUE(amount && price);
    EXPECT_FALSE(amount->ShowContent);
    EXPECT_TRUE(price->GetReadOnly());
    // The head's entry fills the head, the lines' entry each new line.
    EXPECT_EQ(rowsOf(0)->fieldByName(u"memo").asString(), QStringLiteral("备注"));
    EXPECT_EQ(columnOf(1, "product"), QStringList{"螺栓"});
    s->getEditDataSetByIndex(1)->AddRow(-1);
    EXPECT_EQ(columnOf(1, "product"), (QStringList{"螺栓", "螺栓"}));
    const QStringList ids = columnOf(1, "orderlineid");
    EXPECT_LT(ids.last().toInt(), ids.first().toInt());
    EXPECT_LT(rowsOf(0)->fieldByName(u"orderid").asInteger(), 0);
    // A line added while the record is only shown gets nothing.
    s->SetEditStatus(psView);
    rowsOf(1)->setReadOnly(false);
    rowsOf(1)->append();
    rowsOf(1)->post();
    EXPECT_EQ(columnOf(1, "product").last(), QString());
}

TEST_F(LookupColumnWorld, PersonalDefaultsSavedWithOKReachTheNextFormsNewLinesAndCancelKeepsThem) {
    PPDomainEditSvr* s = open();
    const struct {
        const char* name;
        const char* price; // typed for 单价
        const char* format;
        bool ok;
        const char* stored;       // the price default afterwards
        const char* storedFormat; // the print format afterwards
    } cases[] = {
        {"saved", "9.5", " INVOICE ", true, "9.5", "INVOICE"},
        {"cancelled", "7", "OTHER", false, "9.5", "INVOICE"},
        {"cleared", "", "INVOICE", true, "", "INVOICE"},
        {"again", "@", "INVOICE", true, "@", "INVOICE"},
    };
    for (const auto& c : cases) {
        TPPDomaineEditSvr_ColDefaultValue dialog(s, s->GetRequirement());
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("编辑列默认值设定"));
        // A page for each edit data set: the head, the lines, the entry row and the query line.
        ASSERT_EQ(dialog.GetFrames().size(), size_t(s->getEditdsCount())) << c.name;
        EXPECT_EQ(dialog.cxPageControl1->tabText(2), QStringLiteral("明细")) << c.name;
        TPPDomaineEditSvr_ColDefaultValue_Frame* lines = dialog.GetFrames()[1];
        // The lines' editable columns: product, quantity, price and the scanned code.
        EXPECT_EQ(lines->ValueListEditor1->rowCount(), 4) << c.name;
        lines->SetValue(QStringLiteral("单价"), QString::fromUtf8(c.price));
        dialog.ed_PrintFormat->setText(QString::fromUtf8(c.format));
        (c.ok ? dialog.cxButton1 : dialog.cxButton2)->click();
        EXPECT_EQ(dialog.result(), c.ok ? QDialog::Accepted : QDialog::Rejected) << c.name;
        EXPECT_EQ(s->GetRequirement()->GetLocalDefaultColValue(1, QStringLiteral("price")), QString::fromUtf8(c.stored))
            << c.name;
        EXPECT_EQ(s->GetRequirement()->GetDefaultPrintFormat(), QString::fromUtf8(c.storedFormat)) << c.name;
    }
    // Stored for the user: another form's new order starts its line at the saved price.
    TPPDomaineEditSvr_ColDefaultValue first(s, s->GetRequirement());
    first.GetFrames()[1]->SetValue(QStringLiteral("单价"), QStringLiteral("9.5"));
    first.cxButton1->click();
    svr.reset();
    PPDomainEditSvr* next = newOrder();
    EXPECT_EQ(next->GetRequirement()->GetLocalDefaultColValue(1, QStringLiteral("price")), QStringLiteral("9.5"));
    EXPECT_EQ(columnOf(1, "price"), QStringList{"9.5"});
}
