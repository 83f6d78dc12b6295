#pragma once
// The transform service of a sheet: a command "TrnTransform" or "TrnTransformRPT" names an
// attribute and action whose TRANSFORM definition turns the selected records (or the rows of the
// data set the packet carries) into a RESULTS document, grouped as GROUPBY says; each CMD of the
// action's EDITCOMMAND.COMMANDS then runs through the global command service with the results as
// its packet's content, usually opening the target's edit form on a new record filled from them.
// No window, no requirement, nothing kept between commands.
#include "client/base/kernel/PPService.h"

class PPDomainTransformSvr : public PPService {
    Q_OBJECT

public:
    // sheet: the sheet the service belongs to (a PPSheetHost), one service per sheet.
    PPDomainTransformSvr(PPEntity* entity, const QString& code, void* sheet);

    // Always true.
    bool EnvIDChanged(PPCommand* command, PPDataPack* packet) override;
    // Both transform verbs run Transform with the command's DOMAIN and ACTION; others are ignored.
    void ExeCommand(PPCommand* command, PPDataPack* packet) override;

    // The whole transform; failures are raised. "错误属性定义" without TRANSFORM or
    // TRANSFORM.DATASET; "没有指定记录" without IDs (or, for DSTYPE "DATASET", without the packet's
    // data set); "没有数据可以操作，没有数据可转化" when the source has no rows. An edit command's
    // error ends it; the commands before it have run.
    void Transform(const QString& eri, const QString& action, PPDataPack* pack);

    // The results of the last transform (for callers that look at what was handed on).
    const QString& LastResults() const { return lastResults_; }

protected:
    // Hands one edit command with its packet on; the global command service here.
    virtual void runEditCommand(PPCommand* command, PPDataPack* packet);

private:
    QString lastResults_;
};
