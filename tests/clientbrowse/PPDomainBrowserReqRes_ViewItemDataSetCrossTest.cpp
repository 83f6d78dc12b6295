// Cross tables of the browser over the sample's orders: the orders by customer and status after a
// refresh, the empty retrieval shown as it came, the definition's missing CROSSTABLE, and the
// retrieval with conditions that leaves the user's settings alone.
#include "BrowserTestWorld.h"

#include "client/base/conditions/TPPDataSetCond.h"
#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/browse/browser/PPDomainBrowserReqRes_ViewItemDataSetCross.h"
#include "core/data/PCDataSet.h"

#include <QTest>

namespace {

// Builds a view with a single cross table item. The params land inside an XML attribute, so their
// quotes must be written as &apos;. Both texts go into one arg call, which fills %1 and %2 in a
// single pass and leaves any percent sign within them alone. Without the definition the ITEM has
// an empty body.
QString crossView(const char* params, bool withDefinition = true) {
    return QStringLiteral("<ITEM TYPE=\"FOLDER\"><ITEM TYPE=\"FOLDER\" LABEL=\"组\"><ITEM TYPE=\"DATASETCROSS\" "
                          "ID=\"CROSS\" LABEL=\"交叉\" ERI=\".ORDER.BRSLIST\" ALIASES=\"DEFAULT\" FORMATES=\"LIST\" "
                          "PATH=\"X\" PARAMS=\"%1\">%2</ITEM></ITEM></ITEM>")
        .arg(QString::fromUtf8(params),
             withDefinition ? QStringLiteral("<CROSSTABLE ROWIDFIELDS=\"custcode\" COLIDFIELDS=\"estatus\" "
                                             "VALUEFIELDS=\"amount\" ROWSORT=\"custcode\" COLSORT=\"estatus\"/>")
                            : QString());
}

// Fixture with three views whose item has the same ID, so cross() works on whichever is open. They
// differ in the customer condition (none, or the unknown C999) and in whether CROSSTABLE is given.
class CrossItemTest : public BrowserWorld {
protected:
    std::vector<std::pair<QString, QString>> views() const override {
        return {{QStringLiteral("CROSS"), crossView("custcode=&apos;&apos;")},
                {QStringLiteral("NOROWS"), crossView("custcode=&apos;C999&apos;")},
                {QStringLiteral("NODEF"), crossView("", false)}};
    }
    PPDomainBrowserReqRes_ViewItemDataSetCross* cross(PPDomainBrowserSvr* service) {
        return qobject_cast<PPDomainBrowserReqRes_ViewItemDataSetCross*>(
            resourceOf(service)->GetRoot()->FindItemByID(QStringLiteral("CROSS")));
    }
    // Gives an empty list when there is no table or it is closed. The tests of the loop condition
    // must stay in this order, as the field count is read from the table.
    static QStringList fields(PPDomainDataSetSvr* service) {
        QStringList names;
        QVTable* table = service->GetDataSet()->GetDS();
        for (int i = 0; table && table->active() && i < table->fieldCount(); ++i)
            names << table->field(i)->name();
        return names;
    }
};

} // namespace

TEST_F(CrossItemTest, ARefreshShowsTheRowsAsTheirCrossTable) {
    PPDomainBrowserSvr* service = make();
    ASSERT_NE(service, nullptr);
    // The blank customer condition lets the orders of C001, C002 and C003 through, which become
    // three rows. C999 has no orders: the result stays uncrossed, with 0 rows and the list's own
    // columns, ecode among them.
    const struct {
        const char* view;
        int rows;
        bool crossed;
    } cases[] = {{"CROSS", 3, true}, {"NOROWS", 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.view);
        run(service, QStringLiteral("BrsOpenView"), QLatin1String(c.view));
        PPDomainBrowserReqRes_ViewItemDataSetCross* item = cross(service);
        ASSERT_NE(item, nullptr);
        // The action must be the open view's code, so it comes from the same table entry as the
        // opening above.
        run(service, QStringLiteral("BrsReFresh"), QLatin1String(c.view));
        PPDomainDataSetSvr* orders = item->GetService();
        ASSERT_TRUE(orders->GetDataSet()->GetDS()->active());
        EXPECT_EQ(orders->GetDataSet()->GetDS()->recordCount(), c.rows);
        // The plain list has its order numbers; the cross table one row per customer.
        EXPECT_EQ(fields(orders).contains(QStringLiteral("ecode")), !c.crossed)
            << fields(orders).join(' ').toStdString();
        // Both ways out, crossed or left as it came, must leave the controls enabled again.
        EXPECT_FALSE(orders->GetControlsDisabled());
        if (c.crossed) {
            // The order of the customers is part of the check; the definition sorts rows by
            // custcode.
            EXPECT_EQ(column(orders->GetDataSet(), "custcode"), (QStringList{"C001", "C002", "C003"}));
        }
    }
}

TEST_F(CrossItemTest, AViewWithACrossTableWithoutItsDefinitionDoesNotOpen) {
    PPDomainBrowserSvr* service = opened(QStringLiteral("CROSS"));
    ASSERT_NE(service, nullptr);
    // Kept only to compare identity: after the failed opening the very same request must still be
    // current, not a rebuilt one.
    PPDomainBrowserIReq* shown = service->GetCurReq();
    EXPECT_EQ(errorText([&] { run(service, QStringLiteral("BrsOpenView"), QStringLiteral("NODEF")); }),
              QStringLiteral("交叉表视图定义错误"));
    EXPECT_EQ(service->GetCurReq(), shown);
}

TEST_F(CrossItemTest, ConditionsRetrieveAndCrossWithoutTheDefaultSetting) {
    PPDomainBrowserSvr* service = opened(QStringLiteral("CROSS"));
    ASSERT_NE(service, nullptr);
    PPDomainBrowserReqRes_ViewItemDataSetCross* item = cross(service);
    ASSERT_NE(item, nullptr);
    // Local settings of a view are kept under its ERI, an underscore and the action code, here
    // QVDEMO.ENTERPRISE.VIEW_CROSS.
    const QString section = kView + QStringLiteral("_CROSS");
    // Starts as true so that the check below also fails when the dialog never appears and the
    // handler does not run.
    bool offered = true;
    // Has to be queued before the verb runs, because the modal dialog holds up that call and the
    // timer fires within the dialog's event loop. The captured locals are still alive then.
    onModal<TPPDataSetCond>([&](TPPDataSetCond* dialog) {
        PPDataSetCondEditor* e = dialog->Editor();
        // The editor is not ready as soon as the dialog shows; waiting here lets events run until
        // it has loaded.
        ASSERT_TRUE(QTest::qWaitFor([&] { return e->GetLoaded(); }));
        // isHidden tells whether the box itself was hidden, whatever the state of its parents.
        offered = !dialog->cbx_SaveAsDefault->isHidden();
        dialog->cxButton1->click();
    });
    run(service, QStringLiteral("BrsResRetrieve"), QStringLiteral("CROSS"));
    EXPECT_FALSE(offered);
    // A setting that was never written reads as an empty text, so this shows that the cross table
    // stored neither TRUE nor FALSE.
    EXPECT_EQ(Marketplace->GetLocalParam(section, QStringLiteral("SaveAliasAsDefault")), QString());
    EXPECT_EQ(column(item->GetService()->GetDataSet(), "custcode"), (QStringList{"C001", "C002", "C003"}));
}
