#pragma once
// The data service ("DATA"): record-level work on the tables of one entity, driven by the
// entity's data definition (the entity's ERI followed by ".DATA"): record status, locks and
// closing, deletion from every table, single field values, edit marks, and the announcement of
// each change to the definition's message adapters.
#include "appserver/base/ASService.h"
#include "appserver/data/ASMessageAdapter.h"
#include "core/base/PCObject.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class PCAttributeDef;
class PCLoginSession;
class PCStringList;
class PCValueList;
template <typename T> class PCSet;
namespace Json {
class Value;
}

// One TABLE of a data definition; built once, never changed.
class ASDataSvrTable : public PCObject {
    Q_OBJECT

public:
    ASDataSvrTable(const QString& tableName, const QString& idCol, const QString& mainIDCol, const QString& con);

    QString FTableName;
    QString FIDCol;
    QString FMainIDCol;
    QString FCon;
};

// A message adapter of a data definition: answers the operation codes its OPERATION lists.
class ASMessageAdapterData : public ASMessageAdapter {
    Q_OBJECT

public:
    // The context as for every adapter: the batch's of the service it runs for.
    ASMessageAdapterData(ASDBConnection* connection, const QString& eri, const XMLNode& node, ASBatchContext* context);
    ~ASMessageAdapterData() override;

    // The code, trimmed and upper-cased, is one of the adapter's operations.
    bool RequireAdapter(const QString& operation) const;

private:
    QStringList operations_;
};

// The old-to-new ID map of one table while a history version is copied: "id" + old ID -> new ID.
class ASTableIDMap : public PCObject {
    Q_OBJECT

public:
    ASTableIDMap();
    ~ASTableIDMap() override;

    std::unique_ptr<PCValueList> FValues;
};

class ASDataSvr : public ASService {
    Q_OBJECT

public:
    // Any ERI of the entity; the service's own ERI is the entity's followed by ".DATA".
    ASDataSvr(ASDBConnection* connection, const QString& eri);
    ~ASDataSvr() override;

    // Reads the data definition anew: tables, flags and adapters.
    void Fresh();

    // Definition and lookups.
    int GetTableCount() const;
    QString GetTableName(int index) const;
    QString GetIDName(int index) const;
    QString GetTableIDName(const QString& table) const;
    QString GetTableIDExp(const QString& table) const;
    int GetTableMaxID(const QString& table);
    QString GetFieldValue(int id, const QString& field);
    bool CodeExist(const QString& code);
    void GetCodeOfIDs(const QString& ids, QString& codes);
    int GetTableRefColCount(const QString& table) const;
    QString GetTableRefColERI(const QString& table, int index) const;
    QString GetTableRefColName(const QString& table, int index) const;
    QString GetTableRefColIEAction(const QString& table, int index) const;
    // The entity's closing date as a date-time number; 0 when none is set.
    double GetFDate();
    void SetFDate(double date);
    QString GetEntityCode() const;
    void SetEntityCode(const QString& code);
    // The service's ERI once SetEntityCode(code) has run.
    QString EntityDataERI(const QString& code) const;
    int GetEntityID() const;
    void SetEntityID(int id);
    // Lets every adapter that answers the operation generate its messages for each ID.
    void OperationAdapter(const QString& ids, const QString& operation);

    // Record status.
    QString SetStatusOfIDs(const QString& ids, int status, bool ignoreError);
    QString SetLockStatusOfIDs(const QString& ids, bool lock, bool ignoreError);
    QString SetCloseStatusOfIDs(const QString& ids, bool close, bool ignoreError);
    void SetXStatusOfIDs(const QString& ids, const QString& xstatus);
    bool CanChangeRec(const QString& ids);
    // True when every record of the IDs lies inside the write (and read) restriction of the
    // session's data area for the entity; true without a write restriction. Reads the entity's
    // list (BROWSEDS) by its key column, beyond the deployment's row limit.
    bool InsideDataArea(const QString& ids);
    // The one check of every verb that writes records: raises "数据不允许修改" for a record
    // outside the session's write area, before anything is written.
    void CheckWriteArea(const QString& ids);
    int GetStatus(const QString& id);
    bool GetLockStatus(const QString& id);
    bool GetCloseStatus(const QString& id);

    // Deletion, field values and edit marks.
    void DeleteRec(const QString& ids);
    // Rows written under an action of TYPE "SIMPLE" belong to their writer: an existing row of the
    // table whose stored employeeid is not the session's employee raises "无权限执行此命令".
    // Nothing is checked for another action, a table without employeeid or a run without session.
    static bool RowsBelongToWriter(const PCAttributeDef* def, const QString& action);
    static void CheckOwnRows(ASDBConnection* connection, const QString& table, const QString& idColumn,
                             const QStringList& ids, const PCLoginSession* session);
    void SetFieldValue(int id, const QString& field, const QString& value);
    QString GetTableFieldValue(const QString& id, const QString& tableAndField);
    QString GetFieldValuesOfIDs(const QString& ids, const QString& tableAndField);
    QString beginEdit(const QString& id);
    void endEdit(const QString& id);
    QString isEditing(const QString& ids, bool othersOnly);

    // History versions (ASDataSvrHistory.cpp): the record copied under new negative IDs in every
    // table; the answer is the new main ID, "=" and the version label.
    QString SaveAsNewVersion(const QString& asID);
    void GenerateHistoryVersion(const QString& asID, const QString& table, const QString& idCol,
                                PCSet<ASTableIDMap>* maps, PCStringList* reverse);

    // Pictures and attachments as compressed text (ASDataSvrContent.cpp).
    QString getGraphFieldContent(const QString& asTableAndField, const QString& asID, const QString& asType,
                                 QString& asFileName);
    QString getBlobleFieldContent(const QString& asTableAndField, const QString& asID, QString& asFileName);
    void setBlobleFileContent(const QString& asTableAndField, const QString& asID, const QString& asContent);

    // Verbs and REST.
    void ExeCommand() override;
    void DoCommandSetStatus(const QString& ids, int status);
    void DoCommandSetLockStatus(const QString& ids, bool lock);
    void DoCommandSetCloseStatus(const QString& ids, bool close);
    void dropRecord(const QString& ids);
    int exeRestfulCommand(const QString& operation, const QString& params, QString& answer);
    int exeRestfulCommandJson(const QString& operation, const QString& params, Json::Value& answer);
    void ExeRestful(const ASRestCall& call, Json::Value* json, QString* xml) override {
        RunRestful(*this, call, json, xml);
    }

    bool getCheckStatus() const { return checkStatus_; }
    QString getFinalizeField() const { return finalizeField_; }
    QString getEditLogField() const { return editLogField_; }
    QString getMaxCon() const { return maxCon_; }

private:
    // The changed columns and conditions of one status setter.
    struct StatusChange;
    QString setStatus(const QString& ids, const StatusChange& change);
    // " and <finalize field> > <closing day>" when a closing date is set, else empty.
    QString closingCondition();
    // Table and plain column of a table-and-field argument; "错误属性定义" for a table the
    // definition does not list.
    void tableAndColumn(const QString& tableAndField, QString& table, QString& column, QString& idColumn) const;
    XMLNode tablesNode() const;
    QString refColAttribute(const QString& table, int index, const char* attribute) const;
    bool editLogOn() const;
    // Runs one DATA command of this service's own through DoCommand (scripts around it).
    QString runOwnCommand(const QString& action, const QString& verb, const QString& ids,
                          const QList<std::pair<QString, QString>>& params);
    // The command of one REST FIELD (name, value), after its value has been checked.
    QString runRestField(const QString& operation, const QString& name, const QString& value, const QString& ids);

    std::vector<std::unique_ptr<ASDataSvrTable>> tables_;
    std::vector<std::unique_ptr<ASMessageAdapterData>> adapters_;
    bool checkStatus_ = true;
    QString finalizeField_;
    QString editLogField_;
    QString maxCon_;
};
