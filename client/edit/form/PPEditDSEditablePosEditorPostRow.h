#pragma once
// The entry-row editor whose rows belong to the record (TYPE POSTEDITROW): Enter in the check
// column marks the row as done, and at the next idle moment a fresh row follows at the end
// (ADDLAST "TRUE") or at the top, so that entry goes on row after row. Its rows are saved,
// whatever SAVETODB says.
#include "client/edit/form/PPEditDSEditablePosEditor.h"

class PPEditDSEditablePosEditorPostRow : public PPEditDSEditablePosEditor {
    Q_OBJECT

public:
    // CHECKCOL (trimmed) and ADDLAST.
    PPEditDSEditablePosEditorPostRow(PPEditDSMngr* manager, int index, const XMLNode& node);

    bool GetSaveToDB() const override { return true; }
    // The row asked for by the last post, when the current row is still the last (or first).
    void Idle() override;
    void DoPost() override { pending_ = true; }
    void OnEditorKeyUp(const QString& column, unsigned short& key, Qt::KeyboardModifiers shift) override;

    QString GetCheckCol() const { return checkCol_; }
    bool GetAddLast() const { return addLast_; }
    bool GetPending() const { return pending_; }

private:
    QString checkCol_;
    bool pending_ = false;
    bool addLast_ = false;
};
