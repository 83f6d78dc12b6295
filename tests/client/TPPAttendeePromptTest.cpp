// The lookup window over the customer lookup of the sample enterprise QVDEMO (SQLite, in
// process), opened through the lookup service as the order form's customer column opens it:
// dropped down under an editor with the editor's text as search text, narrowed by typing,
// answering the chosen row's values, and its group tree narrowing the rows.
#include "DataSetTestWorld.h"

#include "client/base/conditions/TPPDataSetCond.h"
#include "client/base/conditions/TPPDataSetCond_Param.h"
#include "client/base/formats/PPDataSetCFormatEQGrid.h"
#include "client/base/kernel/PPClassRegistry.h"
#include "client/base/kernel/PPDeploy.h"
#include "client/base/kernel/PPFrameSvr.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/lookup/PPAttendeeRecord.h"
#include "client/base/lookup/PPDomainAttendeeIReq.h"
#include "client/base/lookup/PPDomainAttendeeSvr.h"
#include "client/base/lookup/TPPAttendeePrompt.h"
#include "client/base/shell/TPPMDIForm.h"
#include "core/base/PCValueList.h"
#include "wrappers/QVImport/QVWorkbook.h"
#include "wrappers/QVImport/QVXlsxReader.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <utility>

namespace {

const QString kLookup = QStringLiteral("QVDEMO.CUSTOMER.ATTENDEE");

// The lookup list counts its fetches.
class LookupCountingSvr : public PPDomainDataSetSvr {
public:
    using PPDomainDataSetSvr::PPDomainDataSetSvr;
    QString RetrieveDS(const QString& params) override {
        ++fetches;
        if (failing)
            throw Exception(QStringLiteral("查询失败"));
        return PPDomainDataSetSvr::RetrieveDS(params);
    }
    static inline int fetches = 0;
    static inline bool failing = false;
};

class LookupWindowWorld : public DataSetWorld {
protected:
    const PPClassRegistration counting{"LookupTestCountingSvr", PPMakeWithCode<LookupCountingSvr>};
    void SetUp() override {
        DataSetWorld::SetUp();
        beforeLogin();
        login("admin", "admin");
        svc = dynamic_cast<PPDomainAttendeeSvr*>(pp->AttendeeSvr);
        ASSERT_NE(svc, nullptr);
        host.move(20, 30);
        editor = new QLineEdit(&host);
        editor->setGeometry(0, 0, 120, 22);
        host.resize(200, 40);
        host.show();
    }
    // Changes to the sample's definitions.
    virtual void beforeLogin() {}
    void TearDown() override {
        host.close();
        if (mainWindow) {
            mainWindow.reset();
            Marketplace = &market;
        }
        DataSetWorld::TearDown();
    }
    // The main window, whose small image list gives the group tree its pictures, with a folder
    // and an item picture in the picture folder.
    void withMainWindow() {
        const QString folder = profile.home() + QStringLiteral("PIC/");
        QDir().mkpath(folder);
        const auto draw = [](QColor colour, bool tab) {
            QImage picture(16, 16, QImage::Format_ARGB32);
            picture.fill(Qt::white);
            QPainter painter(&picture);
            painter.setBrush(colour);
            painter.setPen(colour.darker());
            if (tab)
                painter.drawRect(1, 2, 6, 3);
            painter.drawRect(1, 4, 13, 9);
            return picture;
        };
        ASSERT_TRUE(draw(QColor(230, 190, 60), true).save(folder + QStringLiteral("TB_FOLDER16.BMP"), "BMP"));
        ASSERT_TRUE(draw(QColor(70, 120, 200), false).save(folder + QStringLiteral("qv_item16.ico"), "ICO"));
        PPMarketplace* before = Marketplace; // the main window clears it, as it comes before the login
        mainWindow = std::make_unique<TPPMDIForm>();
        Marketplace = before;
    }
    // Replaces the rows of the group tree: each entry is an ID and its parent's ID (0: none).
    void setTreeRows(const QList<std::pair<int, int>>& rows) {
        PPDomainDataSetSvr* tree = req()->getTreeDs();
        QVTable* t = tree->GetDataSet()->GetDS();
        tree->clearRecords();
        for (const auto& [id, parent] : rows) {
            QList<PCVariant> row;
            for (int f = 0; f < t->fieldCount(); ++f) {
                const QString name = t->field(f)->name().toLower();
                if (name == QLatin1String("groupid"))
                    row << PCVariant(id);
                else if (name == QLatin1String("ename"))
                    row << PCVariant(QStringLiteral("G%1").arg(id));
                else if (name == QLatin1String("parentid"))
                    row << PCVariant(parent ? QString::number(parent) : QString());
                else
                    row << PCVariant(1);
            }
            t->appendLoaded(row);
        }
    }
    // Opens the customer lookup; while the window is shown, the step runs on it (it closes the
    // window itself or leaves it to be cancelled).
    QString prompt(std::function<void(TPPAttendeePrompt*)> step, QWidget* anchor, QString* mapping = nullptr,
                   PCSet<PPAttendeeRecord>* records = nullptr, bool multiple = false) {
        QString answer = QStringLiteral("before");
        QString noMapping;
        QTimer::singleShot(0, [&] {
            TPPAttendeePrompt* w = svc->GetPromptWindow();
            step(w);
            if (w->isVisible())
                w->reject();
        });
        svc->prompt(kLookup, QStringLiteral("DEFAULT"), nullptr, QStringLiteral("customerid"), false, answer, multiple,
                    mapping ? *mapping : noMapping, QString(), true, QString(), records, anchor, false);
        return answer;
    }
    PPDomainAttendeeIReq* req() { return svc->GetAttendeeReq(kLookup, QStringLiteral("DEFAULT")); }
    // The codes of the customers the grid shows, in the order shown.
    QStringList shownCodes(PPDomainDataSetSvr* ds = nullptr) {
        if (!ds)
            ds = req()->DS;
        auto* grid = qobject_cast<PPDataSetCFormatEQGrid*>(dynamic_cast<QObject*>(ds->GetFormat()));
        QStringList out;
        if (!grid)
            return out;
        QVTable* t = ds->GetDataSet()->GetDS();
        for (int record : grid->GetViewRecordIndexes()) {
            t->setRecNo(record + 1);
            out << t->fieldByName(QStringLiteral("ecode")).asString();
        }
        return out;
    }

    PPDomainAttendeeSvr* svc = nullptr;
    QWidget host;
    QLineEdit* editor = nullptr;
    std::unique_ptr<TPPMDIForm> mainWindow;
};

TEST_F(LookupWindowWorld, TheAnchoredWindowSearchesWithTheEditorsTextNarrowsAsTypedAndAnswersTheChosenRow) {
    withMainWindow(); // the tree's pictures in the window's picture
    editor->setText(QStringLiteral(" 2 "));
    QString mapping;
    {
        PCValueList wanted;
        wanted.SetValue(QStringLiteral("code"), QStringLiteral("ecode"));
        wanted.SetValue(QStringLiteral("name"), QStringLiteral("ename"));
        mapping = wanted.GetValuesStr();
    }
    const QString sentMapping = mapping;
    PCSet<PPAttendeeRecord> records(true);
    QString searchText, columnSearched;
    QStringList byId, byName;
    QRect place;
    QSize size;
    const QString answer = prompt(
        [&](TPPAttendeePrompt* w) {
            searchText = w->ed_Key->text();
            size = w->size();
            place = w->geometry();
            byId = shownCodes(); // the search column starts as the value column: ID = 2
            w->cb_ColList->setCurrentIndex(w->cb_ColList->findText(QStringLiteral("客户名称")));
            columnSearched = req()->SearchCol;
            w->ed_Key->clear();
            QTest::keyClicks(w->ed_Key, QStringLiteral("TRAD"));
            byName = shownCodes();
            QDir().mkpath(QStringLiteral("screenshots"));
            EXPECT_TRUE(w->grab().save(QStringLiteral("screenshots/LookupWindow.png")));
            QTest::keyClick(w->ed_Key, Qt::Key_Return);
        },
        editor, &mapping, &records);
    EXPECT_EQ(searchText, QStringLiteral("2"));
    EXPECT_EQ(size, QSize(750, 500));
    const QPoint under = editor->mapToGlobal(QPoint(0, editor->height() + 1));
    EXPECT_EQ(place.topLeft(), under);
    EXPECT_EQ(byId, QStringList{QStringLiteral("C002")});
    EXPECT_EQ(columnSearched, QStringLiteral("ENAME"));
    EXPECT_EQ(byName, QStringList{QStringLiteral("C003")});
    EXPECT_EQ(answer, QStringLiteral("3"));
    EXPECT_EQ(mapping, sentMapping);
    ASSERT_EQ(records.Count(), 1);
    PCSet<PPAttendeeValue>* values = records[0]->Values.Ptr();
    ASSERT_EQ(values->Count(), 2);
    EXPECT_EQ(values->Items(0)->Name, QStringLiteral("CODE")); // names as the mapping list keeps them
    EXPECT_EQ(values->Items(0)->Value, QStringLiteral("C003"));
    EXPECT_EQ(values->Items(1)->Value, QStringLiteral("O'Neil Trading"));
    // The searched column is remembered for the next lookup.
    EXPECT_EQ(pp->GetMarketplace()->GetLocalParam(kLookup, QStringLiteral("DEFAULTSortCol")), QStringLiteral("ENAME"));
    QString listed;
    prompt([&](TPPAttendeePrompt* w) { listed = w->cb_ColList->currentText(); }, editor);
    EXPECT_EQ(listed, QStringLiteral("客户名称"));
    EXPECT_EQ(req()->SearchCol, QStringLiteral("ENAME"));
}

TEST_F(LookupWindowWorld, WhatTheWindowAnswersByHowItCloses) {
    // The search column starts as the value column, the customer ID: texts compare as numbers.
    struct Case {
        const char* what;
        int tag;            // the editor's qvTag
        const char* edited; // the editor's text
        const char* typed;  // typed into the search box after opening (after clearing it)
        bool ok;            // closed by OK, else by Escape
        const char* search; // the search text at opening
        const char* answer;
        const char* ids; // the mapping that comes back when none was given
    };
    const Case cases[] = {
        {"the editor's text, chosen by OK", 0, " 2 ", nullptr, true, "2", "2", "2"},
        {"typed text narrows", 0, "2", "3", true, "2", "3", "3"},
        {"an editor tagged -100 hands no text over: the box keeps its text", -100, "1", nullptr, true, "3", "3", "3"},
        {"nothing shown: OK chooses nothing", 0, "2", "9", true, "2", "", ""},
        {"a text that is no number compares with 0", 0, "2", "C00", true, "2", "", ""},
        {"Escape chooses nothing", 0, "2", "1", false, "2", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        editor->setText(QString::fromUtf8(c.edited));
        editor->setProperty("qvTag", c.tag);
        QString mapping, search;
        const QString answer = prompt(
            [&](TPPAttendeePrompt* w) {
                search = w->ed_Key->text();
                if (c.typed) {
                    w->ed_Key->clear();
                    QTest::keyClicks(w->ed_Key, QString::fromUtf8(c.typed));
                }
                if (c.ok)
                    w->bt_OK->click();
                else
                    QTest::keyClick(w, Qt::Key_Escape);
            },
            editor, &mapping);
        EXPECT_EQ(search, QString::fromUtf8(c.search));
        EXPECT_EQ(answer, QString::fromUtf8(c.answer));
        EXPECT_EQ(mapping, QString::fromUtf8(c.ids));
        EXPECT_FALSE(svc->GetPromptWindow()->isVisible());
    }
}

TEST_F(LookupWindowWorld, AMultipleLookupCollectsReordersAndAnswersTheChosenRowsInPaneOrder) {
    QStringList steps;
    QPoint centreOffset;
    QString mapping;
    const QString answer = prompt(
        [&](TPPAttendeePrompt* w) {
            const QRect area = w->screen()->availableGeometry();
            centreOffset = w->frameGeometry().topLeft() - area.topLeft() -
                           QPoint((area.width() - 750) / 2, (area.height() - 500) / 2);
            PPDomainDataSetSvr* list = req()->DS;
            PPDomainDataSetSvr* chosen = w->GetChosenSvr();
            ASSERT_NE(chosen, nullptr);
            const auto note = [&] {
                steps << shownCodes().join(QLatin1Char(',')) + QStringLiteral(" | ") +
                             shownCodes(chosen).join(QLatin1Char(','));
            };
            note();
            for (const char* row : {"3", "1", "1"}) { // C003, then C001, then C002
                list->SetSelectedRecNo(QString::fromLatin1(row));
                w->cb_Down->click();
            }
            note();
            chosen->SetSelectedRecNo(QStringLiteral("2")); // C001 back up ...
            w->cb_Up->click();
            note();
            list->SetSelectedRecNo(QStringLiteral("1")); // ... and down again, now last
            w->cb_Down->click();
            note();
            QDir().mkpath(QStringLiteral("screenshots"));
            EXPECT_TRUE(w->grab().save(QStringLiteral("screenshots/LookupChosenRows.png")));
            w->bt_OK->click();
        },
        nullptr, &mapping, nullptr, true);
    EXPECT_EQ(steps, (QStringList{"C001,C002,C003 | ", " | C003,C001,C002", "C001 | C003,C002", " | C003,C002,C001"}));
    EXPECT_EQ(answer, QStringLiteral("3~2~1"));
    EXPECT_EQ(mapping, QStringLiteral("3~2~1"));
    EXPECT_EQ(centreOffset, QPoint(0, 0));
    // Closing puts every chosen row back into the list, so the next opening starts full.
    EXPECT_EQ(column(req()->DS->GetDataSet(), "ecode").size(), 3);
    EXPECT_EQ(pp->GetMarketplace()->GetLocalParam(QStringLiteral("ATTENDEE"), QStringLiteral("MUTISELECTWINDOW")),
              QStringLiteral("TRUE"));
}

TEST_F(LookupWindowWorld, TheCentredWindowKeepsItsSearchTextWhenAsked) {
    // Each opening types its text (or not) and ticks the box (or not); the next one starts with
    // the text kept.
    struct Step {
        const char* typed;
        bool keep;
        const char* atOpening;
    };
    const Step steps[] = {{"2", true, ""}, {nullptr, false, "2"}, {"3", true, ""}, {nullptr, true, "3"}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.typed ? s.typed : "-");
        QString atOpening;
        bool boxShown = false;
        prompt(
            [&](TPPAttendeePrompt* w) {
                atOpening = w->ed_Key->text();
                boxShown = w->cb_saveValue->isVisible();
                if (s.typed) {
                    w->ed_Key->clear();
                    QTest::keyClicks(w->ed_Key, QString::fromUtf8(s.typed));
                }
                w->cb_saveValue->setChecked(s.keep);
            },
            nullptr);
        EXPECT_EQ(atOpening, QString::fromUtf8(s.atOpening));
        EXPECT_TRUE(boxShown);
    }
}

TEST_F(LookupWindowWorld, ADoubleClickTakesTheRowOrMovesItAndTheStatusBarShowsTheCurrentRow) {
    // Single choice: a double click in the list answers the row.
    QString status;
    QString answer = prompt(
        [&](TPPAttendeePrompt* w) {
            req()->DS->GetDataSet()->GetDS()->setRecNo(2); // the row the user moves to
            req()->DS->SetSelectedRecNo(QStringLiteral("2"));
            status = w->StatusBar1->currentMessage();
            req()->DS->DblClickRecord(req()->DS, nullptr);
        },
        nullptr);
    EXPECT_EQ(answer, QStringLiteral("2"));
    EXPECT_EQ(status, QStringLiteral("江南电子厂")); // the lookup's status formula: ename
    // Multiple choice with the pane open: double clicks move rows down and back up.
    QStringList chosen;
    answer = prompt(
        [&](TPPAttendeePrompt* w) {
            for (const char* row : {"1", "1"}) {
                req()->DS->SetSelectedRecNo(QString::fromLatin1(row));
                req()->DS->DblClickRecord(req()->DS, nullptr);
            }
            w->GetChosenSvr()->SetSelectedRecNo(QStringLiteral("1"));
            w->GetChosenSvr()->DblClickRecord(w->GetChosenSvr(), nullptr);
            chosen = shownCodes(w->GetChosenSvr());
            w->bt_OK->click();
        },
        nullptr, nullptr, nullptr, true);
    EXPECT_EQ(chosen, QStringList{QStringLiteral("C002")});
    EXPECT_EQ(answer, QStringLiteral("2"));
}

// A deploy file naming the shortcut that closes the lookup window.
class ShortCutDeploy : public PPDeploy {
public:
    bool HasNode(const QString&) override { return false; }
    Attributes NodeAttributes(const QString&) override { return {}; }
    void AddShortCut(const QString&, const QString&) override {}
    QString GetShortCut(const QString& name) override {
        return name == QLatin1String("ATTENDEECLOSE") ? QStringLiteral(" Ctrl+F2 ") : QString();
    }
};

TEST_F(LookupWindowWorld, TheDeployFilesCloseKeyAndUpInTheSearchBoxCloseTheWindowWithoutAChoice) {
    // The deploy file in use comes back afterwards: other windows read theirs from it.
    struct Installed {
        PPDeploy* before = &PPDeploy::current();
        ShortCutDeploy deploy;
        Installed() { PPDeploy::install(&deploy); }
        ~Installed() { PPDeploy::install(before); }
    } installed;
    struct Case {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool anchored;
        bool closes;
    };
    const Case cases[] = {
        {"the close key", Qt::Key_F2, Qt::ControlModifier, false, true},
        {"the key without its modifier", Qt::Key_F2, Qt::NoModifier, false, false},
        {"Up, anchored", Qt::Key_Up, Qt::NoModifier, true, true},
        {"Up, centred", Qt::Key_Up, Qt::NoModifier, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        editor->setText(QString());
        bool open = true;
        const QString answer = prompt(
            [&](TPPAttendeePrompt* w) {
                QTest::keyClick(w->ed_Key, c.key, c.modifiers);
                open = w->isVisible();
            },
            c.anchored ? editor : nullptr);
        EXPECT_EQ(open, !c.closes);
        EXPECT_EQ(answer, QString());
    }
}

TEST(LookupWindowPlace, TheAnchoredWindowStaysOnTheScreen) {
    // A virtual screen of 800 x 600; the editor 100 x 20; the window 750 x 500.
    struct Case {
        const char* what;
        int x, y;
        QRect place;
    };
    const Case cases[] = {
        {"room below and to the right", 20, 30, QRect(20, 51, 750, 500)},
        {"near the right edge: right-aligned with the editor", 600, 30, QRect(0, 51, 700, 500)},
        {"near the bottom: above", 20, 560, QRect(20, 59, 750, 500)},
        {"near the bottom with little room above: from top 4", 20, 400, QRect(20, 4, 750, 395)},
        {"bottom right corner", 700, 570, QRect(50, 69, 750, 500)},
        {"too far right for the width, not for alignment", 60, 30, QRect(60, 51, 740, 500)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TPPAttendeePrompt::anchoredPlace(c.x, c.y, 100, 20, 750, 500, 800, 600), c.place);
    }
}

// The tree's definition says how a picked group narrows the list: by a formula filtering the
// rows held, or by a new fetch with the group's value as a parameter.
struct TreeCase {
    const char* what;
    const char* definition; // replaces the sample's FILTERVALUE attribute of the TREE
    int fetches;            // list fetches while picking a group and then the root
};

class LookupTreeWorld : public LookupWindowWorld, public ::testing::WithParamInterface<TreeCase> {
protected:
    void beforeLogin() override {
        exec(QStringLiteral("update s_action set actiondef = replace(actiondef, "
                            "'FILTERVALUE=\"&apos;customerid = &apos; + groupid\"', '%1') where actionid = 30")
                 .arg(QString::fromUtf8(GetParam().definition)));
        exec(QStringLiteral("update s_attribute set attributedef = replace(attributedef, "
                            "'PROGID=\"PPDOMAINDATASETSVR\"', 'PROGID=\"LookupTestCountingSvr\"') "
                            "where ecode = 'LOOKUPDS'"));
    }
};

TEST_P(LookupTreeWorld, PickingAGroupNarrowsTheRowsAndTheRootShowsAll) {
    QStringList labels, afterGroup, afterRoot;
    bool treeShown = false;
    int fetches = 0;
    prompt(
        [&](TPPAttendeePrompt* w) {
            treeShown = !w->Panel5->isHidden();
            QTreeWidgetItem* top = w->cxTreeView1->topLevelItem(0);
            ASSERT_NE(top, nullptr);
            labels << top->text(0);
            for (int i = 0; i < top->childCount(); ++i)
                labels << top->child(i)->text(0);
            LookupCountingSvr::fetches = 0;
            w->cxTreeView1->setCurrentItem(top->child(1));
            afterGroup = shownCodes();
            w->cxTreeView1->setCurrentItem(top);
            afterRoot = shownCodes();
            fetches = LookupCountingSvr::fetches;
        },
        nullptr);
    EXPECT_TRUE(treeShown);
    EXPECT_EQ(labels, (QStringList{"全部", "华北贸易有限公司", "江南电子厂", "O'Neil Trading"}));
    EXPECT_EQ(afterGroup, QStringList{QStringLiteral("C002")});
    EXPECT_EQ(afterRoot, (QStringList{"C001", "C002", "C003"}));
    EXPECT_EQ(fetches, GetParam().fetches);
}

INSTANTIATE_TEST_SUITE_P(
    Groups, LookupTreeWorld,
    ::testing::Values(TreeCase{"filter", "FILTERVALUE=\"&apos;customerid = &apos; + groupid\"", 0},
                      TreeCase{"fetch", "RETRIEVE=\"TRUE\" FILTER=\"customerid\" FILTERVALUE=\"groupid\"", 2}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(LookupWindowWorld, TreeRowsThatAreTheirOwnAncestorsAreLeftOut) {
    // Rows as ID, parent: 1 under the root, 2 under 1, 3 under 2, a row 1 under 3 (a cycle
    // back to the top) and a row 2 naming itself as its parent.
    QStringList paths;
    prompt(
        [&](TPPAttendeePrompt* w) {
            setTreeRows({{1, 0}, {2, 1}, {3, 2}, {1, 3}, {2, 2}});
            w->updateTree();
            std::function<void(QTreeWidgetItem*, QString)> walk = [&](QTreeWidgetItem* item, QString path) {
                path += QLatin1Char('/') + item->text(0);
                paths << path;
                for (int i = 0; i < item->childCount(); ++i)
                    walk(item->child(i), path);
            };
            walk(w->cxTreeView1->topLevelItem(0), QString());
        },
        nullptr);
    EXPECT_EQ(paths, (QStringList{"/全部", "/全部/G1", "/全部/G1/G2", "/全部/G1/G2/G3"}));
}

TEST_F(LookupWindowWorld, TheTreeShowsFolderPicturesForGroupsWithChildrenAndItemPicturesForTheRest) {
    withMainWindow();
    PPFrameSvr* frame = pp->MDIFrmSvr;
    ASSERT_NE(frame, nullptr);
    struct Case {
        const char* what;
        std::function<void()> arrange; // the tree's rows
        const char* pictures;          // each item's label and picture, depth first
    };
    const Case cases[] = {
        {"the sample's groups at the top", [] {},
         "全部=folder 华北贸易有限公司=item 江南电子厂=item O'Neil Trading=item"},
        {"nested groups",
         [&] {
             setTreeRows({{1, 0}, {2, 1}, {3, 0}});
         },
         "全部=folder G1=folder G2=item G3=item"},
        {"a tree without rows: the root alone", [&] { setTreeRows({}); }, "全部=item"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList pictures;
        prompt(
            [&](TPPAttendeePrompt* w) {
                const QIcon folder = frame->GetImage16(frame->GetImageIndex16(QStringLiteral("TB_Folder.bmp")));
                const QIcon item = frame->GetImage16(frame->GetImageIndex16(QStringLiteral("qv_item.ico")));
                ASSERT_FALSE(folder.isNull());
                ASSERT_FALSE(item.isNull());
                c.arrange();
                w->updateTree();
                std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* node) {
                    const qint64 key = node->icon(0).cacheKey();
                    pictures << node->text(0) + QLatin1Char('=') +
                                    (key == folder.cacheKey() ? "folder"
                                     : key == item.cacheKey() ? "item"
                                                              : "other");
                    for (int i = 0; i < node->childCount(); ++i)
                        walk(node->child(i));
                };
                walk(w->cxTreeView1->topLevelItem(0));
            },
            nullptr);
        EXPECT_EQ(pictures.join(QLatin1Char(' ')), QString::fromUtf8(c.pictures));
    }
}

// The lookup list counts its fetches.
class CountedLookupWorld : public LookupWindowWorld {
protected:
    void beforeLogin() override {
        exec(QStringLiteral("update s_attribute set attributedef = replace(attributedef, "
                            "'PROGID=\"PPDOMAINDATASETSVR\"', 'PROGID=\"LookupTestCountingSvr\"') "
                            "where ecode = 'LOOKUPDS'"));
    }
};

TEST_F(CountedLookupWorld, TheQueryButtonFetchesOnceWithTheConditionsChosenAndKeepsTheLookupsOwn) {
    struct Case {
        const char* what;
        const char* code; // the customer code condition; none: the editor is cancelled
        QStringList shown;
        int fetches;
    };
    const Case cases[] = {
        {"a condition chosen", "C002", {"C002"}, 1},
        {"cancelled", nullptr, {"C001", "C002", "C003"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList shown, refreshed;
        int fetches = -1;
        prompt(
            [&](TPPAttendeePrompt* w) {
                LookupCountingSvr::fetches = 0;
                onModal<TPPDataSetCond>([&](TPPDataSetCond* dialog) {
                    PPDataSetCondEditor* e = dialog->Editor();
                    ASSERT_TRUE(QTest::qWaitFor([&] { return e->GetLoaded(); }));
                    if (!c.code) {
                        dialog->cxButton4->click();
                        return;
                    }
                    int row = 0;
                    while (row < e->GetParamRowCount() && e->GetParamCode(row) != QLatin1String("ecode"))
                        ++row;
                    ASSERT_LT(row, e->GetParamRowCount());
                    e->GetParamRow(row)->MaskEdit1->setText(QString::fromLatin1(c.code));
                    dialog->cxButton1->click();
                });
                w->bt_Locate->click();
                fetches = LookupCountingSvr::fetches;
                shown = shownCodes();
                // The lookup's own parameters are back: a refresh fetches all rows again.
                w->bt_fresh->click();
                refreshed = shownCodes();
            },
            nullptr);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(fetches, c.fetches);
        EXPECT_EQ(refreshed, (QStringList{"C001", "C002", "C003"}));
    }
}

// A fetch that fails under the lookup's buttons, "刷新" and the query: the error is shown in the
// system message window and the window stays open; the next click fetches, and a row chosen then
// is answered.
TEST_F(CountedLookupWorld, AFailingFetchUnderAButtonIsShownAndTheWindowStaysUsable) {
    const struct {
        const char* what;
        std::function<void(TPPAttendeePrompt*)> click;
    } cases[] = {
        {"refresh", [](TPPAttendeePrompt* w) { w->bt_fresh->click(); }},
        {"query",
         [this](TPPAttendeePrompt* w) {
             onModal<TPPDataSetCond>([&](TPPDataSetCond* dialog) {
                 PPDataSetCondEditor* e = dialog->Editor();
                 ASSERT_TRUE(QTest::qWaitFor([&] { return e->GetLoaded(); }));
                 dialog->cxButton1->click();
             });
             w->bt_Locate->click();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList asked;
        bool open = false;
        QStringList shown;
        const QString answer = prompt(
            [&](TPPAttendeePrompt* w) {
                user.asked.clear();
                LookupCountingSvr::failing = true;
                c.click(w);
                LookupCountingSvr::failing = false;
                asked = user.asked;
                open = w->isVisible();
                c.click(w);
                shown = shownCodes();
                QTest::keyClicks(w->ed_Key, QStringLiteral("2"));
                w->bt_OK->click();
            },
            nullptr);
        EXPECT_EQ(asked, QStringList{QStringLiteral("sys:查询失败")});
        EXPECT_TRUE(open);
        EXPECT_EQ(shown, (QStringList{"C001", "C002", "C003"}));
        EXPECT_EQ(answer, QStringLiteral("2"));
    }
}

TEST_F(LookupWindowWorld, SaveAsWritesTheRowsShownToTheFileTheUserNames) {
    // The action names no print format: its display format LIST is the one offered.
    struct Case {
        const char* what;
        const char* typed; // the search text (the customer ID)
        const char* file;  // the user's answer in the save dialog; empty: cancelled
        QStringList codes; // the rows written
    };
    const Case cases[] = {
        {"all rows", "", "all.xls", {"C001", "C002", "C003"}},
        {"the rows the search leaves", "2", "shown.xls", {"C002"}},
        {"cancelled", "", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        user.asked.clear();
        user.saveAnswer = *c.file ? profile.home() + QString::fromLatin1(c.file) : QString();
        prompt(
            [&](TPPAttendeePrompt* w) {
                QTest::keyClicks(w->ed_Key, QString::fromLatin1(c.typed));
                w->cb_saveas->click();
            },
            nullptr);
        EXPECT_EQ(user.asked.filter(QStringLiteral("save:")).size(), 1);
        if (!*c.file)
            continue;
        // A workbook: the column labels, then the rows.
        QVWorkbook book;
        ASSERT_EQ(errorText([&] { QVXlsxReader::load(user.saveAnswer, book); }), QStringLiteral("<no error>"));
        QStringList codes;
        for (int row = 2; row <= book.lastRow(); ++row)
            codes << book.text(1, row);
        EXPECT_EQ(codes, c.codes);
    }
}

TEST_F(LookupWindowWorld, LocatingTheCurrentValueShowsAllRowsAgainAndKeepsTheChosenRows) {
    // The list narrowed to C003 by a search; a multiple lookup has C002 in its chosen rows.
    struct Case {
        const char* what;
        bool multiple;
        const char* current;
        int recNo; // the list's current record afterwards
        QStringList shown, chosen;
    };
    const Case cases[] = {
        {"single: the first row starting with the value", false, " 2", 2, {"C001", "C002", "C003"}, {}},
        {"single: no such row leaves the first", false, "9", 1, {"C001", "C002", "C003"}, {}},
        {"multiple: the first row, the chosen rows still shown", true, "3", 1, {"C001", "C003"}, {"C002"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int recNo = 0;
        QStringList shown, chosen;
        prompt(
            [&](TPPAttendeePrompt* w) {
                if (c.multiple) {
                    req()->DS->SetSelectedRecNo(QStringLiteral("2"));
                    w->cb_Down->click();
                }
                QTest::keyClicks(w->ed_Key, QStringLiteral("3"));
                ASSERT_EQ(shownCodes(), QStringList{QStringLiteral("C003")});
                w->LocateFirstRecord(QString::fromLatin1(c.current), QString());
                recNo = req()->DS->GetDataSet()->GetDS()->recNo();
                shown = shownCodes();
                if (c.multiple)
                    chosen = shownCodes(w->GetChosenSvr());
            },
            nullptr, nullptr, nullptr, c.multiple);
        EXPECT_EQ(recNo, c.recNo);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(chosen, c.chosen);
    }
}

TEST_F(LookupWindowWorld, AMultipleLookupWithItsChosenPaneClosedAnswersTheListsSelection) {
    // The local setting keeps whether the pane is open, for every lookup alike.
    struct Case {
        const char* what;
        const char* setting; // before the opening
        const char* selected;
        bool doubleClick; // else OK
        bool closePane;   // the user drags the pane shut
        bool paneOpen;    // at opening
        bool openAfterAction;
        const char* answer; // after OK, which ends a window still open
        const char* settingAfter;
    };
    const Case cases[] = {
        {"open: OK answers the pane, empty", "TRUE", "1~3", false, false, true, false, "", "TRUE"},
        {"closed: OK answers the list's selection", " false ", "1~3", false, false, false, false, "1~3", "FALSE"},
        {"closed: a double click takes the row", "FALSE", "2", true, false, false, false, "2", "FALSE"},
        {"closed by the user: the list's selection, and kept closed", "TRUE", "1~3", false, true, true, false, "1~3",
         "FALSE"},
        // Last, as closing puts the chosen row back at the end of the list.
        {"open: a double click moves the row into the pane", "TRUE", "2", true, false, true, true, "2", "TRUE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pp->GetMarketplace()->SetLocalParam(QStringLiteral("ATTENDEE"), QStringLiteral("MUTISELECTWINDOW"),
                                            QString::fromLatin1(c.setting));
        bool paneOpen = false, openAfter = false;
        const QString answer = prompt(
            [&](TPPAttendeePrompt* w) {
                paneOpen = w->paneOpen();
                if (c.closePane)
                    w->cxSplitter1->setSizes({500, 0});
                req()->DS->SetSelectedRecNo(QString::fromLatin1(c.selected));
                if (c.doubleClick)
                    req()->DS->DblClickRecord(req()->DS, nullptr);
                else
                    w->bt_OK->click();
                openAfter = w->isVisible();
                if (openAfter)
                    w->bt_OK->click();
            },
            nullptr, nullptr, nullptr, true);
        EXPECT_EQ(paneOpen, c.paneOpen);
        EXPECT_EQ(openAfter, c.openAfterAction);
        EXPECT_EQ(answer, QString::fromLatin1(c.answer));
        EXPECT_EQ(pp->GetMarketplace()->GetLocalParam(QStringLiteral("ATTENDEE"), QStringLiteral("MUTISELECTWINDOW")),
                  QString::fromLatin1(c.settingAfter));
        EXPECT_EQ(column(req()->DS->GetDataSet(), "ecode").size(), 3);
    }
}

} // namespace
