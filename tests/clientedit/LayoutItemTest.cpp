// The order's edit form laid out from its definition, in process on SQLite: the item each layout
// TYPE makes, the sizes of splits, pages arranged once and tabs on every change, tabs that a rule
// takes out and puts back, the roots of the form, the status labels, the form without a layout
// and the definition errors that keep the form from opening.
#include "EditTestWorld.h"

#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/kernel/PPEntity.h"
#include "client/edit/form/LayoutItem.h"
#include "client/edit/form/LayoutItemLegacy.h"
#include "client/edit/form/LayoutItemTabs.h"
#include "client/edit/form/LayoutItemVertical.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "client/edit/form/PPEditDSEditable.h"
#include "client/edit/form/TPPFrameDomainEditMutiDoubleLayout.h"
#include "client/edit/form/TPPFrameDomainEditMutiHorizon.h"
#include "client/edit/form/TPPFrameDomainEditMutiTabs.h"
#include "client/edit/form/TPPFrameDomainEditMutiVertical.h"
#include "core/meta/PCAttributeDef.h"
#include "core/tools/PCTools.h"

#include <QDir>
#include <QLabel>
#include <QSplitter>
#include <QTabWidget>

namespace {

// The lines' quantity below the header, a second page with the memo and the customer's orders
// whose second tab shows only for orders above 100.
const char* kOrderLayout =
    "<LAYOUT><EDLAYOUT TYPE='PAGE'>"
    "<LAYOUT TYPE='VERTICAL' TABCAPTION='单据'>"
    "<LAYOUT TYPE='PANEL' DSTYPE='EDIT' DSINDEX='1' HEIGHT='%30'/>"
    "<LAYOUT TYPE='GRID' DSTYPE='EDIT' DSINDEX='2' HEIGHT='%70' CAPTION='明细'/></LAYOUT>"
    "<LAYOUT TYPE='TABS' TABCAPTION='其他'>"
    "<LAYOUT TYPE='FRAME' TABCAPTION='备注'/>"
    "<LAYOUT TYPE='GRID' DSINDEX='1' TABCAPTION='本客户'/>"
    "<SUBITEMVISIBLE DSCODE='data' FIELDS='amount' EXPRESSION='amount &gt; 100' ITEMINDEX='2'/>"
    "</LAYOUT></EDLAYOUT>"
    "<BRLAYOUT TYPE='PAGE' WIDTH='260'><LAYOUT TYPE='FRAME' TABCAPTION='空'/></BRLAYOUT></LAYOUT>";

// Lists the captions from left to right, so comparing the result with an expected list checks the
// number and the order of the tabs as well as their texts.
QStringList tabTexts(QTabWidget* tabs) {
    QStringList out;
    for (int i = 0; i < tabs->count(); ++i)
        out << tabs->tabText(i);
    return out;
}

// Holds one edit service at a time and reads the form through it. The pointers that open(), req()
// and form() return lead into that service, so they are no longer valid once open() is called
// again or svr is reset.
class LayoutWorld : public EditWorld {
protected:
    // Set in the constructor because GoogleTest runs a fixture's SetUp after it, so the flag
    // already has its value when the base class prepares its data.
    LayoutWorld() { keepOrderAudited = true; } // the sample's order 1 is audited
    // The service was built on the base's order, so it goes before the base takes its world down.
    // Left to the member's destructor, it would live on past EditWorld::TearDown.
    void TearDown() override {
        svr.reset();
        EditWorld::TearDown();
    }
    PCAttributeDef* editDef() { return order->GetAttDefByCode(QStringLiteral("EDIT")); }
    // The order's edit definition with the LAYOUT of the text; the empty text takes it out.
    void setLayout(const QString& xml) {
        // The old LAYOUT goes first, so repeated calls leave one at most. The node is a handle on
        // the live definition: changes made through it stay for the rest of the test, and a form
        // has to be opened after them to be laid out from them.
        const XMLNode datasets = editDef()->getSubDefNode(QStringLiteral("DATASETS"));
        if (const XMLNode old = datasets.FindNode(QStringLiteral("LAYOUT")))
            datasets.RemoveChild(old);
        if (!xml.isEmpty()) {
            // The parsed document ends with this block, so its root goes into the definition as a
            // copy.
            PCXML doc(xml);
            datasets.AppendCopy(doc.DocumentElement());
        }
    }
    // A DATASET node of the order's edit definition, by code.
    XMLNode dataSetNode(const char* code) {
        // Searches the edit data sets before the browse ones and returns the first match, so a
        // code found in both sections gives the edit node. The comparison is case-sensitive, and
        // an unknown code gives an empty node, which callers here don't check for.
        const XMLNode datasets = editDef()->getSubDefNode(QStringLiteral("DATASETS"));
        for (const char* section : {"EDITDS", "BROWSEDS"})
            for (XMLNode c = datasets.FindNode(QString::fromLatin1(section)).FirstChild(); c; c = c.NextSibling())
                if (c.IsElement() && c.Attributes(QStringLiteral("CODE")) == QLatin1String(code))
                    return c;
        return XMLNode();
    }
    // The form on a plain frame of the service's own, shown at 900 x 700 and idled once.
    PPDomainEditSvr* open() {
        // The old service is destroyed before the new one is built. The assignment below would by
        // itself do it the other way round, and two services would exist for a moment.
        svr.reset();
        svr = std::make_unique<PPDomainEditSvr>(order, QStringLiteral("EDITSVR"), nullptr);
        QWidget* host = svr->GetPlainFrame();
        host->setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 10));
        // The size is set before the form is opened, and the expected widths and heights in the
        // tests follow from it.
        host->resize(900, 700);
        svr->OpenReq(QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("DEFAULT"));
        host->show();
        // The first round of events delivers the show and the resizes, Idle then does the layout
        // they have left pending, and the second round lets the widgets take their new sizes.
        // Tests can therefore measure the panes as soon as open() returns.
        QCoreApplication::processEvents();
        svr->Idle();
        QCoreApplication::processEvents();
        return svr.get();
    }
    // The cast is unchecked and the result is null when opening has failed, so this, form() and
    // item() need a successful open() first.
    PPDomainEditReqMutiDouble* req() { return static_cast<PPDomainEditReqMutiDouble*>(svr->GetRequirement()); }
    TPPFrameDomainEditMutiDoubleLayout* form() { return req()->GetLayoutFrame(); }
    // An item of the requirement built from a layout text.
    std::unique_ptr<LayoutItem> item(const QString& xml) {
        // The caller owns the item. It belongs to the open requirement but has no place in the
        // form: a test that wants its widgets calls SetParent with a host of its own.
        PCXML doc(xml);
        return req()->CreateItem(req(), doc.DocumentElement());
    }
    // Posts the row after the one field, so two calls are two posts. Data set 0 is the order's
    // header.
    void setField(int dataSet, const char* field, const QString& text) {
        QVTable* rows = svr->getDSEditableByIndex(dataSet)->GetDataSet();
        rows->edit();
        rows->fieldByName(QString::fromLatin1(field)).setAsString(text);
        rows->post();
    }

    std::unique_ptr<PPDomainEditSvr> svr;
};

} // namespace

TEST_F(LayoutWorld, EachLayoutTypeMakesItsItemAndAnUnknownOneIsRefused) {
    open();
    // The type is matched without regard to letter case or outer spaces, so ' page ' and
    // 'ButtonPanel' both find their items. An unknown type is named at the end of the message,
    // which for an empty type leaves the message alone.
    const struct {
        const char* type;
        const char* made;            // the class, or the error
        const char* attributes = ""; // what the type needs to be made
    } cases[] = {
        {" page ", "LayoutItemPage"},
        {"grid", "LayoutItemSingleGrid"},
        {"Panel", "LayoutItemSinglePanel"},
        {"VERTICAL", "LayoutItemVertical"},
        {"horizon", "LayoutItemHorizon"},
        {"ButtonPanel", "PPLayoutItemEditButtonPanel"},
        {"FRAME", "LayoutItemFrame"},
        {"editor", "LayoutItemSubEditor",
         "ERI='.ORDER.EDIT' ACTION='VIEW' RELATIONDS='CUSTORDERS' IDMAP='customerid=customerid'"},
        {"TABS", "LayoutItemTabs"},
        {"webpage", "LayoutItemWebPage", "DATASET='DATA'"},
        {"LIST", "错误布局格式类型LIST"},
        {"", "错误布局格式类型"},
    };
    for (const auto& c : cases) {
        // Stays empty when making the item throws, and the comparison below then takes the error
        // text in its place. One column of the table can so hold either a class name or a message.
        QString made;
        const QString error = failure([&] {
            made = QString::fromLatin1(item(QStringLiteral("<LAYOUT TYPE='%1' %2/>")
                                                .arg(QString::fromUtf8(c.type), QString::fromLatin1(c.attributes)))
                                           ->metaObject()
                                           ->className());
        });
        EXPECT_EQ(made.isEmpty() ? error : made, QString::fromUtf8(c.made)) << c.type;
    }
}

TEST_F(LayoutWorld, ANodeReadsItsSizesDataSetAndFlags) {
    open();
    // A leading % makes a size a percentage and is cut off before the number is read: '%40' gives
    // 40 with the flag set, and '%x' is reported as 'x'. An empty size is 0. DSINDEX counts from 1
    // in the definition and from 0 in the item, so ' 2 ' gives 1, and -1 means that none was
    // named. SEPARATOR='no' still leaves the separator on.
    const struct {
        const char* attributes;
        int width;
        bool widthPercent;
        int height;
        int dataSet;
        bool separator;
        const char* error;
    } cases[] = {
        {"WIDTH='%40'", 40, true, 0, -1, true, ""},
        {"WIDTH=' 120 ' HEIGHT='% 30'", 120, false, 30, -1, true, ""},
        {"WIDTH=''", 0, false, 0, -1, true, ""},
        {"WIDTH='%'", 0, true, 0, -1, true, ""},
        {"DSINDEX=' 2 ' SEPARATOR='false'", 0, false, 0, 1, false, ""},
        {"SEPARATOR='no'", 0, false, 0, -1, true, ""},
        {"WIDTH='12a'", 0, false, 0, -1, true, "'12a' is not a valid integer value"},
        {"HEIGHT='%x'", 0, false, 0, -1, true, "'x' is not a valid integer value"},
        {"DSINDEX='first'", 0, false, 0, -1, true, "'first' is not a valid integer value"},
    };
    for (const auto& c : cases) {
        std::unique_ptr<LayoutItem> made;
        const QString error = failure(
            [&] { made = item(QStringLiteral("<LAYOUT TYPE='FRAME' %1/>").arg(QString::fromLatin1(c.attributes))); });
        // A row with a message expects no item, so the size columns of such a row mean nothing and
        // are skipped.
        if (*c.error) {
            EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.attributes;
            continue;
        }
        // Stops the test here if no item was made, because the checks below dereference it.
        ASSERT_TRUE(made) << c.attributes << " " << error.toStdString();
        EXPECT_EQ(made->GetWidth(), c.width) << c.attributes;
        EXPECT_EQ(made->GetWidthIsPercent(), c.widthPercent) << c.attributes;
        EXPECT_EQ(made->GetHeight(), c.height) << c.attributes;
        EXPECT_EQ(made->GetDataSetIndex(), c.dataSet) << c.attributes;
        EXPECT_EQ(made->GetSeparator(), c.separator) << c.attributes;
    }
    // Children are the elements named LAYOUT in any case, and only they.
    const auto parent = item(QStringLiteral("<LAYOUT TYPE='TABS'><Layout TYPE='FRAME'/><LAYOUTS TYPE='FRAME'/>"
                                            "<layout TYPE='FRAME'/></LAYOUT>"));
    // LAYOUTS is passed over although its name begins with LAYOUT, which leaves two of the three
    // elements.
    EXPECT_EQ(parent->GetChildCount(), 2);
}

TEST_F(LayoutWorld, SplitsGiveTheirPanesTheDefinedSizes) {
    open();
    // The splitter takes 8 pixels. At 500 high, '%30' gives 500 * 30 / 100 = 150 and leaves 500 -
    // 150 - 8 = 342 below. A fixed second size wins over a percentage of the first: '%30' with
    // '200' gives 200 below and 292 above. A width of 0 hides its pane and frees the splitter's
    // space too, so the other pane gets all 500, whereas a height of 0 leaves the pane shown with
    // no height.
    const struct {
        const char* type;
        const char* first;  // the first child's HEIGHT or WIDTH
        const char* second; // the second's
        int size;           // the frame's height or width
        int firstPane;      // -1: not checked; 0 with hidden: the pane is hidden
        int secondPane;
        bool firstHidden, secondHidden, splitter;
    } cases[] = {
        {"VERTICAL", "%30", "%70", 500, 150, 342, false, false, true},
        {"VERTICAL", "%33", "%67", 100, 33, 59, false, false, true},
        {"VERTICAL", "%30", "200", 500, 292, 200, false, false, true},
        {"VERTICAL", "120", "%50", 500, 120, 372, false, false, true},
        {"VERTICAL", "0", "", 300, 0, 292, false, false, true},
        {"HORIZON", "%40", "%60", 500, 200, 292, false, false, true},
        {"HORIZON", "150", "", 500, 150, 342, false, false, true},
        {"HORIZON", "%30", "220", 500, 272, 220, false, false, true},
        {"HORIZON", "0", "", 500, -1, 500, true, false, true},
        {"HORIZON", "%30", "0", 500, 500, -1, false, true, true},
    };
    for (const auto& c : cases) {
        // This one flag selects the attribute, the dimension of the host, the frame class and the
        // measured extent, so that both directions share the loop. The other dimension is fixed at
        // 400.
        const bool vertical = QLatin1String(c.type) == QLatin1String("VERTICAL");
        const char* attribute = vertical ? "HEIGHT" : "WIDTH";
        QWidget host;
        host.resize(vertical ? 400 : c.size, vertical ? c.size : 400);
        host.show();
        // The four texts go in through a single arg call, which doesn't look for place markers
        // inside what it has just inserted. That matters because a size such as '%30' looks like a
        // marker itself.
        std::unique_ptr<LayoutItem> split = item(QStringLiteral("<LAYOUT TYPE='%1'><LAYOUT TYPE='FRAME' %2='%3'/>"
                                                                "<LAYOUT TYPE='FRAME' %2='%4'/></LAYOUT>")
                                                     .arg(QString::fromLatin1(c.type), QString::fromLatin1(attribute),
                                                          QString::fromLatin1(c.first), QString::fromLatin1(c.second)));
        // SetParent puts the item's frame into the host. Events run before Arrange so that the
        // frame has its real size when the panes are worked out from it, and again afterwards so
        // that the panes have taken theirs.
        split->SetParent(&host);
        QCoreApplication::processEvents();
        split->Arrange();
        QCoreApplication::processEvents();
        QWidget* first = vertical ? host.findChild<TPPFrameDomainEditMutiVertical*>()->gb_Top
                                  : host.findChild<TPPFrameDomainEditMutiHorizon*>()->gb_Left;
        QWidget* second = vertical ? host.findChild<TPPFrameDomainEditMutiVertical*>()->gb_Bottom
                                   : host.findChild<TPPFrameDomainEditMutiHorizon*>()->gb_Right;
        const auto extent = [vertical](QWidget* w) { return vertical ? w->height() : w->width(); };
        const std::string name = std::string(c.type) + " " + c.first + "/" + c.second;
        // isHidden tells whether the pane itself was hidden, whatever its parents' state, so a
        // pane that is merely 0 pixels high doesn't count as hidden.
        EXPECT_EQ(first->isHidden(), c.firstHidden) << name;
        EXPECT_EQ(second->isHidden(), c.secondHidden) << name;
        if (c.firstPane >= 0) {
            EXPECT_EQ(extent(first), c.firstPane) << name;
        }
        if (c.secondPane >= 0) {
            EXPECT_EQ(extent(second), c.secondPane) << name;
        }
        // The item goes before the host, which as a QWidget deletes the child widgets it still
        // has. Keep this order if the declarations are moved.
        split.reset();
    }
}

TEST_F(LayoutWorld, ASeparatorOrSpliterOfFalseHidesTheSplitter) {
    open();
    // Letter case and a trailing space don't matter, but the word has to be false: 'off' leaves
    // the splitter shown. SPLITER is accepted as a second name for the attribute.
    const struct {
        const char* attributes;
        bool shown;
    } cases[] = {
        {"", true},
        {"SEPARATOR='false'", false},
        {"SEPARATOR='FALSE '", false},
        {"SEPARATOR='off'", true},
        {"SPLITER='False'", false},
    };
    for (const char* type : {"VERTICAL", "HORIZON"})
        for (const auto& c : cases) {
            QWidget host;
            host.resize(400, 400);
            // The first child has both a WIDTH and a HEIGHT, so the same children serve both
            // directions and neither split has a first pane of size 0.
            auto split = item(QStringLiteral("<LAYOUT TYPE='%1' %2><LAYOUT TYPE='FRAME' WIDTH='100' HEIGHT='100'/>"
                                             "<LAYOUT TYPE='FRAME'/></LAYOUT>")
                                  .arg(QString::fromLatin1(type), QString::fromLatin1(c.attributes)));
            split->SetParent(&host);
            // Read straight after SetParent, without Arrange and on a host that isn't shown, so
            // the setting has to be in place as soon as the frame is.
            const bool shown = QLatin1String(type) == QLatin1String("VERTICAL")
                                   ? host.findChild<TPPFrameDomainEditMutiVertical*>()->GetSplitterVisible()
                                   : host.findChild<TPPFrameDomainEditMutiHorizon*>()->GetSplitterVisible();
            EXPECT_EQ(shown, c.shown) << type << " " << c.attributes;
            split.reset();
        }
}

TEST_F(LayoutWorld, APageIsArrangedOnceAndATabOnEveryChange) {
    open();
    // Three splits at 30 %; a split dragged to 10 pixels shows whether its page was arranged again.
    const QString split = QStringLiteral("<LAYOUT TYPE='VERTICAL' TABCAPTION='%1'><LAYOUT TYPE='FRAME' HEIGHT='%30'/>"
                                         "<LAYOUT TYPE='FRAME' HEIGHT='%70'/></LAYOUT>");
    // QString::arg also reads the '%30' and '%70' of the split text as place markers, but it
    // replaces the lowest number alone. One call per copy therefore fills in the caption; a second
    // call on the same text would overwrite '%30'.
    for (const char* type : {"PAGE", "TABS"}) {
        QTabWidget pages;
        pages.resize(400, 400);
        pages.show();
        auto root = item(QStringLiteral("<LAYOUT TYPE='%1'>%2%3%4</LAYOUT>")
                             .arg(QString::fromLatin1(type), split.arg(QStringLiteral("一")),
                                  split.arg(QStringLiteral("二")), split.arg(QStringLiteral("三"))));
        root->SetParent(&pages);
        QCoreApplication::processEvents();
        const bool tabs = QLatin1String(type) == QLatin1String("TABS");
        // A PAGE puts its children straight into the tab widget it is given, while TABS makes a
        // frame with a tab widget of its own. The control whose index is changed differs
        // accordingly.
        QTabWidget* control = tabs ? pages.findChild<TPPFrameDomainEditMutiTabs*>()->PageEdit : &pages;
        auto* second = static_cast<LayoutItemVertical*>(root->GetChild(1))->GetFrame();
        // Bringing the second page forward for the first time arranges it for both types, which
        // gives the 30 % that is measured below.
        control->setCurrentIndex(1);
        QCoreApplication::processEvents();
        const int arranged = second->gb_Top->height();
        EXPECT_EQ(arranged, second->height() * 30 / 100) << type;
        // 10 pixels above, 8 for the splitter and the rest below add up to the full height, so
        // QSplitter has no need to scale the two sizes.
        second->cxSplitter1->setSizes({10, second->height() - 18});
        // Leaves the page and comes back. A PAGE keeps the 10 pixels, since it has arranged this
        // page already; TABS arranges it again and restores the 30 %.
        control->setCurrentIndex(0);
        control->setCurrentIndex(1);
        QCoreApplication::processEvents();
        EXPECT_EQ(second->gb_Top->height(), tabs ? arranged : 10) << type;
        root.reset();
    }
}

TEST_F(LayoutWorld, ARuleTakesTabsOutAndPutsThemBackAtTheirPlaces) {
    open();
    QTabWidget pages;
    pages.resize(400, 300);
    // FIELDS says when the rule is evaluated and EXPRESSION what it tests, and here they name
    // different fields on purpose of the check. ITEMINDEX counts from 1, so '2~3' covers the
    // second and third tabs. The spaces and small letters in DSCODE don't keep it from finding the
    // data set.
    auto root = item(QStringLiteral(
        "<LAYOUT TYPE='PAGE'><LAYOUT TYPE='TABS' TABCAPTION='其他'><LAYOUT TYPE='FRAME' TABCAPTION='一'/>"
        "<LAYOUT TYPE='FRAME' TABCAPTION='二'/><LAYOUT TYPE='FRAME' TABCAPTION='三'/>"
        "<SUBITEMVISIBLE DSCODE=' data ' FIELDS='memo' EXPRESSION='amount &gt; 100' ITEMINDEX='2~3'/>"
        "</LAYOUT></LAYOUT>"));
    root->SetParent(&pages);
    QTabWidget* tabs = static_cast<LayoutItemTabs*>(root->GetChild(0))->GetFrame()->PageEdit;
    svr->OpenRec(QStringLiteral("3"), false);
    svr->ModifyRec();
    // Each step starts from the row the last one left. Setting amount to 50 changes no tabs until
    // memo is set to 二, which evaluates 50 > 100 and takes two tabs out. Setting 500 likewise
    // waits for the next memo, which puts both back behind the first in their old order.
    const struct {
        const char* field;
        const char* value;
        QStringList shown;
    } steps[] = {
        {"memo", "一", {"一", "二", "三"}},   // order 3's amount is 180
        {"amount", "50", {"一", "二", "三"}}, // not a field of the rule
        {"memo", "二", {"一"}},               // evaluated again: not above 100
        {"amount", "500", {"一"}},
        {"memo", "三", {"一", "二", "三"}},
        {"amount", "99", {"一", "二", "三"}},
        {"memo", "四", {"一"}},
    };
    for (const auto& s : steps) {
        setField(0, s.field, QString::fromUtf8(s.value));
        EXPECT_EQ(tabTexts(tabs), s.shown) << s.field << "=" << s.value;
    }
    root.reset();
}

TEST_F(LayoutWorld, TheDefinitionChoosesTheRootsOfTheForm) {
    const char* edit =
        "<EDLAYOUT TYPE='PAGE'><LAYOUT TYPE='GRID' DSTYPE='EDIT' DSINDEX='2' TABCAPTION='行'/></EDLAYOUT>";
    const char* view =
        "<BRLAYOUT TYPE='PAGE' WIDTH='240'><LAYOUT TYPE='GRID' DSINDEX='1' TABCAPTION='客户'/></BRLAYOUT>";
    const char* free = "<FRLAYOUT><LAYOUT TYPE='FRAME'/></FRLAYOUT>";
    // A free layout wins over an edit layout in the same definition: no edit pages are made, yet
    // the view part still gets its 240. A tree with a blank width gets 130, a width of 0 hides it,
    // and so does a definition without a TREE.
    const struct {
        const char* name;
        QString layout; // empty: no LAYOUT
        QString tree;   // the TREE element, empty: none
        bool editPart;  // PanelMain and the edit pages, else the free-layout panel
        int editPages;
        int viewWidth; // 0: the view part hidden
        int treeWidth; // 0: the tree hidden
    } cases[] = {
        {"edit and view", QStringLiteral("<LAYOUT>%1%2</LAYOUT>").arg(QString::fromUtf8(edit), QString::fromUtf8(view)),
         QString(), true, 1, 240, 0},
        {"no view layout", QStringLiteral("<LAYOUT>%1</LAYOUT>").arg(QString::fromUtf8(edit)), QString(), true, 1, 0,
         0},
        {"free layout",
         QStringLiteral("<LAYOUT>%1%2%3</LAYOUT>")
             .arg(QString::fromUtf8(free), QString::fromUtf8(edit), QString::fromUtf8(view)),
         QString(), false, 0, 240, 0},
        {"tree without width", QStringLiteral("<LAYOUT>%1</LAYOUT>").arg(QString::fromUtf8(edit)),
         QStringLiteral("<TREE ERI='.ORDER.TREEDS' ALIAS='DEFAULT' WIDTH=' '/>"), true, 1, 0, 130},
        {"tree of 180", QStringLiteral("<LAYOUT>%1</LAYOUT>").arg(QString::fromUtf8(edit)),
         QStringLiteral("<TREE ERI='.ORDER.TREEDS' ALIAS='DEFAULT' WIDTH='180'/>"), true, 1, 0, 180},
        {"tree of 0", QStringLiteral("<LAYOUT>%1</LAYOUT>").arg(QString::fromUtf8(edit)),
         QStringLiteral("<TREE ERI='.ORDER.TREEDS' ALIAS='DEFAULT' WIDTH='0'/>"), true, 1, 0, 0},
    };
    for (const auto& c : cases) {
        // The definition outlives each form, so every case replaces the LAYOUT and drops the TREE
        // of the case before, even when it brings none itself. Both happen before open(), which
        // builds the form from them.
        setLayout(c.layout);
        if (const XMLNode old = editDef()->getSubDefNode(QString()).FindNode(QStringLiteral("TREE")))
            editDef()->getSubDefNode(QString()).RemoveChild(old);
        if (!c.tree.isEmpty())
            editDef()->getSubDefNode(QString()).AppendCopy(PCXML(c.tree).DocumentElement());
        open();
        TPPFrameDomainEditMutiDoubleLayout* f = form();
        // isVisible needs all the parents on screen, which holds because open() has shown the
        // host. The side panels are asked with isVisibleTo, which looks no further up than the
        // form.
        EXPECT_EQ(f->Panel2->isVisible(), c.editPart) << c.name;
        EXPECT_EQ(f->Panel6->isVisible(), !c.editPart) << c.name;
        EXPECT_EQ(f->PageEdit->count(), c.editPages) << c.name;
        EXPECT_EQ(f->Panel4->isVisibleTo(f), c.viewWidth > 0) << c.name;
        EXPECT_EQ(f->Panel5->isVisibleTo(f), c.treeWidth > 0) << c.name;
        if (c.viewWidth > 0) {
            EXPECT_EQ(f->Panel4->width(), c.viewWidth) << c.name;
            // Handle 1 is the one between the first two panes; QSplitter keeps handle 0 hidden at
            // all times. It has to disappear with the view part, or a bar would remain with
            // nothing beside it.
            EXPECT_TRUE(f->cxSplitter3->handle(1)->isVisible()) << c.name;
        } else {
            EXPECT_FALSE(f->cxSplitter3->handle(1)->isVisible()) << c.name;
        }
        if (c.treeWidth > 0) {
            EXPECT_EQ(f->Panel5->width(), c.treeWidth) << c.name;
        }
        // The free layout leaves the main data set off PanelMain.
        EXPECT_EQ(svr->getEditDataSetByIndex(0)->GetControl() == f->MainHost(), c.editPart) << c.name;
    }
}

TEST_F(LayoutWorld, TheLayoutIsRedoneOnceAtTheNextIdleAfterResizes) {
    setLayout(QString::fromUtf8(kOrderLayout));
    open();
    auto* split = static_cast<LayoutItemVertical*>(req()->GetEditRoot()->GetChild(0))->GetFrame();
    EXPECT_EQ(split->gb_Top->height(), split->height() * 30 / 100);
    // The idle step in open() has already dealt with the first resize, so the flag starts out
    // clear.
    EXPECT_FALSE(form()->Resized);
    // Dragged to 100, then the form resized three times: nothing moves before the idle step.
    for (int height : {650, 600, 640}) {
        // 100 above, 8 for the splitter and the remainder below make up the full height. Each form
        // height in the list differs from the one before it, because Qt sends no resize event for
        // an unchanged size and Resized would then prove nothing.
        split->cxSplitter1->setSizes({100, split->height() - 108});
        svr->GetPlainFrame()->resize(900, height);
        QCoreApplication::processEvents();
        EXPECT_TRUE(form()->Resized);
        EXPECT_EQ(split->gb_Top->height(), 100) << height;
    }
    // A single idle step answers all three resizes: it clears the flag and sets the split back to
    // 30 % of the height it has now.
    svr->Idle();
    QCoreApplication::processEvents();
    EXPECT_FALSE(form()->Resized);
    EXPECT_EQ(split->gb_Top->height(), split->height() * 30 / 100);
    // Without a resize the next idle step leaves a dragged split alone.
    split->cxSplitter1->setSizes({100, split->height() - 108});
    // The flag is clear by now, so this step has no layout to redo and the dragged 100 pixels
    // remain.
    svr->Idle();
    QCoreApplication::processEvents();
    EXPECT_EQ(split->gb_Top->height(), 100);
}

TEST_F(LayoutWorld, ANewRecordBringsTheFirstEditPageForward) {
    setLayout(QString::fromUtf8(kOrderLayout));
    open();
    svr->OpenRec(QStringLiteral("3"), false);
    // Starts from the second page, so that staying there for an existing order and returning to
    // the first for a new one can be told apart.
    form()->PageEdit->setCurrentIndex(1);
    svr->OpenRec(QStringLiteral("2"), false);
    EXPECT_EQ(form()->PageEdit->currentIndex(), 1);
    svr->NewRec(true);
    EXPECT_EQ(form()->PageEdit->currentIndex(), 0);
}

TEST_F(LayoutWorld, TheLabelsNameTheRecordsStatus) {
    // The texts are pairs of value and name divided by ~, and the outer spaces are ignored. The
    // definition is changed before open() so that the form starts with these names.
    order->GetAttDefByCode(QStringLiteral("DATA"))
        ->getSubDefNodeExt(QStringLiteral("FIELDSEXP.XSTATUS"))
        .SetAttribute(QStringLiteral("EXPRESSION"), QStringLiteral(" 0=普通~1=加急 "));
    open();
    // The steps run in order on one form. Label1 follows estatus and Label2 looks xstatus up in
    // the pairs above, where 0 gives 普通. An empty estatus leaves Label1 empty, and a new order has
    // a status name but no extended one.
    const struct {
        const char* step;
        std::function<void()> act;
        QString status;
        QString extended;
    } steps[] = {
        {"nothing open", [] {}, QString(), QString()},
        {"order 1 viewed", [&] { svr->OpenRec(QStringLiteral("1"), false); }, PCTools::StatusName(7),
         QStringLiteral("加急")},
        {"order 3 modified",
         [&] {
             svr->OpenRec(QStringLiteral("3"), false);
             svr->ModifyRec();
         },
         PCTools::StatusName(1), QStringLiteral("加急")},
        {"modified without a status",
         [&] {
             setField(0, "estatus", QString());
             setField(0, "xstatus", QStringLiteral("0"));
             // The status is set again after the two posts, so the labels are checked once they
             // have been brought up to date with the changed row.
             req()->SetEditStatus(psModify);
         },
         QString(), QStringLiteral("普通")},
        {"a new order", [&] { svr->NewRec(true); }, PCTools::StatusName(1), QString()},
    };
    for (const auto& s : steps) {
        s.act();
        EXPECT_EQ(form()->Label1->text(), s.status) << s.step;
        EXPECT_EQ(form()->Label2->text(), s.extended) << s.step;
    }
}

TEST_F(LayoutWorld, TwoFormsInOneProcessHaveFramesOfTheirOwnNames) {
    open();
    const QString first = form()->objectName();
    // The first form is still open at this point, which is what makes the comparison of the names
    // meaningful.
    auto other = std::make_unique<PPDomainEditSvr>(order, QStringLiteral("EDITSVR"), nullptr);
    other->OpenReq(QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("DEFAULT"));
    const QString second = other->GetRequirement()->GetFrame()->objectName();
    EXPECT_TRUE(first.startsWith(QLatin1String("Frame"))) << first.toStdString();
    EXPECT_TRUE(second.startsWith(QLatin1String("Frame"))) << second.toStdString();
    EXPECT_NE(first, second);
}

TEST_F(LayoutWorld, WithoutALayoutEachDataSetGetsItsPage) {
    setLayout(QString());
    // A second list of the customer's orders in cards, 240 wide beside the first one's 300.
    PCAttributeDef* list = order->GetAttDefByCode(QStringLiteral("CUSTORDERS"));
    const XMLNode formats = list->getSubDefNode(QStringLiteral("FORMATS"));
    // The first width is set before the FORMAT is copied, and the copy then gets its own code,
    // style and width. The two lists differ in width so that the view part's 300 can be told from
    // 240 and from their sum, 540.
    formats.FindNode(QStringLiteral("FORMAT")).SetAttribute(QStringLiteral("WIDTH"), QStringLiteral("300"));
    const XMLNode cards = formats.AppendCopy(formats.FindNode(QStringLiteral("FORMAT")));
    cards.SetAttribute(QStringLiteral("CODE"), QStringLiteral("CARDS"));
    cards.SetAttribute(QStringLiteral("STYLE"), QStringLiteral("CARD"));
    cards.SetAttribute(QStringLiteral("WIDTH"), QStringLiteral("240"));
    // The copy goes to the end of the section that holds the original, so its page comes last,
    // after 备注. Its caption is emptied to bring out the standard one, 历史.
    const XMLNode copy = dataSetNode("CUSTORDERS").ParentNode().AppendCopy(dataSetNode("CUSTORDERS"));
    copy.SetAttribute(QStringLiteral("CODE"), QStringLiteral("CUSTCARDS"));
    copy.SetAttribute(QStringLiteral("FORMAT"), QStringLiteral("CARDS"));
    copy.SetAttribute(QStringLiteral("CAPTION"), QString());
    // ONVIEW moves a list to the view pages when it reads true in any letter case, outer spaces
    // included; an empty value or FALSE leaves it among the edit pages. Lines with a blank caption
    // get 明细. With both lists on view the part is 300 wide, the larger of 300 and 240.
    const struct {
        const char* name;
        const char* linesCaption;
        const char* onView[2]; // ONVIEW of the two lists
        QStringList editPages;
        QStringList viewPages;
        int viewWidth;
    } cases[] = {
        {"all in the edit pages",
         "明细",
         {"", ""},
         {"明细", "快速录入", "查订单", "本客户的订单", "备注", "历史"},
         {},
         0},
        {"a blank caption", "  ", {"", "FALSE"}, {"明细", "快速录入", "查订单", "本客户的订单", "备注", "历史"}, {}, 0},
        {"one list on view", "行", {"true", ""}, {"行", "快速录入", "查订单", "备注", "历史"}, {"本客户的订单"}, 300},
        {"both on view", "行", {"TRUE", " True "}, {"行", "快速录入", "查订单", "备注"}, {"本客户的订单", "历史"}, 300},
    };
    for (const auto& c : cases) {
        // These three attributes are set anew in every case, so nothing carries over from the one
        // before, and open() then builds a new form from them.
        dataSetNode("LINES").SetAttribute(QStringLiteral("CAPTION"), QString::fromUtf8(c.linesCaption));
        dataSetNode("CUSTORDERS").SetAttribute(QStringLiteral("ONVIEW"), QString::fromLatin1(c.onView[0]));
        dataSetNode("CUSTCARDS").SetAttribute(QStringLiteral("ONVIEW"), QString::fromLatin1(c.onView[1]));
        open();
        EXPECT_EQ(tabTexts(form()->PageEdit), c.editPages) << c.name;
        EXPECT_EQ(tabTexts(form()->PageView), c.viewPages) << c.name;
        // The width counts as 0 when the view part is hidden, whatever number GetViewWidth still
        // returns.
        EXPECT_EQ(form()->GetViewWidth() > 0 && form()->Panel4->isVisibleTo(form()) ? form()->GetViewWidth() : 0,
                  c.viewWidth)
            << c.name;
        // The main data set on PanelMain, the lines in a grid, cards in a grid too.
        EXPECT_EQ(svr->getEditDataSetByIndex(0)->GetControl(), form()->MainHost()) << c.name;
        // Without a LAYOUT the edit root is a LayoutItemLegacy; the cast relies on setLayout
        // having taken the layout out above. Its first child is the page of the lines.
        auto* legacy = static_cast<LayoutItemLegacy*>(req()->GetEditRoot());
        ASSERT_GE(legacy->GetChildCount(), 1) << c.name;
        EXPECT_STREQ(legacy->GetChild(0)->metaObject()->className(), "LayoutItemSingleGrid") << c.name;
        EXPECT_TRUE(legacy->GetChild(0)->GetClient()) << c.name;
    }
}

TEST_F(LayoutWorld, ADefinitionErrorKeepsTheFormFromOpening) {
    // The bad width is a 2 followed by two capital letters O. Sizes and indexes are read while the
    // form opens, so a wrong one is reported before anything is shown. A rule without ITEMINDEX
    // and one without EXPRESSION give the same message.
    const struct {
        const char* name;
        const char* layout;
        const char* message;
    } cases[] = {
        {"a list", "<LAYOUT><EDLAYOUT TYPE='PAGE'><LAYOUT TYPE='LIST'/></EDLAYOUT></LAYOUT>", "错误布局格式类型LIST"},
        {"a rule without indexes",
         "<LAYOUT><EDLAYOUT TYPE='TABS'><SUBITEMVISIBLE DSCODE='DATA' EXPRESSION='1'/></EDLAYOUT></LAYOUT>",
         "布局的可见性管理定义不完全"},
        {"a rule without expression",
         "<LAYOUT><EDLAYOUT TYPE='TABS'><SUBITEMVISIBLE DSCODE='DATA' ITEMINDEX='1'/></EDLAYOUT></LAYOUT>",
         "布局的可见性管理定义不完全"},
        {"a bad width", "<LAYOUT><BRLAYOUT TYPE='PAGE' WIDTH='2OO'/></LAYOUT>", "'2OO' is not a valid integer value"},
        {"a bad height", "<LAYOUT><EDLAYOUT TYPE='PAGE'><LAYOUT TYPE='FRAME' HEIGHT='%3x'/></EDLAYOUT></LAYOUT>",
         "'3x' is not a valid integer value"},
        {"a bad data set", "<LAYOUT><EDLAYOUT TYPE='PAGE'><LAYOUT TYPE='GRID' DSINDEX='二'/></EDLAYOUT></LAYOUT>",
         "'二' is not a valid integer value"},
    };
    for (const auto& c : cases) {
        setLayout(QString::fromUtf8(c.layout));
        svr = std::make_unique<PPDomainEditSvr>(order, QStringLiteral("EDITSVR"), nullptr);
        // Just the OpenReq call runs inside failure, so the message compared comes from opening
        // the form and not from building the service.
        const QString error =
            failure([&] { svr->OpenReq(QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("DEFAULT")); });
        EXPECT_EQ(error, QString::fromUtf8(c.message)) << c.name;
        // The failed requirement isn't kept, so req() would return null here and form() must not
        // be called.
        EXPECT_EQ(svr->GetRequirement(), nullptr) << c.name;
    }
    // Without a layout, a list without a display format: its page goes again.
    setLayout(QString());
    open();
    auto* legacy = static_cast<LayoutItemLegacy*>(req()->GetEditRoot());
    const int pages = form()->PageEdit->count();
    // Takes the display format away from the browse list that the next call asks a page for. The
    // pages were counted beforehand, so the last check shows that the failed call leaves no empty
    // page behind.
    svr->getBrowseDataSetByIndex(0)->SetCurFormatCode(QString());
    EXPECT_EQ(failure([&] { legacy->AddDataSetPage(form()->PageEdit, false, QStringLiteral("历史"), 0); }),
              QStringLiteral("必须首先制定格式类型"));
    EXPECT_EQ(form()->PageEdit->count(), pages);
}

TEST_F(LayoutWorld, HidingTheHistoryBringsTheViewPageOfTheFirstListForward) {
    // The list is deliberately the second view page, behind an empty one, so that bringing it
    // forward shows as a change from index 0 to 1.
    setLayout(QStringLiteral("<LAYOUT><BRLAYOUT TYPE='PAGE' WIDTH='240'><LAYOUT TYPE='FRAME' TABCAPTION='空'/>"
                             "<LAYOUT TYPE='GRID' DSINDEX='1' TABCAPTION='客户'/></BRLAYOUT></LAYOUT>"));
    open();
    EXPECT_EQ(form()->PageView->currentIndex(), 0);
    // Another command of the same form goes first and has to leave the page alone; after the
    // hiding command the index would be 1 already and the check would show nothing.
    PPCommand other(QStringLiteral(".ORDER.EDIT"), QStringLiteral("DEFAULT"), QStringLiteral("EdtNew"));
    req()->ExeCommand(&other);
    EXPECT_EQ(form()->PageView->currentIndex(), 0);
    PPCommand hide(QStringLiteral(".ORDER.EDIT"), QStringLiteral("DEFAULT"), QStringLiteral("EdtHideHistory"));
    req()->ExeCommand(&hide);
    EXPECT_EQ(form()->PageView->currentIndex(), 1);
}

// 隐藏历史 of the form's page menu reaches the layout through the form's service.
TEST_F(LayoutWorld, HidingTheHistoryFromThePageMenuBringsTheFirstListForwardToo) {
    setLayout(QStringLiteral("<LAYOUT><BRLAYOUT TYPE='PAGE' WIDTH='240'><LAYOUT TYPE='FRAME' TABCAPTION='空'/>"
                             "<LAYOUT TYPE='GRID' DSINDEX='1' TABCAPTION='客户'/></BRLAYOUT></LAYOUT>"));
    open();
    ASSERT_EQ(form()->PageView->currentIndex(), 0);
    PPCommand hide(QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("DEFAULT"), QStringLiteral("EdtHideHistory"));
    // The command carries the form's service and is given to that service, not to the requirement
    // as in the test above. The page change therefore shows that the service passes it on to the
    // layout.
    hide.setEnvService(svr.get());
    PPDataPack packet(dptCommand);
    svr->ExeCommand(&hide, &packet);
    EXPECT_EQ(form()->PageView->currentIndex(), 1);
}

TEST_F(LayoutWorld, TheSamplesOrderFormShowsItsHeaderAboveItsLinesAndTheCustomersOrdersBeside) {
    // No setLayout here: the form comes from the sample's own definition.
    open();
    TPPFrameDomainEditMutiDoubleLayout* f = form();
    EXPECT_EQ(tabTexts(f->PageEdit), (QStringList{"订单", "网页"}));
    EXPECT_EQ(tabTexts(f->PageView), QStringList{"历史"});
    EXPECT_EQ(f->Panel4->width(), 300);
    auto* split = static_cast<LayoutItemVertical*>(req()->GetEditRoot()->GetChild(0))->GetFrame();
    EXPECT_EQ(split->gb_Top->height(), split->height() * 30 / 100);
    // The header and the lines are found inside the two panes of the split. With the header placed
    // there, the main panel has nothing to hold and is hidden.
    EXPECT_TRUE(split->gb_Top->isAncestorOf(svr->getEditDataSetByIndex(0)->GetControl()));
    EXPECT_TRUE(split->gb_Bottom->isAncestorOf(svr->getEditDataSetByIndex(1)->GetControl()));
    EXPECT_TRUE(f->MainHost()->isHidden());
    QTabWidget* history = static_cast<LayoutItemTabs*>(req()->GetViewRoot()->GetChild(0))->GetFrame()->PageEdit;
    EXPECT_TRUE(history->isAncestorOf(svr->getBrowseDataSetByIndex(0)->GetControl()));

    // The customer's orders show once the order has a customer (a new order starts with the
    // sample's default customer).
    const struct {
        const char* step;
        std::function<void()> act;
        QStringList tabs;
        const char* status;
    } steps[] = {
        {"a new order", [&] { svr->NewRec(true); }, {"本客户的订单", "查订单", "备注"}, ""},
        {"the customer taken away", [&] { setField(0, "customerid", QString()); }, {"查订单", "备注"}, ""},
        {"another customer chosen",
         [&] { setField(0, "customerid", QStringLiteral("2")); },
         {"本客户的订单", "查订单", "备注"},
         ""},
        {"order 3 viewed",
         [&] { svr->OpenRec(QStringLiteral("3"), false); },
         {"本客户的订单", "查订单", "备注"},
         "停用"},
    };
    for (const auto& s : steps) {
        s.act();
        EXPECT_EQ(tabTexts(history), s.tabs) << s.step;
        EXPECT_EQ(f->Label2->text(), QString::fromUtf8(s.status)) << s.step;
    }
    // Lets pending layout and painting finish, so the picture shows the form as arranged for order
    // 3.
    svr->Idle();
    QCoreApplication::processEvents();
    // Saving doesn't create folders, so the folder has to exist first. mkpath also succeeds when
    // it is already there, and the path is relative to the directory the test runs in.
    QDir().mkpath(QStringLiteral("screenshots"));
    EXPECT_TRUE(svr->GetPlainFrame()->grab().save(QStringLiteral("screenshots/OrderEditLayout.png")));
}
