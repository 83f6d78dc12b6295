// The message history in the browser: an empty read-only box in the picture area when shown, the
// grid out of the way, the list's lines when the messages are handed to it, hidden with its item.
#include "BrowserTestWorld.h"

#include "client/browse/browser/PPDomainBrowserReqRes_ViewItemTextFile.h"
#include "core/base/PCStringList.h"

namespace {

class TextFileTest : public BrowserWorld {
protected:
    std::vector<std::pair<QString, QString>> views() const override {
        return {{QStringLiteral("MSGS"),
                 QStringLiteral("<ITEM TYPE=\"FOLDER\"><ITEM TYPE=\"FOLDER\" LABEL=\"组\"><ITEM TYPE=\"MSGHIS\" "
                                "ID=\"MSG\" LABEL=\"消息记录\"/><ITEM TYPE=\"GRAPH\" ID=\"OTHER\" "
                                "LABEL=\"别处\"/></ITEM></ITEM>")}};
    }
    static PPDomainBrowserReqRes_ViewItemTextFile* history(PPDomainBrowserSvr* service) {
        return qobject_cast<PPDomainBrowserReqRes_ViewItemTextFile*>(
            resourceOf(service)->GetRoot()->FindItemByID(QStringLiteral("MSG")));
    }
};

} // namespace

TEST_F(TextFileTest, TheHistoryIsAReadOnlyBoxOfTheMessagesShownWithItsItem) {
    PPDomainBrowserSvr* service = opened(QStringLiteral("MSGS"));
    ASSERT_NE(service, nullptr);
    PPDomainBrowserReqRes_ViewItemTextFile* item = history(service);
    ASSERT_NE(item, nullptr);
    TPPFrameDomainBrowserRes* frame = resourceOf(service)->GetResFrame();
    // The first content item of the view is shown when it opens.
    EXPECT_EQ(currentID(service), QStringLiteral("MSG"));
    EXPECT_FALSE(item->GetPanel()->isHidden());
    EXPECT_FALSE(frame->Panel_Graph->isHidden());
    EXPECT_TRUE(frame->cxGrid1->isHidden());
    EXPECT_EQ(tabCaption(service), QStringLiteral("企业首页(消息记录)"));
    EXPECT_TRUE(item->GetMemo()->isReadOnly());
    EXPECT_EQ(item->GetMemo()->toPlainText(), QString());

    const struct {
        QStringList messages;
        QString text;
    } cases[] = {{{"订单SO-1已审核", "客户C001已停用"}, "订单SO-1已审核\n客户C001已停用"}, {{}, ""}};
    for (const auto& c : cases) {
        PCStringList list;
        for (const QString& m : c.messages)
            list.Add(m);
        item->UpdateMessages(&list);
        EXPECT_EQ(item->GetMemo()->toPlainText(), c.text);
    }

    PPDomainBrowserReqRes_ViewItem* other = resourceOf(service)->GetRoot()->FindItemByID(QStringLiteral("OTHER"));
    other->FocusItem(other);
    EXPECT_TRUE(item->GetPanel()->isHidden());
}
