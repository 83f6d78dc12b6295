#pragma once
// The sub-entity service of a sheet: commands whose DOMAIN names a sub-entity requirement reach
// the requirement of their ERI and action code (made with its panel on first use, one per pair
// however it is spelled). An action whose TYPE is "SIMPLE" follows its workflow task with the
// simple sub-entity activity.
#include "client/base/kernel/PPService.h"

class PPDomainSubEntityIReq;

class PPDomainSubEntitySvr : public PPServiceVisible {
    Q_OBJECT

public:
    PPDomainSubEntitySvr(PPEntity* entity, const QString& code, void* sheet);

    void PageActive() override {}
    void PageDeactive() override {}
    void Resize() override {}
    void ExeCommand(PPCommand* command, PPDataPack* packet) override;
    PPActivity* CreateActivity(const QString& attERI, const QString& actionCode) override;
    // Each panel is asked about a typed opinion; one that keeps it keeps the sheet open.
    bool CanClose() override;

    // The requirement of the pair (ERI and action code trimmed, in any case), made and opened
    // when missing; one whose panel failed to open stays and opens at its next command.
    PPRequirement* GetReq(const QString& eri, const QString& actionCode);
    // Whether the verb may run now for the IDs: the activity's answer, true without one.
    bool OnIDChange(const QString& eri, const QString& actionCode, const QString& ids, const QString& verb);

    // The first requirement when it is a sub-entity requirement; else null.
    PPDomainSubEntityIReq* GetSubEntityReq() const;
};
