#pragma once
// Quantity posting: a ledger of a header table (one row per ledger key, the values of a few
// integer key columns, with the earliest business date of the documents posted under it) and a
// detail table of rows of the posted documents. The keys of the run are gathered in temporary
// tables, the headers kept in step, the details of un-posted documents removed or zeroed, and the
// booking itself left to a stored procedure that the definition names (BOOKPROC, UNBOOKPROC) and,
// when the database lacks it, supplies (PROCEDURE). Errors the procedure reports in
// #ERRORMESSAGE become readable message lines.
#include "appserver/posting/ASTranJZSvr.h"

class PCStringList;

class ASTranJZSLSvr : public ASTranJZSvr {
    Q_OBJECT

public:
    ASTranJZSLSvr(ASDBConnection* connection, const QString& eri);

    // CreateTitleTable, the requirement's BookMain, BookMain, the requirement's BookSub, BookSub,
    // the requirement's ClearEnv, ClearEnv; a failure stops where it happens.
    void Book() override;
    virtual void BookMain();
    virtual void BookSub();
    virtual void ClearEnv();
    virtual void CreateTitleTable();
    virtual void DecodeMessage();
    // Creates (or, where the engine keeps procedures in the process, registers) the missing
    // procedure from the PROCESS element's PROCEDURE child of that CODE.
    virtual void CreateStoreProc(const QString& procName);
    // "@a,@b" of the items, trimmed; "" for none.
    static QString GetVarOfList(const PCStringList& list);

    QString GetTitleTableName() const override { return titleTable_; }
    QString GetIDCols() const override { return keyCols_; }
    QString GetTitleResultTableName() const { return titleResultTable_; }
    QString GetKeyExp() const { return keyExp_; }

private:
    XMLNode processNode() const;

    QString titleTable_;
    QString titleResultTable_;
    QString keyCols_;
    QString keyExp_;
    QString tranIDName_;
    QString quantityCols_;
    bool leaveCancel_ = false;
};
