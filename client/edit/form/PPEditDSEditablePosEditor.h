#pragma once
// Base of the entry-row editors: an editable data set the user fills as a working line rather
// than as part of the record. Enter acts on the line (DoPost) once its required columns are
// filled, Escape or Clear empties it; both only in the new and modify states unless the editor
// answers to every state. Entry rows are never saved with the record.
#include "client/edit/form/PPEditDSEditable.h"

#include <memory>

class PPEditDSEditablePosEditorEvent;

class PPEditDSEditablePosEditor : public PPEditDSEditable {
    Q_OBJECT

public:
    // Windows virtual-key codes as the grids report them.
    static constexpr unsigned short vkClear = 12;
    static constexpr unsigned short vkEnter = 13;
    static constexpr unsigned short vkEscape = 27;

    PPEditDSEditablePosEditor(PPEditDSMngr* manager, int index, const XMLNode& node);
    ~PPEditDSEditablePosEditor() override;

    // The editable data set's reading, then the listener on the own service's keys.
    void LoadDef(const XMLNode& node) override;
    bool GetSaveToDB() const override { return false; }
    // The columns without rows, kept: a record's load brings no rows of an editor that is never
    // saved, and the editor takes its empty columns back after it (AfterLoad).
    void RetrieveFormat() override;
    void AfterLoad() override;

    // Empties the editor and, when asked, starts a fresh entry row. Nothing here.
    virtual void ClearEditor(bool addRow) { (void)addRow; }
    // Acts on the entry row.
    virtual void DoPost() = 0;
    // A handler that consumes the key sets it to 0.
    virtual void OnEditorKeyDown(const QString& column, unsigned short& key, Qt::KeyboardModifiers shift);
    virtual void OnEditorKeyUp(const QString& column, unsigned short& key, Qt::KeyboardModifiers shift) {
        (void)column, (void)key, (void)shift;
    }

    bool GetAnyStatus() const { return anyStatus_; }

protected:
    // Enter acts in every edit state.
    void SetAnyStatus(bool on) { anyStatus_ = on; }
    // The row being typed is posted.
    void PostPendingEdit();
    bool Writing() const;

private:
    std::unique_ptr<PPEditDSEditablePosEditorEvent> keys_;
    QString emptyColumns_; // the XML data of the columns without rows
    bool anyStatus_ = false;
};
