#pragma once
// A login's data area: per entity, which rows the user may read and which he may change or
// delete. The definition document has the root DATAAREA and one element per restricted entity
// (named by the entity code) holding READ and WRITE, each with TYPE "0" (no row), "1" or empty
// (all rows) or "2" (the rows of its PARAMS and COLSFILTER condition rows). The client and the
// server read it through this one class.
#include "core/base/PCXML.h"

#include <QString>

#include <memory>

class PCDataSetParams;

class PCDataArea {
public:
    // A blank text is the definition without any restriction.
    explicit PCDataArea(const QString& definition);
    // Over a document another object owns.
    explicit PCDataArea(const PCXML* document);
    ~PCDataArea();
    PCDataArea(const PCDataArea&) = delete;
    PCDataArea& operator=(const PCDataArea&) = delete;

    // The READ (write false) or WRITE element of the entity; null when the entity has none.
    XMLNode Restriction(const QString& entityCode, bool write) const;
    bool HasRestriction(const QString& entityCode, bool write) const { return bool(Restriction(entityCode, write)); }
    // Adds the entity's restriction to the parameters: TYPE 0 replaces the alias's filter by
    // " 1 =0 ", TYPE 2 merges its condition rows (AddParams), any other number or an empty TYPE
    // adds nothing; a TYPE that is no whole number is refused. True when something was added.
    bool Apply(const QString& entityCode, bool write, PCDataSetParams* params) const;
    // The server's form: the restriction held apart from the parameters the client sent, so
    // that no operator of theirs widens it (PCDataSetParams::AddRestriction). TYPE 0 admits no
    // row, TYPE 2 sets its PARAMS values and restricts to its COLSFILTER conditions; the TYPE
    // is read as by Apply. True when something was added.
    bool Restrict(const QString& entityCode, bool write, PCDataSetParams* params) const;
    // Data sets whose attribute code holds "EDIT" are never read-restricted.
    static bool IsEditDataSet(const QString& eri);

private:
    std::unique_ptr<PCXML> own_;
    const PCXML* doc_;
};
