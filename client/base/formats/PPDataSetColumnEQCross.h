#pragma once
// The OBJECT of a cross table marked CROSS="TRUE": the columns that the data set's cross-table
// manager generated for the value field named by its CODE, one grid column object each (of the
// class the grid chooses for the OBJECT's TYPE and the value field's DATATYPE), titled by the
// value the column group holds under the name in CAPTION; the value field's sum columns come
// after them, titled by the object's translated label and never typed into, unless SHOWSUM is
// "FALSE". The object drives no column of its own and passes its column operations on to the
// columns it made, which it owns and which the format finds in its column list.
#include "client/base/formats/PPDataSetColumnEQ.h"

#include "core/base/PCSet.h"

class PCDataSetCrossTableColumn;
class PCDataSetCrossTableMngr;
class PPDataSetCFormatEQGridCrossTable;

class PPDataSetColumnEQCross : public PPDataSetColumnEQ {
    Q_OBJECT

public:
    PPDataSetColumnEQCross(PPDataSetCFormat* format, const XMLNode& node);
    ~PPDataSetColumnEQCross() override;

    // Makes the generated columns once the object is complete.
    void init() override;
    Editor GetEditor() const override { return Editor::Cross; }
    void SetAlignment(quint8 alignment) override;
    void SetObjParent(QWidget* parent) override;
    void SetReadOnly(bool readOnly) override;
    void setField() override;
    void SetPromptButtonOn() override;
    void SetFocused(bool focused) override;
    bool GetFocused() const override;

    PPDataSetCFormatEQGridCrossTable* CrossFormat = nullptr;
    PCSet<PPDataSetColumnEQ> SubColumns{true};
    PCDataSetCrossTableMngr* CrossTableMngr = nullptr;
    PCDataSetCrossTableColumn* CurrentCrossColumn = nullptr;
    bool ShowSum = true;
};
