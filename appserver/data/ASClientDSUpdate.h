#pragma once
// The write-back of a client data set on a batch's connection: the table engine's provider turns
// each changed record into one bound INSERT, UPDATE or DELETE on the data set's update table; the
// write-back decides which kinds are written, reads back the identities the database generates
// into the batch's edited data set, sets null fields explicitly and turns the first write error
// into the command's error. Its state lives in the batch's context (base/ASBatchContext).
#include "appserver/db/ASDBConnection.h"

#include <QList>
#include <QString>

#include <memory>

class ASBatchContext;
class ASDataSetSvr;
class ASNewIDReceiver;
class ASQuery;
class Exception;
class QVChangeRecord;
class QVTable;
enum class QVUpdateKind;

class ASClientDSUpdate : public ASDBConnectionPart {
public:
    explicit ASClientDSUpdate(ASBatchContext& context);
    ~ASClientDSUpdate() override;
    ASClientDSUpdate(const ASClientDSUpdate&) = delete;
    ASClientDSUpdate& operator=(const ASClientDSUpdate&) = delete;
    // The write-back of the batch, made on the first call and kept by its context.
    static ASClientDSUpdate& of(ASBatchContext& context);

    // Writes the changes of the data-set service's client data set of those kinds to its update
    // table through the table engine's provider: the first write error stops it and is raised;
    // fields of changed records that are null are set to NULL by statements of their own; new
    // identities go to the edit data set. "错误属性定义,没有制定更新表名称" without an update table.
    // The write-back is the one of the batch the service runs in.
    static void UpdateClientDS(ASDBConnection* connection, ASDataSetSvr* dataSetSvr, ASUpdateStatuses statuses);
    // Every kind of change (the filter is left as it is: empty outside an update).
    static void UpdateClientDS(ASDBConnection* connection, ASDataSetSvr* dataSetSvr);
    // One bound statement per in-update field that is null in a modified record, setting it to
    // NULL in the update table at the record's ID.
    static QList<ASStatement> ProcessNullValue(ASDBConnection* connection, ASDataSetSvr* dataSetSvr);
    // Appends the source's rows to the target, field by field of the same name; "数据集没有打开"
    // when either is not open.
    static void CopyADOQuery(ASQuery* target, ASQuery* source);
    static void SetQueryUserParams(ASQuery* query);

    // The provider's handlers: skips the kinds the filter leaves out; reads the identity of an
    // inserted record whose edit data set has a generated column; keeps the first write error.
    void beforeUpdateRec(QVChangeRecord& record, QVUpdateKind kind, bool& applied);
    void afterUpdateRec(QVChangeRecord& record, QVUpdateKind kind);
    void UpdateError(QVTable& clientDS, const Exception& error, QVUpdateKind kind);
    void GetTableName(QString& tableName);

private:
    struct State;
    void write(ASDataSetSvr* dataSetSvr, bool filtered, ASUpdateStatuses statuses);
    ASNewIDReceiver* editDataSet() const;

    // The context keeps the write-back: it outlives it.
    ASBatchContext& context_;
    ASDBConnection& connection_;
    std::unique_ptr<State> state_;
};
