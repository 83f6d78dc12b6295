#pragma once
// The entry-row editor that posts its one row into an earlier editable data set of the form, the
// target (TYPE POSTEDIT, POSTTO its code): Enter replaces the target's row of the same key (the
// editor's IDCOLS) by the entry, at the end (TOLAST "TRUE") or at the top, sounds SOUND and
// starts a fresh entry row. A post the form refuses (a field check failing, the key column
// missing, an error of the copy) sounds ERRSOUND and leaves the target as it was and the entry
// row as typed. Enter or a double click on a target row brings it back into the entry row.
#include "client/edit/form/PPEditDSEditablePosEditor.h"

class PPEditDSEditablePosEditorPostToTargetEvent;
class QVField;

class PPEditDSEditablePosEditorPostToTarget : public PPEditDSEditablePosEditor {
    Q_OBJECT

public:
    PPEditDSEditablePosEditorPostToTarget(PPEditDSMngr* manager, int index, const XMLNode& node);
    ~PPEditDSEditablePosEditorPostToTarget() override;

    // POSTTO must name an editable data set read before this one: else "无法创建数据集,没有指定目标
    // 数据集代码" + this data set's code.
    void LoadDef(const XMLNode& node) override;
    // Then empty in every state but new; one fresh row in modify.
    void SetEditStatus(PPEditStatus status) override;
    void OnNewRec(bool addRow) override;
    void ClearEditor(bool addRow) override;
    // Only in the new and modify states.
    void DoPost() override;
    virtual void OnTargetKeyDown(const QString& column, unsigned short& key, Qt::KeyboardModifiers shift) {
        (void)column, (void)key, (void)shift;
    }
    virtual void OnTargetKeyUp(const QString& column, unsigned short& key, Qt::KeyboardModifiers shift);
    virtual void OnTargetDblClick(QVField* field);
    // The target's current row copied into the editor, which takes the focus at its first column.
    void FetchTargetRow();

    PPEditDSEditable* GetTarget() const { return target_; }
    bool GetToLast() const { return toLast_; }

private:
    std::unique_ptr<PPEditDSEditablePosEditorPostToTargetEvent> targetKeys_;
    PPEditDSEditable* target_ = nullptr; // not owned: the manager owns both
    bool toLast_ = false;
};
