#pragma once
// The metadata service (service name "META"): reads and writes the model tables of an
// enterprise (s_entity, s_attribute, s_action ...) for the model designer, the client and the
// server's own definition caches. It lives for one command or one piece of work on one
// connection and keeps nothing between calls.
#include "appserver/base/ASService.h"
#include "appserver/meta/MetaTypeInfo.h"

#include <QString>

namespace Json {
class Value;
}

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

    // The designer form of an entity definition, with definition texts and memos.
    QString GetEntityDef(const QString& entityCode);
    // Every entity's designer form under ENTERPRISE/ENTITYS.
    QString GetAllAttDef();
    // The entity list: ENTITYS with one ENTITY (ids, codes, names, version, audit columns) per row.
    QString GetEntitys();
    // Runs the statement text unchanged on the service's connection.
    void ExeSQL(const QString& sql);

private:
    QString entityCodeOf(const QString& argument) const;
    QString buildEntityDef(const QString& argument, bool designer);
};
