#pragma once
// The edit requirement the definitions name: its frame shows editable data set 0 on a panel
// above the other data sets, each bound to its own host before the formats are read.
#include "client/edit/form/PPDomainEditIReq.h"

#include "client/base/kernel/PPOwned.h"

class TPPFrameDomainEditMutiDoubleLayout;

class PPDomainEditReqMutiDouble : public PPDomainEditIReq {
    Q_OBJECT

public:
    PPDomainEditReqMutiDouble(PPEntity* entity, const QString& code, void* owner);
    ~PPDomainEditReqMutiDouble() override;

    void CreateFrame() override;
    QWidget* GetFrame() override;
    // The data sets read, each placed on the frame.
    void Open() override;
    void BeforeRecDeleted() {}
    // For a detail data set the row before the current one (untrimmed); the current row stays.
    QString SetLastRecordValue(int i, const QString& column) override;

private:
    // Also when a host has taken it as its child: the requirement goes before its host.
    PPOwned<TPPFrameDomainEditMutiDoubleLayout> frame_;
};
