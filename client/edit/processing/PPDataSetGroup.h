#pragma once
// One level of a transform's results: the records of one DATASET of the definition, written as
// REC elements of its own element under RESULTS. A level with a nested level writes one record
// per group of its depth (from the group's first row) and lets the nested level write the rows of
// the group; the innermost level writes one record per row.
#include "core/base/PCStringList.h"
#include "core/base/XMLNode.h"

#include <memory>

class PPDomainDataSetSvr;

class PPDataSetGroup {
public:
    // Adds this level's element (named by the definition's CODE) at the end of parent and builds
    // the nested level from the last DATASET child; its element is a sibling of this one.
    PPDataSetGroup(PPDomainDataSetSvr* source, int level, const XMLNode& definition, const XMLNode& parent);
    ~PPDataSetGroup();
    PPDataSetGroup(const PPDataSetGroup&) = delete;
    PPDataSetGroup& operator=(const PPDataSetGroup&) = delete;

    // Writes this level's records from the source's current row; returns standing on the last row
    // of this level's group (at level 0, the last row).
    void PrePareData();

    XMLNode Element() const { return element_; }
    PPDataSetGroup* Nested() const { return nested_.get(); }

private:
    void addRecord();
    bool lastOfGroup();

    PPDomainDataSetSvr* source_; // not owned
    std::unique_ptr<PPDataSetGroup> nested_;
    XMLNode element_;
    std::unique_ptr<PCStringList> fields_;
    int level_;
};
