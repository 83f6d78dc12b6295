#pragma once
// The edited data set of a save as the connection's write-back sees it: the editing service's
// ASEditDataSet. When the database generates the ID of a new record, the write-back reads it
// back and hands it over, so the edited records and those that refer to them carry it.
#include <QString>

class ASNewIDReceiver {
public:
    virtual ~ASNewIDReceiver() = default;
    // The CODE of the data set's generated column; empty when it has none.
    virtual QString GeneratedCol() const = 0;
    // ASEditDataSet::ReplaceIDValue: the record whose column holds the old ID (as text) gets the
    // new one, and the dependent data sets follow; "没有发现更新的ID记录" when none holds it.
    virtual void ReplaceIDValue(const QString& column, const QString& oldID, const QString& newID) = 0;
};
