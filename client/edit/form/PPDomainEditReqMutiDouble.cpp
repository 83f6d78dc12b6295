#include "client/edit/form/PPDomainEditReqMutiDouble.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPClassRegistry.h"
#include "client/edit/form/PPEditDS.h"
#include "client/edit/form/PPEditDSEditable.h"
#include "client/edit/form/PPEditDSMngr.h"
#include "client/edit/form/TPPFrameDomainEditMutiDoubleLayout.h"
#include "core/base/PCSet.h"
#include "core/data/PCDataSet.h"
#include "platform/QVTable.h"

#include <QScopeGuard>

PPDomainEditReqMutiDouble::PPDomainEditReqMutiDouble(PPEntity* entity, const QString& code, void* owner)
    : PPDomainEditIReq(entity, code, owner) {}

PPDomainEditReqMutiDouble::~PPDomainEditReqMutiDouble() {
    // The data sets let go of their hosts first, then the frame goes with them.
    DropManager();
    frame_.reset();
}

void PPDomainEditReqMutiDouble::CreateFrame() {
    if (!frame_)
        frame_.reset(new TPPFrameDomainEditMutiDoubleLayout);
}

QWidget* PPDomainEditReqMutiDouble::GetFrame() {
    return frame_.get();
}

void PPDomainEditReqMutiDouble::Open() {
    PPDomainEditIReq::Open();
    PCSet<PPEditDS>* all = getEditDSMngr()->getDSSet();
    // Data set 0 of the editable ones first, on a panel; then the rest in the manager's order.
    PPEditDS* main = GetEditdsCount() ? getEditDSMngr()->getEditdsSet()->Items(0) : nullptr;
    if (main)
        main->SetControl(frame_->AddHost(main->GetCaption(), true));
    for (int i = 0; i < all->Count(); ++i)
        if (PPEditDS* ds = all->Items(i); ds != main)
            ds->SetControl(frame_->AddHost(ds->GetCaption(), false));
}

QString PPDomainEditReqMutiDouble::SetLastRecordValue(int i, const QString& column) {
    if (i <= 0)
        return PPDomainEditIReq::SetLastRecordValue(i, column);
    PPDomainDataSetSvr* svr = GetEditdsByIndex(i);
    QVTable* rows = svr->GetDataSet()->GetDS();
    const int at = rows ? rows->recNo() : 0;
    svr->DisableControls();
    auto enable = qScopeGuard([svr] { svr->EnableControls(); });
    if (!rows || !rows->active() || at <= 1)
        return QString();
    rows->prior();
    const QString value = rows->fieldByName(column).asString();
    if (rows->recNo() != at && at >= 1)
        rows->setRecNo(at);
    return value;
}

namespace {

const PPClassRegistration registration({"PPDomainEditReqMutiDouble", "PPDomainEditReqDouble", "PPDomainEditReqSingle"},
                                       PPMakeWithParam<PPDomainEditReqMutiDouble>);

} // namespace
