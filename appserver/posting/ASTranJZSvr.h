#pragma once
// Posting services and their requirements. Each TRANREQ of a posting definition pairs a
// requirement (the document side: which documents may be posted, and the SQL texts that turn the
// run's documents into ledger keys and ledger details) with a posting service (the ledger side:
// the ledger's data service and how the ledger is written). Both work on the posting run's
// connection, inside its transaction, over the run's temporary table of document IDs.
#include "appserver/base/ASRequirement.h"
#include "appserver/base/ASService.h"

#include <QString>

#include <memory>

class ASDataSvr;
class ASTranJZReq;
class ASTranMngrJZSvr;

class ASTranJZSvr : public ASService {
    Q_OBJECT

public:
    // The ledger's data service is made on the service's own ERI.
    ASTranJZSvr(ASDBConnection* connection, const QString& eri);
    ~ASTranJZSvr() override;

    // The requirement, made on the first call with the requirement ERI and kept by this service.
    ASTranJZReq* GetReq();
    // Posts or un-posts the run's documents (the manager's direction).
    virtual void Book() = 0;
    // Removes from the run's ID table the documents the requirement does not accept.
    virtual void GetBookableIDs();

    QString GetReqERI() const { return reqERI_; }
    void SetReqERI(const QString& eri) { reqERI_ = eri; }
    ASTranMngrJZSvr* GetManager() const { return manager_; }
    void SetManager(ASTranMngrJZSvr* manager) { manager_ = manager; }
    // Table 0 the ledger header table, table 1 the ledger detail table.
    ASDataSvr* GetDataSvr() const { return dataSvr_.get(); }

    // The temporary table of the run's ledger keys and the key columns joined with ",", which the
    // requirement fills; empty in a service that keeps none.
    virtual QString GetTitleTableName() const { return QString(); }
    virtual QString GetIDCols() const { return QString(); }

private:
    QString reqERI_;
    ASTranMngrJZSvr* manager_ = nullptr; // not owned
    std::unique_ptr<ASDataSvr> dataSvr_;
    ASTranJZReq* req_ = nullptr; // kept among the service's requirements
};

class ASTranJZReq : public ASRequirement {
    Q_OBJECT

public:
    ASTranJZReq(ASDBConnection* connection, const QString& eri, ASTranJZSvr* service);

    ASTranJZSvr* GetServiceJZ() const { return serviceJZ_; }
    // The document entity's main table and its ID column.
    QString GetMainTableName() const;
    QString GetMainTableID() const;

    // Keeps in the ID table only documents in the run's status, neither locked nor closed.
    virtual void GetBookableIDs();
    // Fills the service's title table with the ledger keys of the run's documents (SQLMAIN).
    virtual void BookMain();
    // Writes the ledger details of the run's documents when posting (SQLSUB).
    virtual void BookSub();
    virtual void ClearEnv() {}

private:
    // The definition's SQL at the path with IDCON replaced and the ID table put first in its
    // first FROM list under the alias TEMPTABLEOFTITLE.
    QString joinedSQL(const QString& path, const QString& condition, const QString& gap) const;
    ASTranMngrJZSvr* manager() const;

    ASTranJZSvr* serviceJZ_; // not owned: the owner of this requirement
};
