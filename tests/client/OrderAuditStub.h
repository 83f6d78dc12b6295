#pragma once
// A stand-in for the server's audit service "ASTProcessSvr", which the server does not have:
// registered by a test for its own life, it keeps the audit records of the sample's orders in
// t_orderaudit and answers each verb with the record's audit rows ("_AUDITDS", the data set
// AUDITDS of the requirement's entity), the business record ("_TRANDS", its BROWSEDS) and
// "_CANNEW". It notes every request; a test can make it fail, answer no audit rows or refuse new
// records.
#include "appserver/base/ASService.h"
#include "appserver/base/ASServiceRegistry.h"
#include "appserver/data/ASDataSetSvr.h"
#include "appserver/db/ASDBConnection.h"
#include "core/base/PCCommand.h"
#include "core/base/PCResult.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"

#include <QDateTime>
#include <QStringList>

class OrderAuditStub : public ASService {
public:
    using ASService::ASService;

    void ExeCommand() override {
        PCCommand* c = GetCurCommand();
        const QString verb = c->Verb.trimmed().toUpper();
        const QString id = c->getIDs().trimmed();
        const QString auditID = c->GetParams(QStringLiteral("_AUDITID")).trimmed();
        requests << QStringList{verb,
                                c->Action,
                                id,
                                auditID,
                                c->GetParams(QStringLiteral("_RESULT")),
                                c->GetParams(QStringLiteral("_REASON")),
                                c->GetParams(QStringLiteral("_DETAIL"))}
                        .join(QLatin1Char('|'));
        if (!failure.isEmpty())
            throw Exception(failure);
        ASDBConnection* db = GetDBConnection();
        const QStringList parts = c->ERI.split(QLatin1Char('.'));
        const QString actionID = db->GetValue(
            QStringLiteral("select a.actionid from s_action a, s_attribute t, s_entity e where a.attributeid = "
                           "t.attributeid and t.entityid = e.entityid and upper(e.ecode) = ? and upper(t.ecode) = ? "
                           "and upper(a.ecode) = ?"),
            {PCVariant(parts.value(1).toUpper()), PCVariant(parts.value(2).toUpper()), PCVariant(c->Action.toUpper())});
        const auto audit = [&](const char* sql, const ASParams& values) {
            db->ExeSQL(QString::fromLatin1(sql), values);
        };
        if (verb == QLatin1String("NEWSAVE")) {
            audit("insert into t_orderaudit (actionid, ywtable, ywid, shqrresult, shqrreason, shqrdetail, xstatus, "
                  "createby, createtime) values (?, 't_order', ?, ?, ?, ?, 1, ?, ?)",
                  {PCVariant(actionID.toLongLong()), PCVariant(id.toLongLong()),
                   PCVariant(c->GetParams(QStringLiteral("_RESULT"))),
                   PCVariant(c->GetParams(QStringLiteral("_REASON"))),
                   PCVariant(c->GetParams(QStringLiteral("_DETAIL"))), PCVariant(c->GetUserName()),
                   PCVariant(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))});
            GetCurResult()->SetValues(QStringLiteral("_AUDITID"),
                                      db->GetValue(QStringLiteral("select max(shqrid) from t_orderaudit")));
        } else if (verb == QLatin1String("MODIFYSAVE")) {
            audit("update t_orderaudit set shqrresult = ?, shqrreason = ?, shqrdetail = ? where shqrid = ? and "
                  "xstatus = 1",
                  {PCVariant(c->GetParams(QStringLiteral("_RESULT"))),
                   PCVariant(c->GetParams(QStringLiteral("_REASON"))),
                   PCVariant(c->GetParams(QStringLiteral("_DETAIL"))), PCVariant(auditID.toLongLong())});
        } else if (verb == QLatin1String("DELETE")) {
            audit("delete from t_orderaudit where shqrid = ? and xstatus = 1", {PCVariant(auditID.toLongLong())});
        } else if (verb == QLatin1String("OK")) {
            audit("update t_orderaudit set xstatus = 2 where shqrid = ?", {PCVariant(auditID.toLongLong())});
        } else if (verb == QLatin1String("CANCEL")) {
            audit("update t_orderaudit set xstatus = 1 where shqrid = ?", {PCVariant(auditID.toLongLong())});
        } else if (verb != QLatin1String("RETRIEVEINFO")) {
            throw Exception(QStringLiteral("不支持的命令:") + verb);
        }
        const QString entity = PCTools::EntityERI(c->ERI);
        ASDataSetSvr rows(db, entity + QStringLiteral(".AUDITDS"));
        rows.setBatchContext(&batchContext());
        PCDataSetParams* params = ASDataSetSvr::ParamsOf(rows.getDataSet());
        params->SetParams(QStringLiteral("actionid"), actionID);
        params->SetParams(QStringLiteral("ywtable"), QStringLiteral("t_order"));
        // No record, no rows: an empty ywid would leave the condition out.
        params->SetParams(QStringLiteral("ywid"), noRows || id.isEmpty() ? QStringLiteral("-1") : id);
        rows.Retrieve();
        ASDataSetSvr business(db, entity + QStringLiteral(".BROWSEDS"));
        business.setBatchContext(&batchContext());
        business.RetrieveDSByID(id.isEmpty() ? QStringLiteral("-1") : id);
        GetCurResult()->SetValues(QStringLiteral("_AUDITDS"), rows.getDataSet()->GetXMLData());
        GetCurResult()->SetValues(QStringLiteral("_TRANDS"), business.getDataSet()->GetXMLData());
        GetCurResult()->SetValues(QStringLiteral("_CANNEW"), canNew ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    }

    // Back to answering every verb as it should.
    static void reset() {
        requests.clear();
        failure.clear();
        noRows = false;
        canNew = true;
    }

    static inline QStringList requests; // verb|action|IDs|_AUDITID|_RESULT|_REASON|_DETAIL
    static inline QString failure;      // when set, every request fails with it
    static inline bool noRows = false;  // answer no audit rows
    static inline bool canNew = true;
};
