#pragma once
// The timers of a data-set list (TIMER children): each fires every INTERVAL ticks of the
// marketplace's one-second timer (0 or none: never) and runs its notifiers in order: a refresher
// retrieves the list again, a balloon notifier posts a tray balloon for each record meeting its
// condition, a web-page notifier opens a pop-up page instead. A timer whose notifiers all act
// once disables itself after its firing.
#include "client/base/kernel/PPTimerListener.h"
#include "core/base/PCSet.h"
#include "core/base/XMLNode.h"

#include <memory>

class PPDomainBrowserReqRes_ViewItemDataSet;
class PPDomainDataSetSvr;

class PPDataSetTimerNotfy : public PCObject {
    Q_OBJECT

public:
    PPDataSetTimerNotfy(PPDomainBrowserReqRes_ViewItemDataSet* item, const XMLNode& node, PPDomainDataSetSvr* service,
                        const QString& itemERI);
    // A one-shot notifier acts on its first firing only.
    virtual void OnTick();
    virtual void DoNotify() = 0;

    bool Once = false;
    int Count = 0;
    PPDomainDataSetSvr* DataSetSvr; // not owned
    QString ItemERI;
    PPDomainBrowserReqRes_ViewItemDataSet* Item; // not owned
};

class PPDataSetTimerNotfyReFresher : public PPDataSetTimerNotfy {
    Q_OBJECT

public:
    using PPDataSetTimerNotfy::PPDataSetTimerNotfy;
    // The last retrieval again; its errors pass on.
    void DoNotify() override;
};

class PPDataSetTimerNotfyByBalloon : public PPDataSetTimerNotfy {
    Q_OBJECT

public:
    PPDataSetTimerNotfyByBalloon(PPDomainBrowserReqRes_ViewItemDataSet* item, const XMLNode& node,
                                 PPDomainDataSetSvr* service, const QString& itemERI);
    void DoNotify() override;
    // Retrieves, then looks at every record (each) or the current one under the carried filter;
    // the data set's filter, record, controls and events are put back, and an error goes to the
    // status line's panel 0.
    virtual void CheckRecords(bool each);
    // The look at the retrieved records, without the retrieval; the list's filter, record,
    // controls and events are put back also when it fails.
    void LookAtRecords(bool each);
    virtual void ShowNotify();

    QString FirstTime;
    QString During;
    QString Condition;
    QString MessageExp;
    QString TitleExp;
    QString IDExp;
    QString MonitorFilter;
    QString Filter;
    QString ClickVerb;
    QString ClickERI;
    int Life = 0;
    QString Title;
    QString RecordID;
    QString Message;

private:
    void lookAt();
};

class PPDataSetTimerNotfyByWebPage : public PPDataSetTimerNotfyByBalloon {
    Q_OBJECT

public:
    PPDataSetTimerNotfyByWebPage(PPDomainBrowserReqRes_ViewItemDataSet* item, const XMLNode& node,
                                 PPDomainDataSetSvr* service, const QString& itemERI);
    // The pop-up page of the message's address, modal; no balloon, no history line.
    void ShowNotify() override;

    int PageHeight = 300;
    int PageWidth = 500;
    int Pos = 0;
};

class PPViewItemTimer : public PPTimerListener {
    Q_OBJECT

public:
    // "{错误通知类型}" + TYPE for a NOTIFY of no known type; the conversion error for a number
    // that is no integer.
    PPViewItemTimer(PPDomainBrowserReqRes_ViewItemDataSet* item, const XMLNode& node);
    ~PPViewItemTimer() override;

    void OnTimer(PPTimerListener* sender) override;

    std::unique_ptr<PCSet<PPDataSetTimerNotfy>> Notifiers;
    PPDomainBrowserReqRes_ViewItemDataSet* Item; // not owned
};
