/*
 * Runs a one-row query line: a post runs the retrieve objects built from the definition's
 * RETRIEVEDS children one after another, then resets the line. LoadDef makes the empty object set,
 * InitialKeyOps fills it and DoPost walks it, so they must be called in that order. The reset puts
 * back the XML which the first SetEditStatus took from a freshly cleared line.
 */
#include "client/edit/form/PPEditDSEditablePosEditorRetrieveTarget.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/edit/form/PPEditDSMngr.h"
#include "client/edit/form/PPEditDSRetrieveTargetObject.h"
#include "core/data/PCDataSet.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QScopeGuard>

namespace {

bool named(const XMLNode& child, const char* name) {
    return child.IsElement() && qv::upTrim(child.NodeName()) == QLatin1String(name);
}

} // namespace

PPEditDSEditablePosEditorRetrieveTarget::PPEditDSEditablePosEditorRetrieveTarget(PPEditDSMngr* manager, int index,
                                                                                 const XMLNode& node)
    : PPEditDSEditablePosEditor(manager, index, node) {
    SetAnyStatus(true);
}

PPEditDSEditablePosEditorRetrieveTarget::~PPEditDSEditablePosEditorRetrieveTarget() = default;

void PPEditDSEditablePosEditorRetrieveTarget::LoadDef(const XMLNode& node) {
    PPEditDSEditablePosEditor::LoadDef(node);
    objects_ = std::make_unique<PCSet<PPEditDSRetrieveTargetObject>>(true);
}

void PPEditDSEditablePosEditorRetrieveTarget::InitialKeyOps() {
    PPEditDSEditablePosEditor::InitialKeyOps();
    const XMLNode node = GetDefNode();
    for (XMLNode child = node.FirstChild(); child; child = child.NextSibling())
        if (named(child, "RETRIEVEDS")) {
            auto object = std::make_unique<PPEditDSRetrieveTargetObject>(this, child);
            objects_->Add(object->GetObjectIDStr(), object.get());
            // Given up only once the set holds the object: a throw from Add still destroys it, and
            // afterwards it has a single owner.
            object.release();
        }
}

void PPEditDSEditablePosEditorRetrieveTarget::SetEditStatus(PPEditStatus) {
    // Empty only until the first snapshot. Later status changes put the saved XML back instead of
    // calling ClearEditor, so they do not move the focus here.
    if (template_.isEmpty()) {
        ClearEditor(true);
        template_ = GetDataSetSvr()->GetDataSet()->GetXMLData();
    } else {
        GetDataSetSvr()->GetDataSet()->SetXMLData(template_);
    }
}

void PPEditDSEditablePosEditorRetrieveTarget::ClearEditor(bool addRow) {
    PPDomainDataSetSvr* service = GetDataSetSvr();
    {
        service->DisableControls();
        // The inner block ends this guard early, so the controls are on again before the focus is
        // set below.
        auto on = qScopeGuard([service] { service->EnableControls(); });
        if (!GetDataSet() || !GetDataSet()->active())
            return; // no columns yet: nothing to empty
        service->clearRecords();
        if (addRow) {
            service->SetReadOnly(false);
            service->AddRow(0);
        }
    }
    if (addRow) {
        service->SetFocus();
        FocusNewRecField();
    }
}

void PPEditDSEditablePosEditorRetrieveTarget::DoPost() {
    // A throw from one Run skips the remaining objects as well as the reset.
    for (int i = 0; i < objects_->Count(); ++i)
        objects_->Items(i)->Run();
    GetDataSetSvr()->GetDataSet()->SetXMLData(template_);
}
