#pragma once
// The sample enterprise served in this process, logged in as the administrator, with the order's
// edit requirement, and data-set managers over it or over a small definition of the test's own:
// the managers note where a navigation puts the focus, listeners note every edit event.
#include "DataSetTestWorld.h"

#include "appserver/enterprise/ASEnterprise.h"
#include "client/base/dataset/PPDataSetEventListener.h"
#include "client/base/documents/PPDocPrinting.h"
#include "client/edit/form/PPDomainEditReqMutiDouble.h"
#include "client/edit/form/PPEditDS.h"
#include "client/edit/form/PPEditDSBrowse.h"
#include "client/edit/form/PPEditDSMngrIReq.h"
#include "client/edit/form/PPEditEventListener.h"
#include "core/base/PCXML.h"
#include "core/meta/PCAttributeDef.h"
#include "platform/QVText.h"
#include "wrappers/QVImport/QVWorkbook.h"

#include <QCoreApplication>
#include <QFont>
#include <QGroupBox>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <vector>

// The order's manager, noting "code:column" for each navigation's target.
class NotingMngr : public PPEditDSMngrIReq {
public:
    using PPEditDSMngrIReq::PPEditDSMngrIReq;
    void FocusDataSet(PPEditDS* target, const QString& column) override {
        focused << target->GetCode() + QLatin1Char(':') + column;
        PPEditDSMngrIReq::FocusDataSet(target, column);
    }
    QStringList focused;
};

// A manager over a DATASETS text of the test, for the order's ERI.
class DefinedMngr : public PPEditDSMngr {
public:
    DefinedMngr(const QString& eri, const QString& datasets) : PPEditDSMngr(eri), doc_(datasets) { LoadDatasets(); }
    XMLNode GetDatasetsNode() override { return doc_.DocumentElement(); }
    XMLNode GetEditdsNode(const QString& code) override { return find("EDITDS", code); }
    XMLNode GetBrowsedsNode(const QString& code) override { return find("BROWSEDS", code); }
    void FocusDataSet(PPEditDS* target, const QString& column) override {
        focused << target->GetCode() + QLatin1Char(':') + column;
    }
    QStringList focused;

private:
    XMLNode find(const char* section, const QString& code) {
        for (XMLNode c = PCXML::getSubNodeByPath(doc_.DocumentElement(), QString::fromLatin1(section)).FirstChild(); c;
             c = c.NextSibling())
            if (c.IsElement() && qv::upTrim(c.Attributes(QStringLiteral("CODE"))) == qv::upTrim(code))
                return c;
        return XMLNode();
    }
    PCXML doc_;
};

// Notes each event as "name:event[:argument]" into a shared trace.
class TraceListener : public PPEditEventListener {
public:
    TraceListener(PPEditDSMngr* manager, QStringList* trace, const char* name)
        : PPEditEventListener(manager), trace_(trace), name_(QString::fromLatin1(name)) {}
    void editStatusChanged(PPEditStatus status) override { note("editStatusChanged", QString::number(status)); }
    void recCreated() override { note("recCreated"); }
    void beforeSave() override { note("beforeSave"); }
    void afterSave() override { note("afterSave"); }
    void beforeModify() override {
        note("beforeModify");
        if (refuse)
            throw Exception(QStringLiteral("不允许修改"));
    }
    void recLoaded() override { note("recLoaded"); }
    void afterModify() override { note("afterModify"); }
    void refresh() override { note("refresh"); }
    int canClose() override { return note("canClose"), answer; }
    void newEnabledChanged(bool on) override { note("newEnabledChanged", on ? "true" : "false"); }
    void doCommand(const QString& verb) override { note("doCommand", verb); }
    int answer = 1;
    bool refuse = false;

private:
    void note(const char* event, const QString& argument = QString()) {
        *trace_ << name_ + QLatin1Char(':') + QString::fromLatin1(event) +
                       (argument.isEmpty() ? QString() : QLatin1Char(':') + argument);
    }
    QStringList* trace_;
    QString name_;
};

// Counts the fetches of a service from the server.
class FetchCounter : public PPDataSetEventListener {
public:
    explicit FetchCounter(PPDomainDataSetSvr* service) : PPDataSetEventListener(service, QString()) {}
    void beforeRetrieve() override { ++fetches; }
    int fetches = 0;
};

inline QVTable* rowsOf(PPEditDSMngr* m, const char* code) {
    return m->getDSSet()->Find(QString::fromLatin1(code))->GetDataSetSvr()->GetDataSet()->GetDS();
}

// One command loads the order; the customer's orders follow the header's customer and are
// fetched only when it changes (whichever way the client reaches the server).
inline void checkOrderRecordAndCustomerList(NotingMngr* m) {
    const auto svr = [](PPEditDSMngr* on, const char* code) {
        return on->getDSSet()->Find(QString::fromLatin1(code))->GetDataSetSvr();
    };
    const auto rows = [](PPEditDSMngr* on, const char* code) { return rowsOf(on, code); };
    QStringList trace;
    new TraceListener(m, &trace, "t");
    FetchCounter fetched(svr(m, "CUSTORDERS"));
    m->RetrieveFormat();
    EXPECT_EQ(rows(m, "DATA")->recordCount(), 0);
    EXPECT_EQ(rows(m, "LINES")->recordCount(), 0);
    EXPECT_EQ(fetched.fetches, 0);

    m->RetrieveRec(QStringLiteral("1"));
    EXPECT_EQ(trace, QStringList{"t:recLoaded"});
    m->SetEditStatus(psModify);
    EXPECT_EQ(column(svr(m, "DATA")->GetDataSet(), "ecode"), QStringList{"SO202401-0001"});
    EXPECT_EQ(column(svr(m, "LINES")->GetDataSet(), "product"), (QStringList{"螺丝 M6", "螺母 M6"}));

    QVTable* head = rows(m, "DATA");
    QVTable* lines = rows(m, "LINES");
    const auto customer = [head](const PCVariant& value) {
        head->edit();
        head->fieldByName(u"customerid").setValue(value);
        head->post();
    };
    const struct {
        const char* step;
        std::function<void()> act;
        int fetches;
        QStringList listed; // the customer's orders, ecode
    } steps[] = {
        {"loaded", [] {}, 1, {"SO202401-0001"}},
        {"through the lines", [lines] { lines->last(), lines->first(); }, 1, {"SO202401-0001"}},
        {"the same customer again", [&] { customer(PCVariant(1)); }, 1, {"SO202401-0001"}},
        {"another customer", [&] { customer(PCVariant(2)); }, 2, {"SO202401-0002"}},
        {"a blank customer", [&] { customer(PCVariant()); }, 2, {}},
        {"the first one back", [&] { customer(PCVariant(1)); }, 3, {"SO202401-0001"}},
    };
    for (const auto& s : steps) {
        s.act();
        EXPECT_EQ(fetched.fetches, s.fetches) << s.step;
        EXPECT_EQ(column(svr(m, "CUSTORDERS")->GetDataSet(), "ecode"), s.listed) << s.step;
    }
    // A forced fetch goes to the server whatever the values.
    m->getBrowsedsSet()->Items(0)->RetrieveByRelations(true);
    EXPECT_EQ(fetched.fetches, 4);
}

class EditWorld : public DataSetWorld {
protected:
    void SetUp() override {
        DataSetWorld::SetUp();
        if (IsSkipped())
            return;
        // The order the tests edit is taken out of its audited state unless a test keeps it: the
        // order form's modify condition keeps an audited order out of modify.
        if (!keepOrderAudited)
            exec(QStringLiteral("update t_order set estatus = 1 where orderid = 1"));
        enter();
    }
    // Logged in, with the order's requirement.
    void enter() {
        login("admin", "admin");
        // On the web-host road the client speaks to the host, never to the database itself.
        EXPECT_EQ(GetPRMarketplace()->GetEnterprise(QStringLiteral("QVDEMO"))->getIsDBInvoker(),
                  road == ServerRoad::InProcess);
        order = market.GetMetaDataMngrCOMP(QStringLiteral("QVDEMO"))->GetEntity(QStringLiteral("ORDER"));
        requirement = std::make_unique<PPDomainEditReqMutiDouble>(order, QStringLiteral("EDIT"), nullptr);
    }
    void TearDown() override {
        managers.clear();
        frame.reset();
        requirement.reset();
        DataSetWorld::TearDown();
    }
    // The sample's order definition read by a manager of the test's.
    NotingMngr* orderMngr() {
        auto* made = new NotingMngr(requirement.get());
        managers.emplace_back(made);
        return made;
    }
    DefinedMngr* defined(const QString& datasets) {
        auto* made = new DefinedMngr(requirement->GetERI(), datasets);
        managers.emplace_back(made);
        return made;
    }
    // A plain frame shown with one captioned host per data set, in the manager's order, each
    // bound to its data set: a panel for a panel format, else a grid.
    void bindToFrame(PPEditDSMngr* m) {
        frame = std::make_unique<QWidget>();
        frame->setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 10));
        frame->resize(720, 560);
        auto* layout = new QVBoxLayout(frame.get());
        for (int i = 0; i < m->getDSSet()->Count(); ++i) {
            PPEditDS* ds = m->getDSSet()->Items(i);
            auto* box = new QGroupBox(ds->GetCaption());
            auto* boxLayout = new QVBoxLayout(box);
            auto* host = new QWidget(box);
            const bool panel = ds->GetDataSetSvr()->GetFormat() && !ds->GetDataSetSvr()->GetFormat()->IsGridFormat();
            host->setProperty("qvHostKind", panel ? QStringLiteral("TPanel") : QStringLiteral("TcxGrid"));
            host->setMinimumHeight(panel ? 90 : 120);
            boxLayout->addWidget(host);
            layout->addWidget(box);
            ds->SetControl(host);
            hosts[ds->GetCode()] = host;
        }
        frame->show();
        QCoreApplication::processEvents();
    }
    // The text of the error a call raises, "<no error>" without one.
    template <typename F> static QString failure(F&& f) { return errorText(std::forward<F>(f)); }
    static QStringList codes(const PCStringList* set) {
        QStringList out;
        for (int i = 0; i < set->Count(); ++i)
            out << set->Strings(i);
        return out;
    }

    bool keepOrderAudited = false; // the sample's order 1 stays audited (set before SetUp)
    PPEntity* order = nullptr;
    std::unique_ptr<PPDomainEditIReq> requirement;
    std::vector<std::unique_ptr<PPEditDSMngr>> managers;
    std::unique_ptr<QWidget> frame;
    std::map<QString, QWidget*> hosts; // by data-set code
};

// Notes each document: "print:true|false:" or "preview:" and the order numbers it holds.
class NotingPrinting : public PPDocPrinting {
public:
    NotingPrinting() { previous_ = PPDocPrinting::install(this); }
    ~NotingPrinting() override { PPDocPrinting::install(previous_); }
    void printBook(const QVWorkbook& book, bool prompt) override {
        documents << QStringLiteral("print:") + (prompt ? QStringLiteral("true:") : QStringLiteral("false:")) +
                         orders(book);
    }
    void previewBook(QVWorkbook& book) override { documents << QStringLiteral("preview:") + orders(book); }
    void setupBook(QVWorkbook&) override {}
    QStringList documents;

private:
    static QString orders(const QVWorkbook& book) {
        QStringList found;
        for (int r = 1; r <= book.lastRow(); ++r)
            for (int c = 1; c <= book.lastColumn(); ++c)
                if (book.text(c, r).startsWith(QStringLiteral("SO")))
                    found << book.text(c, r);
        return found.join(QLatin1Char(' '));
    }
    PPDocPrinting* previous_;
};

// The definition's record print entry (the PRINT of DATASETS.EDITDS) and history print entry (of
// DATASETS.BROWSEDS) replaced by the texts (none where a text is empty), in the definition read.
inline void replacePrintEntries(PCAttributeDef* def, const QString& recordPrint, const QString& historyPrint) {
    const auto replace = [def](const char* section, const QString& text) {
        const XMLNode node = def->getSubDefNode(QString::fromLatin1(section));
        for (XMLNode p = node.FindNode(QStringLiteral("PRINT")); p; p = node.FindNode(QStringLiteral("PRINT")))
            node.RemoveChild(p);
        if (!text.isEmpty()) {
            const PCXML entry(text);
            node.AppendCopy(entry.DocumentElement());
        }
    };
    replace("DATASETS.EDITDS", recordPrint);
    replace("DATASETS.BROWSEDS", historyPrint);
}
