/*
 * Lets a list's timer refresh it or announce its records. PPViewItemTimer builds one notifier per
 * NOTIFY element, and OnTimer passes each firing to their OnTick, which counts it and calls
 * DoNotify. A balloon notifier retrieves, then walks the list's own data set with events and
 * controls off; lookAt fills Title, Message and RecordID, which ShowNotify then reads. The
 * web-page notifier replaces only that last step. Filter carries over from one look to the next.
 */
#include "client/browse/browser/PPViewItemTimer.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/QVECTools.h"
#include "client/browse/browser/PPDomainBrowserReqRes.h"
#include "client/browse/browser/PPDomainBrowserReqRes_ViewItemDataSet.h"
#include "core/base/PCException.h"
#include "core/data/PCDataSet.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QDateTime>

namespace {

int number(const XMLNode& node, const char* name) {
    // Blank text counts as 0 without conversion, so a caller can treat 0 as not given: a blank
    // HEIGHT gives 0 here and becomes 300 in the web-page notifier.
    const QString text = qv::trimStr(node.Attributes(QLatin1String(name)));
    return text.isEmpty() ? 0 : PPDomainBrowserReqRes::IntegerOf(text);
}

} // namespace

PPDataSetTimerNotfy::PPDataSetTimerNotfy(PPDomainBrowserReqRes_ViewItemDataSet* item, const XMLNode& node,
                                         PPDomainDataSetSvr* service, const QString& itemERI)
    : Once(qv::upTrim(node.Attributes(QStringLiteral("ONCE"))) == QLatin1String("TRUE")), DataSetSvr(service),
      ItemERI(itemERI), Item(item) {}

void PPDataSetTimerNotfy::OnTick() {
    // For a one-shot notifier the first tick raises Count from 0 to 1 and acts; later ticks stop
    // here and Count stays 1.
    if (Once && Count > 0)
        return;
    // Raised before the call because the balloon's DoNotify recognises the first firing by Count
    // == 1. A one-shot that throws has also used up its turn.
    ++Count;
    DoNotify();
}

void PPDataSetTimerNotfyReFresher::DoNotify() {
    DataSetSvr->Retrieve();
}

PPDataSetTimerNotfyByBalloon::PPDataSetTimerNotfyByBalloon(PPDomainBrowserReqRes_ViewItemDataSet* item,
                                                           const XMLNode& node, PPDomainDataSetSvr* service,
                                                           const QString& itemERI)
    : PPDataSetTimerNotfy(item, node, service, itemERI) {
    FirstTime = qv::trimStr(node.Attributes(QStringLiteral("FIRSTTIME")));
    During = qv::trimStr(node.Attributes(QStringLiteral("DURING")));
    Condition = node.Attributes(QStringLiteral("CONDITION"));
    MessageExp = node.Attributes(QStringLiteral("MESSAGEEXP"));
    TitleExp = node.Attributes(QStringLiteral("TITLEEXP"));
    IDExp = node.Attributes(QStringLiteral("IDEXP"));
    MonitorFilter = node.Attributes(QStringLiteral("MONITORFILTER"));
    Life = number(node, "LIFE");
    ClickERI = node.Attributes(QStringLiteral("CLICKERI"));
    // Only a given ERI is completed; a blank one stays as it is.
    if (!qv::trimStr(ClickERI).isEmpty())
        ClickERI = PCTools::GetFullERI(itemERI, ClickERI);
    ClickVerb = node.Attributes(QStringLiteral("CLICKVERB"));
    // Without an IDEXP the data set's ID columns serve. They are read once, so the service must
    // have its data set when the timer is built.
    if (qv::trimStr(IDExp).isEmpty())
        IDExp = service->GetDataSet()->GetIDCols();
}

void PPDataSetTimerNotfyByBalloon::DoNotify() {
    // FIRSTTIME governs the first firing only, and a blank one leaves that to DURING too. With
    // FIRSTTIME "EACH" and DURING "CURRENT", the first firing looks at all records under the
    // filter and later ones at a single record.
    const QString mode = Count == 1 && !FirstTime.isEmpty() ? FirstTime : During;
    CheckRecords(qv::upTrim(mode) == QLatin1String("EACH"));
}

void PPDataSetTimerNotfyByBalloon::lookAt() {
    // A blank condition counts as met. The expressions are evaluated on the row the data set
    // stands on, so the caller positions it first.
    if (!qv::trimStr(Condition).isEmpty() && !DataSetSvr->GetValues(Condition).toBool())
        return;
    Title = VariantToStr(DataSetSvr->GetValues(TitleExp));
    Message = VariantToStr(DataSetSvr->GetValues(MessageExp));
    RecordID = VariantToStr(DataSetSvr->GetValues(IDExp));
    // A record without an ID or a message is passed over; an empty title does not prevent the
    // notice.
    if (!RecordID.isEmpty() && !Message.isEmpty())
        ShowNotify();
}

void PPDataSetTimerNotfyByBalloon::CheckRecords(bool each) {
    try {
        // An Exception from the retrieval or the look ends in this method, so the timer's
        // remaining notifiers still get their turn.
        DataSetSvr->Retrieve();
        LookAtRecords(each);
    } catch (Exception& error) {
        if (Marketplace)
            Marketplace->SetStatusMsg(0, error.message());
    }
}

void PPDataSetTimerNotfyByBalloon::LookAtRecords(bool each) {
    if (!DataSetSvr->GetHasData())
        return;
    PCDataSet* dataSet = DataSetSvr->GetDataSet();
    QVTable* table = dataSet->GetDS();
    const QString oldFilter = dataSet->GetFilter();
    const int oldRecNo = table->recNo();
    // The walk moves the list's own cursor and filter, so listeners and bound controls are
    // silenced first; otherwise they would follow every step.
    DataSetSvr->setEventEnabled(false);
    DataSetSvr->DisableControls();
    // Needed on both ways out, normal and by exception. Controls and events come back last, in the
    // reverse order of their switching off, so the changes made here go unnoticed as well.
    const auto restore = [&] {
        if (oldRecNo > 0)
            table->setRecNo(oldRecNo);
        dataSet->SetFilter(oldFilter);
        DataSetSvr->EnableControls();
        DataSetSvr->setEventEnabled(true);
    };
    try {
        dataSet->SetFilter(Filter);
        if (each) {
            for (table->first(); !table->eof(); table->next())
                lookAt();
        } else if (!table->isEmpty()) {
            lookAt();
        }
        // Evaluated after the look and used by the next one: a result of "ID > 40" limits the next
        // firing to those records. With a blank MONITORFILTER or no data, the previous Filter
        // stays.
        if (DataSetSvr->GetHasData() && !qv::trimStr(MonitorFilter).isEmpty())
            Filter = VariantToStr(DataSetSvr->GetValues(MonitorFilter));
    } catch (...) {
        // The list is put back before the error travels on to CheckRecords or another caller.
        restore();
        throw;
    }
    restore();
}

void PPDataSetTimerNotfyByBalloon::ShowNotify() {
    if (!Marketplace)
        return;
    Marketplace->PostBalloonMessage(ClickERI, ClickVerb, RecordID, Title, Message, 1, Life, Item->GetID());
    // The notice is also kept with the browser's messages as ISO time, "#" and title, with the
    // message on the next line.
    Item->GetRequirement()->addMessageItem(QDateTime::currentDateTime().toString(Qt::ISODate) + QStringLiteral("#") +
                                           Title + QStringLiteral("\r\n") + Message);
}

PPDataSetTimerNotfyByWebPage::PPDataSetTimerNotfyByWebPage(PPDomainBrowserReqRes_ViewItemDataSet* item,
                                                           const XMLNode& node, PPDomainDataSetSvr* service,
                                                           const QString& itemERI)
    : PPDataSetTimerNotfyByBalloon(item, node, service, itemERI) {
    PageHeight = number(node, "HEIGHT");
    PageWidth = number(node, "WIDTH");
    Pos = number(node, "POS");
    // Blank, zero and negative sizes all take the default.
    if (PageHeight <= 0)
        PageHeight = 300;
    if (PageWidth <= 0)
        PageWidth = 500;
}

// RecordID is not used here, yet lookAt still requires one before calling. In EACH mode a page
// opens for every record that qualifies.
void PPDataSetTimerNotfyByWebPage::ShowNotify() {
    if (Marketplace)
        Marketplace->showWebPage(Title, Message, PageHeight, PageWidth);
}

PPViewItemTimer::PPViewItemTimer(PPDomainBrowserReqRes_ViewItemDataSet* item, const XMLNode& node)
    : PPTimerListener(0, false), Notifiers(std::make_unique<PCSet<PPDataSetTimerNotfy>>(true)), Item(item) {
    Interval = number(node, "INTERVAL");
    for (XMLNode child = node.FirstChild(); child; child = child.NextSibling()) {
        if (!child.IsElement() || qv::upTrim(child.NodeName()) != QLatin1String("NOTIFY"))
            continue;
        // The text is kept as written for the error below; the comparison uses the trimmed
        // capitals.
        const QString type = child.Attributes(QStringLiteral("TYPE"));
        const QString kind = qv::upTrim(type);
        PPDataSetTimerNotfy* notifier = nullptr;
        if (kind == QLatin1String("FRESHER"))
            notifier = new PPDataSetTimerNotfyReFresher(item, child, item->GetDataSetSvr(), item->GetRefERI());
        else if (kind == QLatin1String("BALLOON"))
            notifier = new PPDataSetTimerNotfyByBalloon(item, child, item->GetDataSetSvr(), item->GetRefERI());
        else if (kind == QLatin1String("WEBPAGE"))
            notifier = new PPDataSetTimerNotfyByWebPage(item, child, item->GetDataSetSvr(), item->GetRefERI());
        else
            throw PCException(3, item->GetRefERI(), QStringLiteral("PPViewItemTimer"),
                              QStringLiteral("{错误通知类型}") + type);
        // Keyed by the notifier's own object ID rather than its type, so a timer can hold several
        // of one kind.
        Notifiers->Add(notifier->GetObjectIDStr(), notifier);
    }
    // Comes last so that no firing meets a partly filled set.
    Enabled = true;
}

PPViewItemTimer::~PPViewItemTimer() {
    // Switched off before the notifiers go, since OnTimer uses the set without testing it.
    Enabled = false;
    Notifiers.reset();
}

void PPViewItemTimer::OnTimer(PPTimerListener*) {
    // Stays true only if every notifier is one-shot; all of them have then acted and nothing is
    // left to do. One repeating notifier keeps the timer enabled, and the one-shots beside it skip
    // in OnTick. A timer without notifiers also stops after one firing.
    bool allOnce = true;
    for (int i = 0; i < Notifiers->Count(); ++i) {
        Notifiers->Items(i)->OnTick();
        allOnce = allOnce && Notifiers->Items(i)->Once;
    }
    if (allOnce)
        Enabled = false;
}
