/*
 * Holds what the kinds of indicator share: the frame, the data set bound to its grid, and the
 * reactions to the plan. CreateView builds both from the definition and FreeView takes them down;
 * the kinds add only how rows are fetched. The plan's task data set is reached through the
 * requirement, for the filters and for the test whether there are tasks.
 */
#include "client/edit/opp/PPPlnOpIndicator.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/edit/opp/PPDomainOppIReq.h"
#include "client/edit/opp/TPPFrameDomainOpIndicator.h"
#include "core/base/PCValueList.h"
#include "core/base/PCVariantConvert.h"
#include "core/data/PCDataSet.h"
#include "core/tools/PCTools.h"
#include "platform/QVText.h"

PPPlnOpIndicator::PPPlnOpIndicator(PPDomainOppIReq* requirement, const XMLNode& definition)
    : PCObject(nullptr, definition.Attributes(QStringLiteral("CODE"))), defNode_(definition), req_(requirement) {
    // During construction a virtual call stops at this class, so an override of CreateView in a
    // kind would not run from here; the same holds for FreeView in the destructor.
    CreateView();
}

PPPlnOpIndicator::~PPPlnOpIndicator() {
    FreeView();
}

void PPPlnOpIndicator::CreateView() {
    frame_.reset(new TPPFrameDomainOpIndicator(this));
    const QString eri = PCTools::GetFullERI(req_->GetERI(), defNode_.Attributes(QStringLiteral("DSERI")));
    dsSvr_ = PPDomainDataSetSvr::CreateOf(eri);
    dsSvr_->SetCurFormatCode(defNode_.Attributes(QStringLiteral("DSFORMAT")));
    dsSvr_->SetCurAlias(defNode_.Attributes(QStringLiteral("DSALIAS")));
    const QString root = PCTools::GetRelativeEntityERI(req_->GetERI());
    const QString path = defNode_.Attributes(QStringLiteral("PATH"));
    // The storage paths differ by PATH: "LOAD" gives ":Alias_LOAD" and ":Format_LOAD" after the
    // entity's ERI. Indicators of one entity need different PATHs to keep their settings apart.
    dsSvr_->SetAliasPath(root + QStringLiteral(":Alias_") + path);
    dsSvr_->SetFormatPath(root + QStringLiteral(":Format_") + path);
    caption_ = defNode_.Attributes(QStringLiteral("CAPTION"));
    dsSvr_->SetControl(frame_->cxGrid1);
}

void PPPlnOpIndicator::FreeView() {
    if (dsSvr_) {
        // The grid is unbound while both sides still exist; only then do the data set and the
        // frame go.
        dsSvr_->SetControl(nullptr);
        dsSvr_.reset();
    }
    frame_.reset();
}

void PPPlnOpIndicator::SaveView() {
    dsSvr_->SaveDefaultFormat();
}

void PPPlnOpIndicator::RestoreView() {
    dsSvr_->RestoreDefaultFormat();
}

void PPPlnOpIndicator::TaskDataChanged(PPDomainDataSetSvr* changed) {
    if (!GetHasData())
        return;
    for (XMLNode c = defNode_.FirstChild(); c; c = c.NextSibling()) {
        if (!c.IsElementNamed("EVENT"))
            continue;
        const QString filter = qv::trimStr(c.Attributes(QStringLiteral("FILTER")));
        if (filter.isEmpty() || !changed || changed != req_->GetTaskSvr())
            continue;
        if (qv::upTrim(c.Attributes(QStringLiteral("SOURCE"))) == QLatin1String("TASK"))
            dsSvr_->SetFormatFilter(VariantToString(changed->GetValues(filter)));
    }
}

bool PPPlnOpIndicator::GetHasData() const {
    return dsSvr_ && dsSvr_->GetHasData();
}

bool PPPlnOpIndicator::IsAutoRetrieve() const {
    if (followsAlways())
        return true;
    const QString name = qv::trimStr(defNode_.Attributes(QStringLiteral("RETRIEVE")));
    if (name.isEmpty())
        return false;
    // Looked up at each call, so a changed personal parameter counts from the next refresh.
    return qv::upTrim(req_->GetLoginParams()->GetPropValue(name)) == QLatin1String("TRUE");
}

bool PPPlnOpIndicator::tasksHaveRows() const {
    PPDomainDataSetSvr* tasks = req_->GetTaskSvr();
    return tasks && tasks->GetHasData();
}
