// The data-set service bound to its display format: the format class chosen by a format text's
// style or by the host's kind, what the service passes on to its format, the row operations other
// services call, and the panel format showing an order of QVDEMO (SQLite, in process).
#include "DataSetTestWorld.h"

#include "client/base/dataset/PPDataSetEventListener.h"
#include "client/base/dataset/PPExpTkParserDataSetSvr.h"
#include "client/base/formats/PPDataSetCFormatPanel.h"
#include "client/base/kernel/PPException.h"
#include "client/base/kernel/QVECTools.h"
#include "core/base/PCExpTkParser.h"
#include "core/base/PCStringList.h"

#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QWidget>

namespace {

// A recording format of a given kind that also notes the binding and row calls of its service.
class BindingFormat : public WatchingFormat {
public:
    BindingFormat(PPDomainDataSetSvr* service, int kind, bool grid, bool* gone = nullptr)
        : WatchingFormat(service, gone), kind_(kind), grid_(grid) {}
    int GetKindCode() override { return kind_; }
    bool IsGridFormat() override { return grid_; }
    void SetFormatStr(const QString& text) override {
        add("SetFormatStr", text);
        WatchingFormat::SetFormatStr(text);
    }
    void SetControl(QWidget* control) override {
        add("SetControl", control ? control->objectName() : QStringLiteral("none"));
        WatchingFormat::SetControl(control);
    }
    void Resize() override { add("Resize"); }
    void setEnabled(bool on) override {
        add("setEnabled", on);
        WatchingFormat::setEnabled(on);
    }
    void SetReadOnly(bool on) override { add("SetReadOnly", on); }
    void ScrollToRec(int recNo) override { add("ScrollToRec", QString::number(recNo)); }
    void SetPromptButton(const QString& columns) override { add("SetPromptButton", columns); }
    void SetFilter(const QString& filter) override { add("SetFilter", filter); }
    void SetEnableDelete(bool on) override { add("SetEnableDelete", on); }
    void SetEnableInert(bool on) override { add("SetEnableInert", on); }
    void SetEnableEdit(bool on) override { add("SetEnableEdit", on); }

private:
    void add(const char* call, const QString& argument = QString()) {
        log << QString::fromLatin1(call) + (argument.isEmpty() ? QString() : QLatin1Char(':') + argument);
    }
    void add(const char* call, bool on) { add(call, on ? QStringLiteral("true") : QStringLiteral("false")); }
    int kind_;
    bool grid_;
};

// The class name of the service's format, or "none".
QString formatClass(PPDomainDataSetSvr* service) {
    auto* format = dynamic_cast<QObject*>(service->GetFormat());
    return format ? QString::fromLatin1(format->metaObject()->className()) : QStringLiteral("none");
}

QString formatText(const char* style) {
    return QStringLiteral("<FORMAT CODE='F' STYLE='%1'><OBJECT TYPE='COL' CODE='ecode'/></FORMAT>")
        .arg(QString::fromUtf8(style));
}

// A host widget of a kind.
std::unique_ptr<QWidget> host(const char* kind, const char* name = "host") {
    auto widget = std::make_unique<QWidget>();
    widget->setObjectName(QString::fromLatin1(name));
    if (kind)
        widget->setProperty("qvHostKind", QString::fromLatin1(kind));
    return widget;
}

// Answers MYNAME and counts how often it is asked for COUNTME, which it leaves to others.
class CountingParser : public PCExpTkParser {
public:
    PCVariant GetValueOfToken(const QString& token, PCVariantArray&, bool& handled) override {
        const QString name = token.trimmed().toUpper();
        handled = name == QLatin1String("MYNAME");
        if (name == QLatin1String("COUNTME"))
            ++asked;
        return handled ? PCVariant(7) : PCVariant();
    }
    int asked = 0;
};

// Refuses deletes and the end of a retrieval while it is told to.
class RefusingListener : public PPDataSetEventListener {
public:
    using PPDataSetEventListener::PPDataSetEventListener;
    void beforeDeleteRec() override {
        if (refuse)
            throw PPException(QStringLiteral("不能删除"), nullptr);
    }
    void afterRetrieve() override {
        if (refuse)
            throw PPException(QStringLiteral("不能打开"), nullptr);
    }
    void beforeFieldChange(QVField*) override {
        if (refuse)
            throw PPException(QStringLiteral("不能修改"), nullptr);
    }
    bool refuse = false;
};

} // namespace

TEST_F(DataSetWorld, EachStyleGivesItsFormatClassAndKeepsAFormatOfItsKind) {
    login("admin", "admin");
    const struct {
        const char* before; // the style set first ("" none)
        const char* style;
        const char* className;
        int kind;
        bool kept; // the format set first is still the service's
    } cases[] = {
        {"", "PANEL", "PPDataSetCFormatPanel", 0, false},
        {"", " stringgrid ", "PPDataSetCFormatEQGrid", 3, false},
        {"", "Cross", "PPDataSetCFormatEQGridCrossTable", 3, false},
        {"", "CARD", "PPDataSetCFormatEQGridCard", 3, false},
        // Cards and grids share the host kind but not the format: a switch makes the other.
        {"CARD", "STRINGGRID", "PPDataSetCFormatEQGrid", 3, false},
        {"STRINGGRID", "CARD", "PPDataSetCFormatEQGridCard", 3, false},
        {"CARD", "CARD", "PPDataSetCFormatEQGridCard", 3, true},
        {"CROSS", "STRINGGRID", "PPDataSetCFormatEQGridCrossTable", 3, true},
        {"CROSS", "CROSS", "PPDataSetCFormatEQGridCrossTable", 3, false},
        {"STRINGGRID", "CROSS", "PPDataSetCFormatEQGridCrossTable", 3, false},
        {"PANEL", "PANEL", "PPDataSetCFormatPanel", 0, true},
        {"PANEL", "STRINGGRID", "PPDataSetCFormatEQGrid", 3, false},
        {"CARD", "PANEL", "PPDataSetCFormatPanel", 0, false},
    };
    for (const auto& c : cases) {
        const QString name = QString::fromLatin1(c.before) + QStringLiteral("->") + QString::fromLatin1(c.style);
        WatchedDataSetSvr* orders = service("DATA");
        const auto widget = host("TcxGrid");
        bool firstGone = false;
        if (*c.before) {
            orders->SetFormat(formatText(c.before));
            orders->SetControl(widget.get());
            QObject::connect(dynamic_cast<QObject*>(orders->GetFormat()), &QObject::destroyed,
                             [&firstGone] { firstGone = true; });
        }
        const QString text = formatText(c.style);
        orders->SetFormat(QStringLiteral("  ") + text + QStringLiteral("\n"));
        EXPECT_EQ(formatClass(orders), QString::fromLatin1(c.className)) << s(name);
        ASSERT_NE(orders->GetFormat(), nullptr) << s(name);
        EXPECT_EQ(orders->GetFormat()->GetKindCode(), c.kind) << s(name);
        // The text as the format took it (a bound grid's own GetFormatStr adds its stored view).
        auto* format = dynamic_cast<PPDataSetCFormat*>(orders->GetFormat());
        ASSERT_NE(format, nullptr) << s(name);
        EXPECT_EQ(format->PPDataSetCFormat::GetFormatStr(), text) << s(name);
        if (*c.before) {
            EXPECT_EQ(firstGone, !c.kept) << s(name);
            // A kept format keeps its host; a new one has none until it is given one.
            EXPECT_EQ(orders->GetControl(), c.kept ? widget.get() : nullptr) << s(name);
        }
        // The replaced format is gone from the service too.
        EXPECT_EQ(orders->GetFormatCount(), 1) << s(name);
    }

    // The empty text: nothing without a format, the format's text emptied with one.
    WatchedDataSetSvr* orders = service("DATA");
    orders->SetFormat(QStringLiteral(" \n "));
    EXPECT_EQ(orders->GetFormat(), nullptr);
    orders->SetFormat(formatText("CARD"));
    PPDataSetFormat* card = orders->GetFormat();
    orders->SetFormat(QString());
    EXPECT_EQ(orders->GetFormat(), card);
    EXPECT_EQ(card->GetFormatStr(), QString());
}

TEST_F(DataSetWorld, AnUnknownStyleOrHostKindIsRefusedWithItsText) {
    login("admin", "admin");
    const struct {
        const char* name;
        bool withFormat; // a grid format set before
        std::function<void(PPDomainDataSetSvr*)> run;
        const char* message;
        const char* className; // of the service's format afterwards
    } cases[] = {
        {"style", false, [](PPDomainDataSetSvr* s) { s->SetFormat(formatText(" Tree ")); },
         "数据不兼容此类型格式 Tree ", "none"},
        // A format of another style is destroyed before the refusal.
        {"style over a grid", true, [](PPDomainDataSetSvr* s) { s->SetFormat(formatText("TREE")); },
         "数据不兼容此类型格式TREE", "none"},
        {"no style", false, [](PPDomainDataSetSvr* s) { s->SetFormat(QStringLiteral("<FORMAT CODE='F'/>")); },
         "数据不兼容此类型格式", "none"},
        {"host", false, [](PPDomainDataSetSvr* s) { s->SetControl(host("TListView").get()); },
         "数据不兼容此类型控件TListView", "none"},
        {"untagged host", false, [](PPDomainDataSetSvr* s) { s->SetControl(host(nullptr).get()); },
         "数据不兼容此类型控件", "none"},
        // Once there is a format its kind is not checked against the host.
        {"host of a format", true, [](PPDomainDataSetSvr* s) { s->SetControl(host("TListView").get()); }, "<no error>",
         "PPDataSetCFormatEQGrid"},
    };
    for (const auto& c : cases) {
        WatchedDataSetSvr* orders = service("DATA");
        if (c.withFormat)
            orders->SetFormat(formatText("STRINGGRID"));
        EXPECT_EQ(errorText([&] { c.run(orders); }), QString::fromUtf8(c.message)) << c.name;
        EXPECT_EQ(formatClass(orders), QString::fromLatin1(c.className)) << c.name;
        EXPECT_EQ(orders->GetFormatCount(), orders->GetFormat() ? 1 : 0) << c.name;
    }
}

TEST_F(DataSetWorld, AHostOfAKindGetsItsFormatAndAnyHostTheFormatThereIs) {
    login("admin", "admin");
    const struct {
        const char* kind;
        const char* className;
    } cases[] = {{"TPanel", "PPDataSetCFormatPanel"}, {"TcxGrid", "PPDataSetCFormatEQGrid"}};
    for (const auto& c : cases) {
        WatchedDataSetSvr* orders = service("DATA");
        const auto widget = host(c.kind);
        orders->SetControl(widget.get());
        EXPECT_EQ(formatClass(orders), QString::fromLatin1(c.className)) << c.kind;
        EXPECT_EQ(orders->GetControl(), widget.get()) << c.kind;
        // The format text afterwards keeps the format and its host when of its kind.
        PPDataSetFormat* format = orders->GetFormat();
        orders->SetFormat(formatText(format->GetKindCode() == 0 ? "PANEL" : "STRINGGRID"));
        EXPECT_EQ(orders->GetFormat(), format) << c.kind;
        EXPECT_EQ(orders->GetControl(), widget.get()) << c.kind;
        orders->SetControl(nullptr);
        EXPECT_EQ(orders->GetControl(), nullptr) << c.kind;
        EXPECT_EQ(orders->GetFormat(), format) << c.kind;
    }
    // A grid host given to a panel format stays with the panel.
    WatchedDataSetSvr* orders = service("DATA");
    orders->SetFormat(formatText("PANEL"));
    const auto grid = host("TcxGrid");
    orders->SetControl(grid.get());
    EXPECT_EQ(formatClass(orders), QStringLiteral("PPDataSetCFormatPanel"));
    EXPECT_EQ(orders->GetControl(), grid.get());
}

TEST_F(DataSetWorld, TheServicePassesBindingAndRowCallsToItsFormat) {
    login("admin", "admin");
    WatchedDataSetSvr* orders = service("DATA");
    const auto widget = host("TPanel");

    // Deleting and inserting are allowed at start, editing is not.
    EXPECT_TRUE(orders->getEnableDelete());
    EXPECT_TRUE(orders->getEnableInsert());
    EXPECT_FALSE(orders->getEnableEdit());

    // Without a format each call does nothing and answers nothing.
    orders->SetControl(nullptr);
    orders->Resize();
    orders->SetCol(QStringLiteral("memo"));
    orders->setEnabled(true);
    orders->FocusLast();
    orders->ScrollToRec(2);
    orders->SetPromptButton(QStringLiteral("memo"));
    orders->SetFormatFilter(QStringLiteral("amount > 1"));
    orders->setEnableEdit(true);
    EXPECT_FALSE(orders->getEnabled());
    EXPECT_EQ(orders->GetControl(), nullptr);
    EXPECT_EQ(orders->GetEditableColsList(), nullptr);
    EXPECT_EQ(orders->PointToRow(QPoint(3, 4)), -1);
    EXPECT_EQ(orders->GetFormat(), nullptr);

    orders->Retrieve();
    bool gone = false;
    auto* format = new BindingFormat(orders, 3, true, &gone);
    orders->SetCurFormat(format);
    format->GetEditableColsList()->Add(QStringLiteral("ecode"));
    format->GetEditableColsList()->Add(QStringLiteral("memo"));
    const QString gridText = formatText("STRINGGRID");
    const struct {
        const char* call;
        std::function<QString()> run; // its answer
        const char* answer;
        const char* heard; // by the format, its data-change calls aside
    } cases[] = {
        {"SetControl", [&] { return orders->SetControl(widget.get()), QString(); }, "",
         "SetControl:host FreshData:false"},
        {"GetControl", [&] { return orders->GetControl()->objectName(); }, "host", ""},
        // A format text of its kind keeps the format and its host.
        {"SetFormat", [&] { return orders->SetFormat(gridText), orders->GetControl()->objectName(); }, "host",
         "SetFormatStr:<FORMAT CODE='F' STYLE='STRINGGRID'><OBJECT TYPE='COL' CODE='ecode'/></FORMAT>"},
        {"SetFormat empty", [&] { return orders->SetFormat(QStringLiteral("  ")), QString(); }, "", "SetFormatStr"},
        {"SetControl none", [&] { return orders->SetControl(nullptr), QString(); }, "", "SetControl:none"},
        {"SetControl none again", [&] { return orders->SetControl(nullptr), QString(); }, "", ""},
        {"Resize", [&] { return orders->Resize(), QString(); }, "", "Resize"},
        {"SetCol", [&] { return orders->SetCol(QStringLiteral("memo")), QString(); }, "", "SetActiveColName:memo"},
        {"setEnabled", [&] { return orders->setEnabled(false), QString::number(orders->getEnabled()); }, "0",
         "setEnabled:false"},
        {"SetReadOnly", [&] { return orders->SetReadOnly(false), QString::number(orders->GetReadOnly()); }, "0",
         "SetReadOnly:false"},
        // The empty format text emptied the format's lists: the editable columns are given again.
        {"editable columns",
         [&] {
             format->GetEditableColsList()->Add(QStringLiteral("ecode"));
             format->GetEditableColsList()->Add(QStringLiteral("memo"));
             return QString();
         },
         "", ""},
        {"FocusLast", [&] { return orders->FocusLast(), QString(); }, "", "SetActiveColName:memo SetFocus:true"},
        {"GetEditableColsList", [&] { return orders->GetEditableColsList()->Strings(0); }, "ecode", ""},
        {"ScrollToRec", [&] { return orders->ScrollToRec(3), QString(); }, "", "ScrollToRec:3"},
        {"SetPromptButton", [&] { return orders->SetPromptButton(QStringLiteral("memo~ecode")), QString(); }, "",
         "SetPromptButton:memo~ecode"},
        {"SetFormatFilter", [&] { return orders->SetFormatFilter(QStringLiteral("amount > 1")), QString(); }, "",
         "SetFilter:amount > 1"},
        {"PointToRow", [&] { return QString::number(orders->PointToRow(QPoint(1, 1))); }, "-1", ""},
        {"setEnableDelete", [&] { return orders->setEnableDelete(false), QString::number(orders->getEnableDelete()); },
         "0", "SetEnableDelete:false"},
        {"setEnableInsert", [&] { return orders->setEnableInsert(false), QString::number(orders->getEnableInsert()); },
         "0", "SetEnableInert:false"},
        {"setEnableEdit", [&] { return orders->setEnableEdit(true), QString::number(orders->getEnableEdit()); }, "1",
         "SetEnableEdit:true"},
    };
    for (const auto& c : cases) {
        format->log.clear();
        EXPECT_EQ(valueOrError(c.run), QString::fromLatin1(c.answer)) << c.call;
        EXPECT_EQ(format->withoutDataChanges().join(QLatin1Char(' ')), QString::fromLatin1(c.heard)) << c.call;
    }
    EXPECT_EQ(orders->GetFormat(), format);

    // An empty editable list leaves the focus alone.
    format->GetEditableColsList()->Clear();
    format->log.clear();
    orders->FocusLast();
    EXPECT_TRUE(format->log.isEmpty());

    // The allowances reach only a grid format, and outlive the format they were given to.
    auto* panelLike = new BindingFormat(orders, 0, false);
    orders->SetCurFormat(panelLike);
    orders->setEnableDelete(true);
    EXPECT_TRUE(panelLike->log.isEmpty());
    EXPECT_TRUE(orders->getEnableDelete());
    orders->SetFormat(formatText("CARD")); // the panel-like format goes, a card comes
    EXPECT_EQ(formatClass(orders), QStringLiteral("PPDataSetCFormatEQGridCard"));
    EXPECT_FALSE(gone); // a format that was not the current one stays
    EXPECT_EQ(orders->GetFormatCount(), 2);
}

TEST_F(DataSetWorld, DeleteRowDeletesOneRecordAndLeavesTheReadOnlyStateAsTheServiceSays) {
    login("admin", "admin");
    const struct {
        int recNo;
        bool readOnly;
        bool refuse; // a listener refuses the delete
        const char* ids;
        const char* heard;
        const char* error;
    } cases[] = {
        {2, true, false, "1,3", "AcceptText:busy FreshData:true", "<no error>"},
        {3, false, false, "1,2", "AcceptText:busy FreshData:true", "<no error>"},
        // Beyond the records or below the first: only the pending input is taken over.
        {4, true, false, "1,2,3", "AcceptText:busy", "<no error>"},
        {0, false, false, "1,2,3", "AcceptText:busy", "<no error>"},
        {1, true, true, "1,2,3", "AcceptText:busy", "不能删除"},
    };
    for (const auto& c : cases) {
        WatchedDataSetSvr* orders = service("DATA");
        RefusingListener listener(orders, QString());
        orders->Retrieve();
        orders->SetReadOnly(c.readOnly);
        struct BusyFormat : BindingFormat {
            using BindingFormat::BindingFormat;
            void AcceptText() override {
                log << (GetDataSetSvr()->getIsBusy() ? QStringLiteral("AcceptText:busy")
                                                     : QStringLiteral("AcceptText"));
            }
        };
        auto* format = new BusyFormat(orders, 3, true);
        orders->SetCurFormat(format);
        format->log.clear();
        listener.refuse = c.refuse;
        EXPECT_EQ(errorText([&] { orders->DeleteRow(c.recNo); }), QString::fromUtf8(c.error)) << c.recNo;
        EXPECT_EQ(column(orders->GetDataSet(), "orderid").join(QLatin1Char(',')), QString::fromLatin1(c.ids))
            << c.recNo;
        EXPECT_EQ(format->withoutDataChanges().join(QLatin1Char(' ')), QString::fromLatin1(c.heard)) << c.recNo;
        EXPECT_EQ(orders->GetDataSet()->GetDS()->readOnly(), c.readOnly) << c.recNo;
        EXPECT_FALSE(orders->getIsBusy()) << c.recNo;
    }
}

TEST_F(DataSetWorld, TheWholeDataTravelsAsXmlWithTheControlsOnAgainWhateverHappens) {
    login("admin", "admin");
    WatchedDataSetSvr* source = service("DATA");
    source->Retrieve();
    source->GetDataSet()->GetDS()->setRecNo(3);
    const QString xml = source->GetXMLData();

    WatchedDataSetSvr* orders = service("DATA");
    RefusingListener listener(orders, QString());
    auto* format = new BindingFormat(orders, 3, true);
    orders->SetCurFormat(format);
    orders->SetXMLData(xml);
    EXPECT_EQ(column(orders->GetDataSet(), "orderid"), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(format->withoutDataChanges().join(QLatin1Char(' ')),
              QStringLiteral("DisableControls DataContentChange EnableControls"));
    EXPECT_FALSE(orders->GetControlsDisabled());

    // A load that fails (here the after-open handling's listener) switches the controls on again.
    listener.refuse = true;
    format->log.clear();
    EXPECT_EQ(errorText([&] { orders->SetXMLData(xml); }), QStringLiteral("不能打开"));
    EXPECT_EQ(format->withoutDataChanges().join(QLatin1Char(' ')), QStringLiteral("DisableControls EnableControls"));
    EXPECT_FALSE(orders->GetControlsDisabled());

    // The data set's own switch: switched on again, the view is refreshed; the format's own
    // switch is not touched.
    const struct {
        bool disabled;
        bool answer;
        const char* heard;
    } switches[] = {{true, true, ""}, {false, false, "FreshData:false"}};
    for (const auto& s : switches) {
        format->log.clear();
        orders->SetControlsDisabled(s.disabled);
        EXPECT_EQ(orders->GetControlsDisabled(), s.answer) << s.disabled;
        EXPECT_EQ(format->withoutDataChanges().join(QLatin1Char(' ')), QString::fromLatin1(s.heard)) << s.disabled;
    }
}

TEST_F(DataSetWorld, ATokenParserIsListedOnceAndCanBeTakenOut) {
    login("admin", "admin");
    WatchedDataSetSvr* orders = service("DATA");
    orders->Retrieve();
    CountingParser parser;
    const auto value = [&](const char* formula) {
        parser.asked = 0;
        return valueOrError([&] { return VariantToStr(orders->GetValues(QString::fromLatin1(formula))); });
    };
    const QString unknownMyName = value("MYNAME");
    EXPECT_NE(unknownMyName, QStringLiteral("7"));
    const struct {
        const char* step;
        std::function<void()> run;
        int asked; // how often the parser hears COUNTME
        bool answers;
    } steps[] = {
        {"registered twice",
         [&] {
             orders->RegisterTKParser(&parser);
             orders->RegisterTKParser(&parser);
         },
         1, true},
        {"taken out", [&] { orders->UnRegisterTKParser(&parser); }, 0, false},
        {"taken out again", [&] { orders->UnRegisterTKParser(&parser); }, 0, false},
        {"registered again", [&] { orders->RegisterTKParser(&parser); }, 1, true},
    };
    for (const auto& s : steps) {
        s.run();
        value("COUNTME");
        EXPECT_EQ(parser.asked, s.asked) << s.step;
        EXPECT_EQ(value("MYNAME"), s.answers ? QStringLiteral("7") : unknownMyName) << s.step;
    }

    // The service's own parser can be taken out and put back (after the others).
    EXPECT_EQ(value("_DSFORMATPATH"), QString());
    orders->FormatPath = QStringLiteral("fmt");
    EXPECT_EQ(value("_DSFORMATPATH"), QStringLiteral("fmt"));
    orders->UnRegisterTKParser(orders->GetTKParser());
    EXPECT_NE(value("_DSFORMATPATH"), QStringLiteral("fmt"));
    orders->RegisterTKParser(orders->GetTKParser());
    EXPECT_EQ(value("_DSFORMATPATH"), QStringLiteral("fmt"));
}

TEST_F(DataSetWorld, ThePanelFormatShowsTheCurrentOrderAndWritesWhatIsTyped) {
    login("admin", "admin");
    WatchedDataSetSvr* orders = service("DATA");
    orders->Retrieve();
    orders->SetReadOnly(false);
    auto panel = host("TPanel", "panel");
    panel->resize(420, 220);
    orders->SetFormat(QStringLiteral(
        "<FORMAT CODE='ORDERPANEL' STYLE='PANEL' WIDTH='420' HEIGHT='220'>"
        "<OBJECT TYPE='COL' CODE='ecode' LABEL='订单号' READONLY=' true ' VISIBLE='TRUE' X='90' Y='10' WIDTH='150' "
        "HEIGHT='32'/>"
        "<OBJECT TYPE='COL' CODE='orderdate' LABEL='订单日期' VISIBLE='TRUE' X='90' Y='50' WIDTH='150' HEIGHT='32'/>"
        "<OBJECT TYPE='COL' CODE='customername' LABEL='客户名称' VISIBLE='TRUE' X='90' Y='90' WIDTH='150' HEIGHT='32'/>"
        "<OBJECT TYPE='COL' CODE='amount' LABEL='金额' VISIBLE='TRUE' X='90' Y='130' WIDTH='150' HEIGHT='32'/>"
        "<OBJECT TYPE='COL' CODE='memo' LABEL='备注' VISIBLE='TRUE' X='90' Y='170' WIDTH='300' HEIGHT='32'/>"
        "<OBJECT TYPE='TEXT' LABEL='订单号' VISIBLE='TRUE' X='10' Y='14' WIDTH='70' HEIGHT='32'/></FORMAT>"));
    orders->SetControl(panel.get());
    auto* format = dynamic_cast<PPDataSetCFormatPanel*>(orders->GetFormat());
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->GetEditableColsList()->GetSeparatorString(),
              QStringLiteral("orderdate~customername~amount~memo"));
    const auto editor = [&](const char* code) {
        return qobject_cast<QLineEdit*>(format->GetEditor(QString::fromLatin1(code)));
    };
    const auto shown = [&] {
        QStringList texts;
        for (const char* code : {"ecode", "amount", "memo"})
            texts << editor(code)->text();
        return texts.join(QLatin1Char('|'));
    };
    EXPECT_EQ(shown(), QStringLiteral("SO202401-0001|80|首单"));
    EXPECT_EQ(editor("customername")->text(),
              orders->GetDataSet()->getFieldValue(QStringLiteral("customername")).toString());

    // Moving through the service shows the record and selects it alone.
    orders->ScrollToRec(3);
    EXPECT_TRUE(shown().startsWith(QStringLiteral("SO202401-0003|")));
    EXPECT_EQ(orders->GetSelectedRecNo(), QStringLiteral("3"));
    EXPECT_EQ(orders->GetSelectedIDs(), QStringLiteral("3"));
    orders->SetSelectedRecNo(QStringLiteral("2~3"));
    EXPECT_TRUE(shown().startsWith(QStringLiteral("SO202401-0002|")));
    orders->SetSelectedRecNo(QStringLiteral("9"));
    EXPECT_EQ(orders->GetSelectedRecNo(), QStringLiteral("2"));

    // What is typed reaches the record on Enter; pending input is taken over by a row operation.
    QLineEdit* memo = editor("memo");
    QTest::keyClicks(memo, QStringLiteral("urgent"));
    QTest::keyClick(memo, Qt::Key_Return);
    EXPECT_EQ(orders->GetDataSet()->getFieldValue(QStringLiteral("memo")).toString(), QStringLiteral("urgent"));
    QTest::keyClicks(editor("amount"), QStringLiteral("5"));
    orders->DeleteRow(9);
    EXPECT_EQ(orders->GetDataSet()->getFieldValue(QStringLiteral("amount")).toString(), QStringLiteral("8505"));

    // A refused value is shown to the user and the editor shows the field's value again. The row
    // operation left the record in edit (the panel edits it again after posting): posted here, so
    // that the refused value's own edit shows.
    orders->GetDataSet()->endEdit();
    RefusingListener refusing(orders, QString());
    refusing.refuse = true;
    market.messages.clear();
    QTest::keyClicks(memo, QStringLiteral("!"));
    QTest::keyClick(memo, Qt::Key_Return);
    refusing.refuse = false;
    EXPECT_EQ(market.messages, QStringList{QStringLiteral("输入错误:不能修改")});
    EXPECT_EQ(memo->text(), QStringLiteral("urgent"));
    EXPECT_FALSE(orders->GetDataSet()->GetDS()->editing());
    EXPECT_EQ(orders->GetDataSet()->getFieldValue(QStringLiteral("memo")).toString(), QStringLiteral("urgent"));

    // Read-only as the service and the column say.
    EXPECT_TRUE(editor("ecode")->isReadOnly());
    EXPECT_FALSE(memo->isReadOnly());
    orders->SetReadOnly(true);
    EXPECT_TRUE(memo->isReadOnly());
    orders->SetReadOnly(false);

    orders->ScrollToRec(1);
    panel->show();
    QDir().mkpath(QStringLiteral("screenshots"));
    EXPECT_TRUE(panel->grab().save(QStringLiteral("screenshots/OrderPanelFormat.png")));

    // Unbound the editors leave the host and live on; bound again they are back on it; a new
    // format text makes new ones.
    QPointer<QLineEdit> gone = memo;
    orders->SetControl(nullptr);
    ASSERT_FALSE(gone.isNull());
    EXPECT_EQ(memo->parentWidget(), nullptr);
    orders->SetControl(panel.get());
    EXPECT_EQ(memo->parentWidget(), panel.get());
    EXPECT_TRUE(memo->isVisibleTo(panel.get()));
    orders->SetFormat(QStringLiteral("<FORMAT STYLE='PANEL'><OBJECT TYPE='COL' CODE='amount'/></FORMAT>"));
    EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(orders->GetFormat(), format);
    EXPECT_EQ(format->GetEditor(QStringLiteral("memo")), nullptr);
    EXPECT_EQ(editor("amount")->text(), QStringLiteral("80"));
    // A panel replaced by a grid takes its editors with it.
    QPointer<QLineEdit> amount = editor("amount");
    orders->SetFormat(formatText("STRINGGRID"));
    EXPECT_TRUE(amount.isNull());
}
