// The saved-conditions manager of the order list of the sample enterprise QVDEMO (SQLite, in
// process), reached through the service's prompts: an alias saved, renamed, chosen and deleted
// from the keyboard, the buttons of each state, refused saves, a delete the server does not
// confirm, and the formats' side.
#include "DataSetTestWorld.h"

#include "appserver/facade/ASAppServer.h"
#include "client/base/conditions/TPPDataSetCondMngr.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "core/base/PCXML.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <functional>

namespace {

// The order list's definition gains a definition format "WIDE" and a second alias "BIG".
const QString kDefinitionEntries = QStringLiteral(
    "update s_attribute set attributedef = replace(attributedef, '</ALIASES>', '<ALIAS CODE=\"BIG\" NAME=\"大额\"/>"
    "</ALIASES><FORMATS><FORMAT CODE=\"WIDE\" NAME=\"宽表\" STYLE=\"STRINGGRID\"/></FORMATS>') where "
    "attributeid = 6");

const QString kMine = QStringLiteral("<ALIAS CODE='MINE' NAME='我的' MEMO='一百以上'><COLSFILTER>"
                                     "<COL CODE='amount' OP='&gt;=' VALUE='100'/></COLSFILTER></ALIAS>");

// The state and what can be used: the enabled buttons, and the edit boxes when enabled.
QString controls(TPPDataSetCondMngr* w) {
    QStringList on;
    const std::pair<const char*, QPushButton*> buttons[] = {
        {"save", w->cb_Save},     {"cancel", w->cb_Cancel}, {"delete", w->cb_Delete},
        {"select", w->cb_Select}, {"close", w->cb_Close},
    };
    for (const auto& [name, button] : buttons)
        if (button->isEnabled())
            on << QString::fromLatin1(name);
    if (w->ed_Code->isEnabled())
        on << (w->ed_Code->isReadOnly() ? QStringLiteral("boxes(read-only)") : QStringLiteral("boxes"));
    return QString::number(w->GetState()) + QStringLiteral(": ") + on.join(QLatin1Char(' '));
}

// The list's rows as "code/name/description".
QStringList rows(TPPDataSetCondMngr* w) {
    QStringList out;
    for (int i = 0; i < w->ListView1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = w->ListView1->topLevelItem(i);
        out << item->text(0) + QLatin1Char('/') + item->text(1) + QLatin1Char('/') + item->text(2);
    }
    return out;
}

QString boxes(TPPDataSetCondMngr* w) {
    return w->ed_Code->text() + QLatin1Char('/') + w->ed_Name->text() + QLatin1Char('/') + w->ed_Describe->text();
}

// Alt and the key, then waits until the window shows the state.
void press(TPPDataSetCondMngr* w, Qt::Key key, int state) {
    QTest::keyClick(w, key, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->GetState() == state; }, 2000)) << char(key) << " " << w->GetState();
}

// A key on the control that has the focus, as the user types it there.
void key(QWidget* control, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    control->setFocus();
    QTest::keyClick(control, key, modifiers);
}

// Replaces the text of the box by typing.
void type(QLineEdit* box, const QString& text) {
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
}

QString attribute(const QString& xml, const char* name) {
    return xml.isEmpty() ? QString() : PCXML(xml).DocumentElement().Attributes(QString::fromLatin1(name));
}

QStringList codes(const PCXML* list) {
    QStringList out;
    for (XMLNode c = list ? list->DocumentElement().FirstChild() : XMLNode(); c; c = c.NextSibling())
        out << c.Attributes(QStringLiteral("CODE")) + QLatin1Char('#') + c.Attributes(QStringLiteral("NAME"));
    return out;
}

} // namespace

class CondMngrWorld : public DataSetWorld {
protected:
    void SetUp() override {
        DataSetWorld::SetUp();
        exec(kDefinitionEntries);
        login("admin", "admin");
        orders = service("BROWSEDS");
        orders->SetAliasPath(QStringLiteral("ORDERS"));
        orders->SetFormatPath(QStringLiteral("ORDERS/F"));
        orders->ALIASES = QStringLiteral("DEFAULT");
    }
    // Works the manager once it shows; whatever happens, the modal run then ends (as the title
    // bar's close ends it), so a failed step does not leave the test waiting.
    void work(const std::function<void(TPPDataSetCondMngr*)>& action, const QString& picture = QString()) {
        onModal<TPPDataSetCondMngr>(
            [action](TPPDataSetCondMngr* w) {
                // The accelerators reach the active window only.
                w->activateWindow();
                EXPECT_TRUE(QTest::qWaitForWindowActive(w));
                action(w);
                QTimer::singleShot(0, w, [w] {
                    if (w->isVisible())
                        w->reject();
                });
            },
            picture);
    }
    // The login's aliases as a fresh service lists them.
    QStringList stored() {
        WatchedDataSetSvr* fresh = service("BROWSEDS");
        fresh->SetAliasPath(QStringLiteral("ORDERS"));
        return codes(fresh->GetLoginAliasList());
    }

    WatchedDataSetSvr* orders = nullptr;
};

TEST_F(CondMngrWorld, ANewAliasIsSavedAndChosenFromTheKeyboard) {
    QString text = QLatin1Char(' ') + kMine + QLatin1Char(' ');
    work([](TPPDataSetCondMngr* w) {
        EXPECT_EQ(w->windowTitle(), "数据集查询参数管理");
        EXPECT_EQ(controls(w), "1: save cancel delete close boxes");
        EXPECT_EQ(boxes(w), "新建查询代码/新建查询名称/");
        EXPECT_EQ(rows(w), QStringList{QStringLiteral("DEFAULT/全部/")});
        type(w->ed_Code, QStringLiteral("MINE"));
        type(w->ed_Name, QStringLiteral("Mine"));
        type(w->ed_Describe, QStringLiteral("over 100"));
        press(w, Qt::Key_S, TPPDataSetCondMngr::Shown);
        EXPECT_EQ(controls(w), "3: delete select close boxes");
        EXPECT_EQ(rows(w), (QStringList{QStringLiteral("MINE/Mine/over 100"), QStringLiteral("DEFAULT/全部/")}));
        EXPECT_EQ(w->ListView1->currentItem(), w->ListView1->topLevelItem(0));
        EXPECT_FALSE(w->GetCurID().isEmpty());
        // Enter presses the default button "选择(&T)".
        key(w->ListView1, Qt::Key_Return);
    });
    orders->PromptForAlias(text);
    EXPECT_EQ(attribute(text, "CODE"), "MINE");
    EXPECT_EQ(attribute(text, "NAME"), "Mine");
    EXPECT_EQ(attribute(text, "MEMO"), "over 100");
    EXPECT_TRUE(text.contains(QStringLiteral("COLSFILTER")));
    EXPECT_EQ(codes(orders->GetLoginAliasList()), QStringList{QStringLiteral("MINE#Mine")});
    EXPECT_EQ(stored(), QStringList{QStringLiteral("MINE#Mine")});
    // Chosen, it is the conditions the list is retrieved with.
    orders->Retrieve(text);
    EXPECT_EQ(column(orders->GetDataSet(), "orderid"), (QStringList{"2", "3"}));
}

TEST_F(CondMngrWorld, AnAliasIsRenamedChosenAndDeletedFromTheKeyboard) {
    QString id;
    orders->SaveLoginAlias(id, kMine);
    QString text;
    work([&id](TPPDataSetCondMngr* w) {
        EXPECT_EQ(controls(w), "4: close");
        EXPECT_EQ(rows(w), (QStringList{QStringLiteral("MINE/我的/一百以上"), QStringLiteral("DEFAULT/全部/")}));
        key(w->ListView1, Qt::Key_Down);
        EXPECT_EQ(controls(w), "3: delete select close boxes");
        EXPECT_EQ(boxes(w), "MINE/我的/一百以上");
        EXPECT_EQ(w->GetCurID(), id);
        // The definition's entry is shown read-only and cannot be deleted.
        key(w->ListView1, Qt::Key_Down);
        EXPECT_EQ(controls(w), "3: select close boxes(read-only)");
        EXPECT_EQ(w->GetCurID(), "");
        key(w->ListView1, Qt::Key_Up);
        // Typing in a box changes the shown entry; saved, it keeps its ID.
        key(w->ed_Name, Qt::Key_End);
        QTest::keyClicks(w->ed_Name, QStringLiteral("2"));
        EXPECT_EQ(controls(w), "2: save cancel delete close boxes");
        press(w, Qt::Key_S, TPPDataSetCondMngr::Shown);
        EXPECT_EQ(w->GetCurID(), id);
        EXPECT_EQ(rows(w), (QStringList{QStringLiteral("MINE/我的2/一百以上"), QStringLiteral("DEFAULT/全部/")}));
        key(w->ed_Code, Qt::Key_Return);
    });
    orders->PromptForAlias(text);
    EXPECT_EQ(attribute(text, "NAME"), "我的2");
    EXPECT_EQ(stored(), QStringList{QStringLiteral("MINE#我的2")});
    EXPECT_EQ(orders->GetAliasContent(QStringLiteral("MINE")).contains(QStringLiteral("我的2")), true);

    // Deleted without a question: gone from the window, the service and the server; no answer.
    text.clear();
    work([](TPPDataSetCondMngr* w) {
        EXPECT_EQ(controls(w), "4: close");
        key(w->ListView1, Qt::Key_Down);
        EXPECT_EQ(controls(w), "3: delete select close boxes");
        press(w, Qt::Key_D, TPPDataSetCondMngr::Idle);
        EXPECT_EQ(rows(w), QStringList{QStringLiteral("DEFAULT/全部/")});
        EXPECT_EQ(boxes(w), "//");
        EXPECT_EQ(controls(w), "4: close");
        key(w->ListView1, Qt::Key_Escape);
    });
    orders->PromptForAlias(text);
    EXPECT_EQ(text, "");
    EXPECT_TRUE(user.asked.isEmpty()) << user.asked.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(codes(orders->GetLoginAliasList()).isEmpty());
    EXPECT_TRUE(stored().isEmpty());
}

// What each close answers: "关闭(&C)" and Esc nothing, the title bar the text held at that moment.
TEST_F(CondMngrWorld, EachWayOfClosingAnswersItsText) {
    QString id;
    orders->SaveLoginAlias(id, kMine);
    const struct {
        const char* given;
        std::function<void(TPPDataSetCondMngr*)> close;
        const char* code; // of the answer; "-": the given text; "": empty
    } cases[] = {
        {"<ALIAS CODE='X'/>", [](TPPDataSetCondMngr* w) { w->cb_Close->click(); }, ""},
        {"<ALIAS CODE='X'/>", [](TPPDataSetCondMngr* w) { QTest::keyClick(w, Qt::Key_Escape); }, ""},
        {"<ALIAS CODE='X'/>", [](TPPDataSetCondMngr* w) { w->close(); }, "X"},
        {"", [](TPPDataSetCondMngr* w) { w->close(); }, ""},
        {"",
         [](TPPDataSetCondMngr* w) {
             key(w->ListView1, Qt::Key_Down);
             w->close();
         },
         "MINE"},
        // "选择(&T)" does nothing until an entry is shown.
        {"", [](TPPDataSetCondMngr* w) { w->cb_SelectClick(); }, ""},
    };
    for (const auto& c : cases) {
        QString text = QString::fromUtf8(c.given);
        bool closed = false;
        work([&](TPPDataSetCondMngr* w) {
            c.close(w);
            closed = !w->isVisible();
        });
        orders->PromptForAlias(text);
        EXPECT_EQ(attribute(text, "CODE"), QString::fromUtf8(c.code)) << c.given;
        if (QByteArray(c.given).isEmpty() && !QByteArray(c.code).isEmpty()) {
            EXPECT_TRUE(closed);
        }
    }
}

// Saves that are refused show their message and leave the window as it was; cancelling asks.
TEST_F(CondMngrWorld, RefusedSavesAndCancellingLeaveNothingStored) {
    QString text = kMine;
    work([this](TPPDataSetCondMngr* w) {
        const struct {
            const char* code;
            const char* name;
            const char* message;
        } refusals[] = {
            {"wide", "n", "sys:格式重复"}, // a definition format's code, also for an alias
            {"big", "n", "sys:内容重复"},  // a definition alias's code
            {"NEW", " ", "sys:必须输入代码和名称"},
            {" ", "n", "sys:必须输入代码和名称"},
        };
        for (const auto& r : refusals) {
            user.asked.clear();
            w->ed_Code->setText(QString::fromUtf8(r.code));
            w->ed_Name->setText(QString::fromUtf8(r.name));
            w->cb_Save->click();
            EXPECT_EQ(user.asked.join(QLatin1Char('|')), QString::fromUtf8(r.message)) << r.code;
            EXPECT_EQ(controls(w), "1: save cancel delete close boxes") << r.code;
            EXPECT_EQ(rows(w).size(), 1) << r.code;
        }
        // A question first (answered OK), then the content is given up.
        market.messages.clear();
        w->cb_Cancel->click();
        EXPECT_EQ(market.messages, QStringList{QStringLiteral("是否放弃保存当前内容")});
        EXPECT_EQ(controls(w), "4: close");
        EXPECT_EQ(boxes(w), "//");
        w->close();
    });
    orders->PromptForAlias(text);
    // A save refused after the text took the boxes' values leaves the text so.
    EXPECT_EQ(attribute(text, "CODE"), "big");
    EXPECT_TRUE(stored().isEmpty());

    // A new text given up with "删除(&D)": no question, no answer changed.
    text = kMine;
    work([](TPPDataSetCondMngr* w) {
        w->cb_Delete->click();
        EXPECT_EQ(controls(w), "4: close");
        w->close();
    });
    orders->PromptForAlias(text);
    EXPECT_EQ(attribute(text, "CODE"), "MINE");
    EXPECT_TRUE(stored().isEmpty());
}

// The entry leaves the list only when the server has deleted it.
TEST_F(CondMngrWorld, AnUnconfirmedDeleteKeepsTheEntry) {
    QString id;
    orders->SaveLoginAlias(id, kMine);
    QString text;
    work([this](TPPDataSetCondMngr* w) {
        key(w->ListView1, Qt::Key_Down);
        PPEnterpriseServer::of(QStringLiteral("QVDEMO")).GetFacade()->LogOff(QString());
        w->cb_Delete->click();
        EXPECT_EQ(user.asked.join(QLatin1Char('|')), "sys:必须正确登录系统");
        EXPECT_EQ(controls(w), "3: delete select close boxes");
        EXPECT_EQ(rows(w), (QStringList{QStringLiteral("MINE/我的/一百以上"), QStringLiteral("DEFAULT/全部/")}));
        w->cb_Select->click();
    });
    orders->PromptForAlias(text);
    EXPECT_EQ(attribute(text, "CODE"), "MINE");
    EXPECT_EQ(codes(orders->GetLoginAliasList()), QStringList{QStringLiteral("MINE#我的")});
}

TEST_F(CondMngrWorld, FormatsAreSavedAmongTheOfferedOnes) {
    orders->FORMATS = QStringLiteral("WIDE~NOPE~ ");
    QString text = QStringLiteral("<FORMAT STYLE='STRINGGRID'><OBJECT TYPE='COL' CODE='amount'/></FORMAT>");
    work([](TPPDataSetCondMngr* w) {
        EXPECT_EQ(rows(w), QStringList{QStringLiteral("WIDE/宽表/")}); // an unknown code adds nothing
        w->ed_Code->setText(QStringLiteral("MYGRID"));
        w->cb_Save->click();
        EXPECT_EQ(controls(w), "3: delete select close boxes");
        w->cb_Select->click();
    });
    orders->PromptSaveFormat(text);
    EXPECT_EQ(attribute(text, "CODE"), "MYGRID");
    EXPECT_EQ(attribute(text, "NAME"), "新建查询名称");
    EXPECT_EQ(codes(orders->GetLoginFormatList()), QStringList{QStringLiteral("MYGRID#新建查询名称")});
    EXPECT_TRUE(codes(orders->GetLoginAliasList()).isEmpty());
    orders->SetCurFormatCode(QStringLiteral("mygrid"));
    EXPECT_EQ(orders->GetCurFormatCode(), "MYGRID");
}

TEST_F(CondMngrWorld, Screenshot) {
    QString id;
    orders->SaveLoginAlias(id, kMine);
    QString text;
    work([](TPPDataSetCondMngr* w) { key(w->ListView1, Qt::Key_Down); }, QStringLiteral("SavedConditionsManager.png"));
    orders->PromptForAlias(text);
    EXPECT_EQ(attribute(text, "CODE"), "MINE");
}
