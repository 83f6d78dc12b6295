/*
 * Turns keys from the grid of an entry row into actions on that row. The listener created in
 * LoadDef forwards each key to the editor, which posts the pending edit before it clears the row
 * or calls DoPost. RetrieveFormat must run before AfterLoad, because it takes the snapshot of
 * empty columns that AfterLoad puts back.
 */
#include "client/edit/form/PPEditDSEditablePosEditor.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/edit/form/PPEditDSEditablePosEditorEvent.h"
#include "client/edit/form/PPEditDSMngr.h"
#include "core/data/PCDataSet.h"
#include "platform/QVTable.h"

void PPEditDSEditablePosEditorEvent::keyDown(const QString& column, unsigned short& key, Qt::KeyboardModifiers shift,
                                             bool&) {
    editor_->OnEditorKeyDown(column, key, shift);
}

void PPEditDSEditablePosEditorEvent::keyUp(const QString& column, unsigned short& key, Qt::KeyboardModifiers shift,
                                           bool&) {
    editor_->OnEditorKeyUp(column, key, shift);
}

PPEditDSEditablePosEditor::PPEditDSEditablePosEditor(PPEditDSMngr* manager, int index, const XMLNode& node)
    : PPEditDSEditable(manager, index, node) {}

PPEditDSEditablePosEditor::~PPEditDSEditablePosEditor() {
    keys_.reset(); // leaves the service before the service goes
}

void PPEditDSEditablePosEditor::LoadDef(const XMLNode& node) {
    PPEditDSEditable::LoadDef(node);
    keys_ = std::make_unique<PPEditDSEditablePosEditorEvent>(GetDataSetSvr(), this);
}

void PPEditDSEditablePosEditor::RetrieveFormat() {
    PPEditDSEditable::RetrieveFormat();
    emptyColumns_ = GetDataSetSvr()->GetDataSet()->GetXMLData();
}

void PPEditDSEditablePosEditor::AfterLoad() {
    PPEditDSEditable::AfterLoad();
    PCDataSet* data = GetDataSetSvr() ? GetDataSetSvr()->GetDataSet() : nullptr;
    // Only a data set that is still inactive gets the snapshot, so one that is already open keeps
    // its rows. An editor that is saved with the record is left alone as well.
    if (data && !data->GetDS()->active() && !GetSaveToDB() && !emptyColumns_.isEmpty())
        data->SetXMLData(emptyColumns_);
}

bool PPEditDSEditablePosEditor::Writing() const {
    const PPEditStatus status = GetManager()->editStatus;
    return status == psNew || status == psModify;
}

void PPEditDSEditablePosEditor::PostPendingEdit() {
    if (PPDomainDataSetSvr* service = GetDataSetSvr())
        service->GetDataSet()->endEdit();
}

void PPEditDSEditablePosEditor::OnEditorKeyDown(const QString&, unsigned short& key, Qt::KeyboardModifiers) {
    if (key == vkEscape || key == vkClear) {
        // While writing, the key is consumed. In other states it only moves the focus and keeps
        // its value for later handlers.
        if (Writing()) {
            PostPendingEdit();
            ClearEditor(true);
            key = 0;
        } else {
            GetDataSetSvr()->SetFocus();
            FocusNewRecField();
        }
    } else if (key == vkEnter) {
        // Enter is consumed even when CanBePos refuses the row, so the key goes no further and the
        // typed values stay.
        if (Writing() || anyStatus_) {
            PostPendingEdit();
            if (CanBePos(true))
                DoPost();
            key = 0;
        }
    }
}
