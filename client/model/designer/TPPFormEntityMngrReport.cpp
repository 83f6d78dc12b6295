// The entity wizard's report entity: the element REPORT of the working definition (the report's
// code, name, update table, statement, pre-statement and column records) edited on the tab
// 报表实体, parsed on the server like a part, and generated into the report data set REPTDS, the
// report menu, the report view and the report attribute REPT with its action. Everything the
// generation reads is checked before the entity's row or a stored item changes.
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "client/model/designer/PPDomainModelItem.h"
#include "client/model/designer/PPDomainModelSvr.h"
#include "client/model/designer/PPStringGrid.h"
#include "client/model/designer/TPPFormEntityMngr.h"
#include "client/model/designer/TPPFormEntityMngrNames.h"
#include "core/base/PCXML.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

const QString kReportPart = QStringLiteral("REPORT");

} // namespace

void TPPFormEntityMngr::LoadReportDefinition() {
    for (QPlainTextEdit* m : {mem_RptSQL, mem_RptPreSQL})
        m->clear();
    for (QLineEdit* e : {ed_rptTableName, ed_rptEntityName, ed_rptEntityCode})
        e->clear();
    setMemoText(mem_RptSQL, defs_->GetNodeByPath(QStringLiteral("REPORT.SQL")).Text());
    setMemoText(mem_RptPreSQL, defs_->GetNodeByPath(QStringLiteral("REPORT.PRESQL")).Text());
    const XMLNode report = defs_->GetNodeByPath(kReportPart);
    ed_rptTableName->setText(report.Attributes(QStringLiteral("UPDATETABLE")));
    ed_rptEntityName->setText(report.Attributes(QStringLiteral("NAME")));
    ed_rptEntityCode->setText(report.Attributes(QStringLiteral("CODE")));
    ed_rptIDName->setText(report.Attributes(QStringLiteral("ID")));
    ColumnsToGrid(defs_->GetNodeByPath(QStringLiteral("REPORT.COLUMNS")), sg_Rpt);
}

void TPPFormEntityMngr::SaveReportDefinition() {
    defs_->GetNodeByPath(QStringLiteral("REPORT.SQL")).SetText(memoText(mem_RptSQL));
    defs_->GetNodeByPath(QStringLiteral("REPORT.PRESQL")).SetText(memoText(mem_RptPreSQL));
    // Stored as typed: nothing is trimmed or changed in case here.
    const XMLNode report = defs_->GetNodeByPath(kReportPart);
    report.SetAttribute(QStringLiteral("UPDATETABLE"), ed_rptTableName->text());
    report.SetAttribute(QStringLiteral("NAME"), ed_rptEntityName->text());
    report.SetAttribute(QStringLiteral("CODE"), ed_rptEntityCode->text());
    report.SetAttribute(QStringLiteral("ID"), ed_rptIDName->text());
    GridToColumns(defs_->GetNodeByPath(QStringLiteral("REPORT.COLUMNS")), sg_Rpt);
}

void TPPFormEntityMngr::SetEntityCodeAndName(const QString& code, const QString& name) {
    const XMLNode root = entityItem_->XML->DocumentElement();
    root.SetAttribute(QStringLiteral("ecode"), code);
    root.SetAttribute(QStringLiteral("ename"), name);
}

void TPPFormEntityMngr::cxButton37Click() {
    LoadReportDefinition();
}

void TPPFormEntityMngr::cb_RptUpdateClick() {
    SaveReportDefinition();
}

void TPPFormEntityMngr::cb_RptParseClick() {
    if (!confirmed(QStringLiteral("是否解析SQL"), QStringLiteral("系统信息")))
        return;
    SaveReportDefinition();
    const XMLNode report = defs_->GetNodeByPath(kReportPart);
    const QString sql = defs_->GetNodeByPath(QStringLiteral("REPORT.SQL")).Text();
    const QString preSQL = defs_->GetNodeByPath(QStringLiteral("REPORT.PRESQL")).Text();
    if (sql.isEmpty())
        throw Exception(QStringLiteral("请输入SQL语句"));
    ParsePartSQL(sql, report.Attributes(QStringLiteral("UPDATETABLE")), preSQL, kReportPart);
    LoadReportDefinition();
}

void TPPFormEntityMngr::cb_RptGenerateClick() {
    const wizardnames::TreeUpdate quiet(entityItem_);
    if (Marketplace && Marketplace->MessageBoxA(QStringLiteral("是否创报表建实体,这将删除现有的实体定义内容"), 4) == 7)
        return;
    SaveReportDefinition();
    const XMLNode report = defs_->GetNodeByPath(kReportPart);
    const QString table = report.Attributes(QStringLiteral("UPDATETABLE"));
    const QString code = report.Attributes(QStringLiteral("CODE"));
    const QString name = report.Attributes(QStringLiteral("NAME"));
    if (code.isEmpty() || name.isEmpty() || defs_->GetNodeByPath(QStringLiteral("REPORT.SQL")).Text().isEmpty())
        throw Exception(QStringLiteral("输入不完全"));
    // Checked before the entity's row or an item changes. The code names the entity in the view
    // link's address, and the update table is where the server writes.
    if (!wizardnames::isPlainCode(qv::trimStr(code)))
        throw Exception(QStringLiteral("错误定义内容") + code);
    if (!table.isEmpty())
        wizardnames::checkName(table);
    // The tables come only from a parse: before one the report cannot be generated.
    for (const char* child : {"SQL", "PRESQL", "TABLES", "COLUMNS"})
        if (!report.FindNode(QLatin1String(child)))
            throw Exception(QStringLiteral("错误定义内容") + QLatin1String(child));
    const QString templateFile = name + QStringLiteral("_rpt.cll");
    wizardnames::checkTemplateName(templateFile);

    SetEntityCodeAndName(code, name);
    GenerateDataSetAttribute(report, QStringLiteral("REPTDS"), QStringLiteral("报表数据集"), QString(), table,
                             report.Attributes(QStringLiteral("ID")), 2, templateFile, QStringLiteral("DEFAULT"),
                             false);
    GenerateReportMenuAttribute();
    GenerateViewAttribute(code, QStringLiteral("REPORT"), name);

    PPDomainModelItem* rept = wizardnames::replaced(entityItem_, QStringLiteral("REPT"), mitAttribute, name);
    const XMLNode def = rept->XML->GetNodeByPath(QStringLiteral("DEF.ATTRIBUTE"));
    def.SetAttribute(QStringLiteral("TYPE"), QStringLiteral("PR"));
    def.SetAttribute(QStringLiteral("PROGID"), QString());
    def.SetAttribute(QStringLiteral("SVRERI"), QStringLiteral("_PP.RPT.SVRRPT"));
    rept->FormatAndSave();

    PPDomainModelItem* action =
        wizardnames::replaced(rept, QStringLiteral("DEFAULT"), mitAction, QStringLiteral("查看报表"));
    const XMLNode actionDef = action->XML->GetNodeByPath(QStringLiteral("DEF.ACTION"));
    actionDef.SetAttribute(QStringLiteral("RIGHT"), QStringLiteral("TRUE"));
    const XMLNode dataSet = actionDef.AddChild(QStringLiteral("DATASET"));
    const struct {
        const char* name;
        const char* value;
    } attributes[] = {{"ERI", "..REPTDS"},
                      {"ALIAS", "DEFAULT"},
                      {"FORMAT", "DEFAULT"},
                      {"ALIASES", "DEFAULT"},
                      {"FORMATS", "DEFAULT"}};
    for (const auto& a : attributes)
        dataSet.SetAttribute(QLatin1String(a.name), QLatin1String(a.value));
    action->FormatAndSave();
    action->Svr->AddActionToAdmin(action->RootAtt(QStringLiteral("actionid")));
}
