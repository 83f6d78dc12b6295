#pragma once
// The cross-table manager of a data set made a cross table. The data set owns it and frees it
// with itself; its conversion and lookups are added with the cross tables.
class PCDataSet;

class PCDataSetCrossTableMngr {
public:
    virtual ~PCDataSetCrossTableMngr() = default;
};
