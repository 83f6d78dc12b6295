#pragma once
// The cross-table format: a grid over a data set turned into a cross table. An OBJECT marked
// CROSS="TRUE" stands for the columns that the data set's cross-table manager generated for the
// value field named by its CODE: each titled by the value its column group holds under the name
// in CAPTION, and the sum column titled by its LABEL unless SHOWSUM is "FALSE". Other OBJECTs are
// the grid's columns.
#include "client/base/formats/PPDataSetCFormatEQGrid.h"

class PPDataSetColumnEQ;

class PPDataSetCFormatEQGridCrossTable : public PPDataSetCFormatEQGrid {
    Q_OBJECT

public:
    explicit PPDataSetCFormatEQGridCrossTable(PPDomainDataSetSvr* service);
    ~PPDataSetCFormatEQGridCrossTable() override;

    int GetKindCode() override { return 3; }

    // A cross object (CROSS="TRUE") becomes a PPDataSetColumnEQCross; any other OBJECT the grid's
    // column.
    PPDataSetCObject* CreateObjectByType(const QString& type, const XMLNode& node) override;
    // The grid's column object for the OBJECT, bound to the generated field code; the caller owns it.
    virtual PPDataSetColumnEQ* CreateSubObjectByType(const QString& type, const XMLNode& node, const QString& code);
};
