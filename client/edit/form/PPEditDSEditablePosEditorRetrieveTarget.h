#pragma once
// The retrieve entry editor (TYPE POSTRETRIEVE): its one row is a query line. Enter, in every edit
// state, runs each RETRIEVEDS child (parameters from the line, a retrieve, perhaps the first
// record opened) and puts the line back to its first content; a query stopped by a missing value
// leaves the line as typed. The line is never saved with the record.
#include "client/edit/form/PPEditDSEditablePosEditor.h"

class PPEditDSRetrieveTargetObject;

class PPEditDSEditablePosEditorRetrieveTarget : public PPEditDSEditablePosEditor {
    Q_OBJECT

public:
    PPEditDSEditablePosEditorRetrieveTarget(PPEditDSMngr* manager, int index, const XMLNode& node);
    ~PPEditDSEditablePosEditorRetrieveTarget() override;

    void LoadDef(const XMLNode& node) override;
    // The key operations, then one retrieve object per RETRIEVEDS child: every data set of the
    // form exists by now.
    void InitialKeyOps() override;
    // One fresh query line whatever the state: the first call keeps its content as the template.
    void SetEditStatus(PPEditStatus status) override;
    void ClearEditor(bool addRow) override;
    void DoPost() override;

    PCSet<PPEditDSRetrieveTargetObject>* GetRetrieveObjects() const { return objects_.get(); }
    QString GetEntryTemplate() const { return template_; }

private:
    std::unique_ptr<PCSet<PPEditDSRetrieveTargetObject>> objects_;
    QString template_;
};
