#pragma once
// What the rest of the client asks of the record-operation service "_PP.DAT.SVRDAT" without
// naming the services folder: whether records may change, deleting records by their IDs, the
// closing date and its column, the ID column and table of an entity, a field's value list. The
// services folder's PPDomainDataSvr implements it; the presentation manager holds it, and
// PPRecordOperations::current() finds it.
#include "client/base/kernel/PPService.h"

class PPRecordOperations : public PPService {
    Q_OBJECT

public:
    PPRecordOperations(PPEntity* entity, const QString& code);

    // True when every record of the IDs ("~"-joined) of the ERI's entity may be changed.
    virtual bool CanChangeRec(const QString& eri, const QString& ids) = 0;
    // Deletes the records of the IDs of the ERI's entity with the action and tells the open sheets.
    virtual void DeleteRecByIDs(const QString& eri, const QString& action, const QString& ids) = 0;
    // The table and column holding a record's closing-relevant date of the ERI's entity.
    virtual void GetJZRQField(const QString& eri, QString& table, QString& field) = 0;
    // The entity's closing date as a date-time number, read and set on the server.
    virtual double GetFinalizeDate(const QString& eri) = 0;
    virtual void SetFinalizeDate(const QString& eri, double date) = 0;
    // The ID column and the table of the entity's first table; empty when the definition has none.
    virtual QString GetIDNameOfEntity(const QString& eri) = 0;
    virtual QString GetTableNameOfEntity(const QString& eri) = 0;
    // The value list of the entity's field (its FIELDSEXP expression); empty without one.
    virtual QString GetFieldExpression(const QString& eri, const QString& fieldCode) = 0;

    // The service of the process; null before a login has made it.
    static PPRecordOperations* current();
};
