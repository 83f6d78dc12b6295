// A web page of an edit form, in process on SQLite: its address follows the current record of
// its data set, the page is sent only when the address changes (letter case aside) and only for
// the fields it names; the definition error of an unknown data set. The page itself stays
// hidden here, so the browser engine is never started.
#include "EditFormTestWorld.h"

#include "client/edit/form/LayoutItemWebPage.h"

namespace {

class WebPageWorld : public EditFormWorld {
protected:
    LayoutItemWebPage* page(const QString& attributes) {
        return item<LayoutItemWebPage>(QStringLiteral("<LAYOUT TYPE='WEBPAGE' %1/>").arg(attributes));
    }
    // The field typed, the row posted only when asked.
    void setField(const char* field, const QString& text, bool post = true) {
        QVTable* rows = svr->getEditDataSetByIndex(0)->GetDataSet()->GetDS();
        rows->edit();
        rows->fieldByName(QString::fromLatin1(field)).setAsString(text);
        if (post)
            rows->post();
    }
};

} // namespace

TEST_F(WebPageWorld, ThePageFollowsTheRecordOncePerAddress) {
    open();
    LayoutItemWebPage* every = page(QStringLiteral("DATASET=' data ' URL='https://example.com/o/{orderid}?m={memo}'"));
    LayoutItemWebPage* byId =
        page(QStringLiteral("DATASET='DATA' FIELDS='orderid' URL='https://example.com/o/{orderid}?m={memo}'"));
    LayoutItemWebPage* byMemo =
        page(QStringLiteral("DATASET='DATA' FIELDS='ecode~ memo ' URL='https://example.com/m?t={memo}'"));
    LayoutItemWebPage* fixed = page(QStringLiteral("DATASET='DATA' URL='https://example.com/start'"));
    LayoutItemWebPage* other = page(QStringLiteral("DATASET='DATA' URL='ftp://example.com/{orderid}'"));
    const struct {
        const char* step;
        std::function<void()> act;
        int every, byId, byMemo, fixed; // navigations so far
    } steps[] = {
        {"order 1 opened", [&] { svr->OpenRec(QStringLiteral("1"), false); }, 1, 1, 1, 1},
        {"opened again", [&] { svr->OpenRec(QStringLiteral("1"), false); }, 1, 1, 1, 1},
        {"order 3", [&] { svr->OpenRec(QStringLiteral("3"), false); }, 2, 2, 2, 1},
        // A field not among FIELDS does not count; the posted row as a whole does.
        {"memo typed", [&] { svr->ModifyRec(), setField("memo", QStringLiteral("abc"), false); }, 3, 2, 3, 1},
        {"memo posted", [&] { svr->getEditDataSetByIndex(0)->GetDataSet()->GetDS()->post(); }, 3, 3, 3, 1},
        {"memo in capitals", [&] { setField("memo", QStringLiteral("ABC")); }, 3, 3, 3, 1},
        {"memo with a space and slash", [&] { setField("memo", QStringLiteral("a b/c")); }, 4, 4, 4, 1},
        // Emptied, then given its temporary key: two addresses.
        {"a new order", [&] { svr->SetEditStatus(psNone), svr->NewRec(true); }, 6, 6, 5, 1},
    };
    for (const auto& s : steps) {
        s.act();
        EXPECT_EQ(every->GetNavigations().size(), s.every) << s.step;
        EXPECT_EQ(byId->GetNavigations().size(), s.byId) << s.step;
        EXPECT_EQ(byMemo->GetNavigations().size(), s.byMemo) << s.step;
        EXPECT_EQ(fixed->GetNavigations().size(), s.fixed) << s.step;
        EXPECT_TRUE(other->GetNavigations().isEmpty()) << s.step;
    }
    ASSERT_EQ(every->GetNavigations().size(), 6);
    EXPECT_TRUE(every->GetNavigations().at(0).startsWith(QLatin1String("https://example.com/o/1?m=")));
    // Values go in percent-encoded.
    EXPECT_EQ(every->GetNavigations().mid(2, 2),
              (QStringList{"https://example.com/o/3?m=abc", "https://example.com/o/3?m=a%20b%2Fc"}));
    EXPECT_EQ(byMemo->GetNavigations().at(3), QStringLiteral("https://example.com/m?t=a%20b%2Fc"));
    EXPECT_EQ(every->GetNavigations().mid(4),
              (QStringList{"https://example.com/o/?m=", "https://example.com/o/-1?m="}));
    EXPECT_EQ(fixed->GetNavigations(), QStringList{"https://example.com/start"});
    // Nothing was shown, so nothing started the browser.
    EXPECT_EQ(every->GetWebPage(), nullptr);
}

TEST_F(WebPageWorld, ThePageNamesADataSetOfTheForm) {
    open();
    const struct {
        const char* dataSet;
        const char* error;
    } cases[] = {
        {"DATA", "<no error>"},
        {"lines", "<no error>"},
        {"CUSTORDERS", "<no error>"},
        {"ORDERS", "错误数据集代码不能打开网页链接"},
        {"", "错误数据集代码不能打开网页链接"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            failure([&] {
                page(QStringLiteral("DATASET='%1' URL='https://example.com/'").arg(QString::fromLatin1(c.dataSet)));
            }),
            QString::fromUtf8(c.error))
            << c.dataSet;
}
