#pragma once
// A free-standing description of tables and their columns, read from an XML text:
//   <ANY MAINTABLE="T1"><TABLE CODE="T1" NAME=".." IDCOL="ID"><STATUS>..</STATUS>
//     <COL CODE="C" NAME=".." DATATYPE="1"/></TABLE></ANY>
#include "core/base/PCObject.h"
#include "core/base/PCSet.h"
#include "core/base/XMLNode.h"

class PCTable;
class PCTableCol;

class PCTables : public PCObject {
    Q_OBJECT

public:
    // Reads the text; when it is not XML or a table cannot be built, nothing is kept and the
    // error passes on.
    PCTables(QObject* owner, const QString& text);
    ~PCTables() override;

    // The root's MAINTABLE; empty when the root has none.
    QString MainTable;

    int GetTableCount() const { return tables_.Count(); }
    // Null for an index outside the list.
    PCTable* GetTableByIndex(int index) const;
    // First table of that code, without regard to case; null when none.
    PCTable* GetTableByCode(const QString& code) const;

private:
    PCSet<PCTable> tables_{true}; // code -> table, owned; freed the last first
};

class PCTable : public PCObject {
    Q_OBJECT

public:
    PCTable(PCTables* tables, const XMLNode& element);
    ~PCTable() override;

    QString Code;
    QString Name;
    QString IDCol;
    // Text of the (last) STATUS child.
    QString Status;

    int GetColCount() const { return cols_.Count(); }
    PCTableCol* GetColByIndex(int index) const;
    PCTableCol* GetColByCode(const QString& code) const;

private:
    PCSet<PCTableCol> cols_{true}; // code -> column, owned; freed the last first
};

class PCTableCol : public PCObject {
    Q_OBJECT

public:
    PCTableCol(PCTable* table, const XMLNode& element);
    ~PCTableCol() override;

    QString Code;
    QString Name;
    QString DataType;
};
