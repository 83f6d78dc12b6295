#pragma once
// The metadata service (service name "META"): reads and writes the model tables of an
// enterprise (s_entity, s_attribute, s_action ...) for the model designer, the client and the
// server's own definition caches. It lives for one command or one piece of work on one
// connection and keeps nothing between calls.
#include "appserver/base/ASService.h"
#include "appserver/db/ASQuery.h"
#include "appserver/meta/MetaTypeInfo.h"

#include <QString>

#include <functional>

class XMLNode;

namespace Json {
class Value;
}
class PCValueList;

class ASMetaSvr : public ASService {
    Q_OBJECT

public:
    ASMetaSvr(ASDBConnection* connection, const QString& eri);

    // Dispatches the current command's verb; a verb the service does not know raises
    // "错误服务命令".
    void ExeCommand() override;
    // Runs one command without the metadata scripts; the current command and result are
    // cleared again whatever happens.
    virtual void SendCommand(PCCommand* command, PCResult* result);

    // Accepted for old clients; changes nothing.
    void SetAllAttDefInfo(const QString& defs);
    // The four type columns of the action of the attribute ERI; "无法获得活动类型信息，活动不存在"
    // when there is none.
    void GetTypeOfAction(const QString& eri, const QString& actionCode, MetaTypeInfo& typeInfo);
    // "E.A.ACT=entity name.attribute name.action name" entries, joined by "~", of every action
    // whose type matches the filter; an empty filter raises "必须制定活动类型信息".
    void GetActionsOfType(const MetaTypeInfo& typeInfo, QString& result);

    // The run-time entity definition (code, or an ERI whose entity part is taken).
    QString LoadEntityDef(const QString& entityCode);
    // Every entity code with its definition version ("6.1" when none is stored), joined by "~".
    QString retrieveMetaDir();
    // The "METAGET" answers of the web front ends: run-time definitions from the definition
    // cache of the entity codes of PARAM ("~" list), linked-enterprise passwords removed. An
    // operation other than "metaget" (trimmed, any case) raises "错误命令" + operation.
    int exeRestfulCommandJson(const QString& operation, const QString& params, Json::Value& result);
    int exeRestfulCommand(const QString& operation, const QString& params, QString& result);
    void ExeRestful(const ASRestCall& call, Json::Value* json, QString* xml) override {
        RunRestful(*this, call, json, xml);
    }

    // The designer form of an entity definition, with definition texts and memos.
    QString GetEntityDef(const QString& entityCode);
    // Every entity's designer form under ENTERPRISE/ENTITYS.
    QString GetAllAttDef();
    // The entity list: ENTITYS with one ENTITY (ids, codes, names, version, audit columns) per row.
    QString GetEntitys();
    // Runs the statement text unchanged on the service's connection.
    void ExeSQL(const QString& sql);
    // Every stored password still in an older form becomes a hash (the rights service's
    // UpdatePass with the configured maintenance code). No verb runs it. The conversion belongs to
    // the rights service, which stands above this one: it installs it (none installed: an error).
    void UpdateRightAtt();
    using UpdateRightAttHook = std::function<void(ASDBConnection* connection, const QString& eri)>;
    // Answers the hook it replaced.
    static UpdateRightAttHook setUpdateRightAttHook(UpdateRightAttHook hook);

    // ---- storing definitions (ASMetaSvrWriter.cpp) ----
    // The statement that notes the main table and its ID column ("TABLE.IDCOL") of a data
    // attribute's definition in s_entity.tranmemo; empty when the definition names none.
    QString updateTableInfoSQL(const QString& def, const QString& entityID);
    // Stores a whole designer-form entity definition: the entity row (looked up by the ERI's
    // entity code), its attributes and actions (matched by code, new ones numbered from the
    // MODEL_ counters), role-1 grants of actions granted through rights; attributes and actions
    // the text no longer lists are deleted with what hangs on them. The definition's own version
    // is kept and handed to the definition cache; no check-out guard applies.
    void SetEntityDef(const QString& eri, const QString& def);
    // Raises the entity's version ("6." and the last part plus one; "6.1" for none), drops its
    // instant report contents and tells the definition cache; the new version.
    QString UpdateEntityVersion(const QString& entityID);
    // keep true: deletes every attribute (action) of the parent that the "~" list does not name;
    // false: deletes the listed ones. Their actions and role grants go with them.
    void DeleteEntireAttribute(const QString& ids, bool keep, const QString& entityID);
    void DeleteEntireAction(const QString& ids, bool keep, const QString& attributeID);
    // Accepted; changes nothing.
    void DeleteEntireEntity(const QString& ids, bool keep);

    // ---- check-out and save guards (ASMetaSvrCheck.cpp) ----
    // Entries "A<entityid>" = "holder id,holder name,check-out time" of the listed ("~", every
    // one when empty) entities that someone holds.
    void getCheckInfo(const QString& entityIDs, PCValueList& info);
    // Checks the listed entities (every one when empty) out to the session's user when free, or
    // checks in those the user holds (the maintenance account: those anyone holds).
    void setCheckInfo(const QString& entityIDs, bool checkOut);
    // While the VERSIONING switch of ".MODEL.MODEL" is on: true only when the session's user
    // holds the entity (of the attribute, of the action). Always true with the switch off.
    bool getEntityCanBeSave(const QString& entityCode);
    bool getEntityCanBeSaveByID(const QString& entityID);
    bool getAttCanBeSaveByID(const QString& attributeID);
    bool getActCanBeSaveByID(const QString& actionID);
    // The maintenance account: the settings item MAINTENANCECODE of SOFTWARE\Quorvane, "madmin"
    // when absent. It may check in what others hold and counts as an administrator for the
    // verbs that write the model.
    static QString getMaintenanceCode();
    static bool isMaintenanceUser(const QString& userCode);

    // ---- definition info of actions and attributes (ASMetaSvrDefInfo.cpp) ----
    // The ACTION / ATTRIBUTE envelope of the row: its columns as attributes, DEF (the stored
    // definition), MEMO and SUBITEM (an attribute's actions).
    QString GetActionDefInfo(const QString& actionID);
    QString GetAttDefInfo(const QString& attributeID);
    // Writes the row of the envelope (a new one for an empty ID, whose new ID comes back in the
    // ID argument), grants an action to role 1 and raises the owning entity's version: the answer.
    // A stored row is written only when its guard allows it.
    QString SetActionDefInfo(const QString& attributeID, QString& actionID, const QString& def);
    QString SetAttDefInfo(const QString& entityID, QString& attributeID, const QString& def);
    // Deletes the action with its role grants; the attribute only when no action is left.
    void DeleteActionDef(const QString& actionID);
    void DeleteAttDef(const QString& attributeID);

    // ---- definition info of entities, the enterprise, packages and roles (ASMetaSvrDefInfo.cpp) ----
    // The ENTITY envelope: the row with its package's code, DEF, MEMO and one SUBITEM per
    // attribute ("8" data set, "9" editor, "2" any other).
    QString GetEntityDefInfo(const QString& entityID);
    // The ENTERPRISE envelope: entity 0's code and name and the top-level packages.
    QString GetEnerpriseDefInfo();
    // Writes the entity row (a new one, numbered and checked out to the session's user, for an
    // empty ID, whose new ID comes back in the argument) and raises its version: the answer. A
    // stored entity is written only when its guard allows it.
    QString SetEntityDefInfo(QString& entityID, const QString& def);
    // Refused while the entity has attributes.
    void DeleteEntityDef(const QString& entityID);
    // The PACKAGE envelope, listing child packages, entities and roles.
    QString GetPackageDefInfo(const QString& packageID);
    void SetPackageDefInfo(QString& packageID, const QString& def);
    // Refused while the package holds entities, packages or roles.
    void DeletePackageDef(const QString& packageID);
    // The ROLE envelope with one RIGHT/ITEM per granted action.
    QString GetRoleDefInfo(const QString& roleID);
    // Writes the role row and replaces its grants by the ITEMs of RIGHT.
    void SetRoleDefInfo(QString& roleID, const QString& def);
    // The role's grants, then its row.
    void DeleteRoleDef(const QString& roleID);

    // ---- the model designer's tables, SQL, rights and repository (ASMetaSvrDesigner.cpp) ----
    // Runs the verbs of those files; false when the verb is none of theirs.
    bool ExeDesignerCommand();

    // Table dictionary (ASMetaSvrTables.cpp): the table's columns (with the dictionary's NAME and
    // REQUIRED) and the tables its foreign keys reach, under aliases unique within the document.
    QString GetTableInfo(const QString& table);
    // Merges the designer's names, visibility and selections into TABLES of ".MODEL.MODEL" and
    // stores the definition as a save of the attribute does.
    void SetTableInfo(const QString& table, const QString& content);
    // The database's user tables joined by "~".
    QString GetTableListOfDB();
    // The dictionary's COL (TABLE) element of the table (and column); null when it has none.
    XMLNode GetColDefNode(const QString& table, const QString& column);
    XMLNode GetTableDefNode(const QString& table);

    // SQL analysis (ASMetaSvrParseSQL.cpp): the statement, run with its pre-statement and every
    // parameter as NULL, described as COLS (type, size, base column, dictionary name) and TABLES.
    QString ParseSQL(QString& preSQL, QString& sql, const QString& updateTableName);

    // Rights attributes (ASMetaSvrRights.cpp).
    // actionright of every action from the RIGHT of its stored definition ("1" or NULL).
    void UpdateActionRight();
    // The disabled commands of every action coded DELETE: the record commands of the data service.
    void UpdateDataAtt();
    // PACKAGE (with sub-packages) then ENTITY elements below the parent package (top level: empty).
    void UpdateRightAttSub(const XMLNode& parent, const QString& packageID);

    // Definition repository (ASMetaSvrRepository.cpp) of the products in c_cpdn, c_cpst, c_stdy.
    QString RpsGetEntitys(const QString& product);
    QString RpsGetEntityDef(const QString& product, const QString& entityCode, const QString& version);
    // Stores one version of an entity definition; only from a host that the home enterprise
    // QVHOME6 lists in UPLOAD of its default definition.
    void RpsSetEntityDef(const QString& product, const QString& hostID, const QString& entityCode,
                         const QString& version, const QString& def);

private:
    bool versioningOn();
    bool heldByCurrentUser(const QString& sql, const PCVariant& key);
    // Refuses a verb that writes the model to anyone but an administrator.
    void requireAdministrator(const QString& verb) const;

    // The user name and ID of the bound session ("" without one).
    QString sessionUserName() const;
    QString sessionUserID() const;
    // Tells the enterprise's definition cache (when there is one) that the entity changed.
    void entityDefUpdated(const QString& entityCode, const QString& version);
    // A new ID for the table's ID column from the counter.
    QString newID(const QString& table, const QString& column, const QString& counter);
    // The items of a "~" list, each checked to be a whole number, joined by ",".
    static QString checkedIDList(const QString& ids);
    // The checked IDs to delete: the list itself, or with keep the parent's rows it does not name.
    QString rowsToDelete(const QString& ids, bool keep, const QString& table, const QString& idColumn,
                         const QString& parentColumn, const QString& parentID);
    // The row a Set verb writes: a new one for an empty ID, numbered from the counter (the ID
    // then names it), else the stored row, which must exist (`missing` otherwise). The columns
    // get the values either way; a new row also gets the created ones. Names are the caller's
    // constants, never a request's.
    struct ModelRow {
        const char* table;
        const char* idColumn;
        const char* counter;
        const char* missing;
    };
    void writeModelRow(const ModelRow& row, QString& id, const QList<const char*>& columns, const ASParams& values,
                       const QList<const char*>& created, const ASParams& createdValues);
    // A whole number from a caller, or the conversion error.
    static qint64 checkedID(const QString& id);
    // NULL for a blank text, else the checked whole number (a parent reference of a row).
    static PCVariant optionalID(const QString& id);
    // The first column of the first row, through a query of its own.
    QString valueOf(const QString& sql, const ASParams& params = {});

    QString entityCodeOf(const QString& argument) const;
    QString buildEntityDef(const QString& argument, bool designer);
};
