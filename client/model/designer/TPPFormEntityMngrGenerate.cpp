// The entity wizard's whole generation (生成(&G)): the entity's row, its edit, browse, further and
// detail data sets, the data attribute, the global menu, the system view, the edit, find and
// participation attributes and, with 记账, the posting attributes, in this order, each stored at
// once; then the entity itself, and the enterprise's definition cache is told. Everything the
// generation reads is checked before the first item is replaced, so refused input leaves the
// stored entity as it was; a server failure half-way keeps what was stored before it (there is no
// transaction around a generation). Also the generate-only buttons of the sub, detail and further
// tabs.
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "client/model/designer/PPDomainModelItem.h"
#include "client/model/designer/PPDomainModelSvr.h"
#include "client/model/designer/TPPFormEntityMngr.h"
#include "client/model/designer/TPPFormEntityMngrNames.h"
#include "core/base/PCStringList.h"
#include "core/base/PCXML.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace {

const QString kBadDefinition = QStringLiteral("错误定义内容");
const QString kIncomplete = QStringLiteral("输入不完全");

// Only the answer No declines a translated question.
bool declined(const QString& text) {
    return Marketplace && Marketplace->MessageBoxA(text, 4) == 7;
}

// A part node with the four children the data-set generator reads; "错误定义内容" + the part's
// code else.
XMLNode checkedPart(PCXML* defs, const QString& code) {
    const XMLNode part = wizardnames::isPlainCode(code) ? defs->GetSubNode(code) : XMLNode();
    if (!part)
        throw Exception(kBadDefinition + code);
    for (const char* child : {"SQL", "PRESQL", "TABLES", "COLUMNS"})
        if (!part.FindNode(QLatin1String(child)))
            throw Exception(kBadDefinition + code);
    return part;
}

void setAll(const XMLNode& node, const QList<QPair<const char*, QString>>& attributes) {
    for (const auto& a : attributes)
        node.SetAttribute(QLatin1String(a.first), a.second);
}

} // namespace

void TPPFormEntityMngr::generateFindAttribute(const QString& entityName) {
    PPDomainModelItem* find =
        wizardnames::replaced(entityItem_, QStringLiteral("FIND"), mitAttribute, entityName + QStringLiteral("明细"));
    const XMLNode def = find->XML->GetNodeByPath(QStringLiteral("DEF.ATTRIBUTE"));
    setAll(def, {{"TYPE", QStringLiteral("PR")},
                 {"PROGID", QStringLiteral("TPPFrameDomainFind")},
                 {"SVRERI", QStringLiteral("_PP.FND.SVRFND")}});
    const XMLNode dataSets = def.AddChild(QStringLiteral("DATASETS"));
    dataSets.SetAttribute(QStringLiteral("MAINDSINDEX"), QStringLiteral("1"));
    // FORMATES, as the find service reads it.
    setAll(dataSets.AddChild(QStringLiteral("DATASET")), {{"TITLE", entityName},
                                                          {"ERI", QStringLiteral("..INVOICEDS")},
                                                          {"ALIASES", QStringLiteral("DEFAULT")},
                                                          {"FORMATES", QStringLiteral("DEFAULT")},
                                                          {"DEFAULTALIAS", QStringLiteral("DEFAULT")},
                                                          {"DEFAULTFORMAT", QStringLiteral("DEFAULT")},
                                                          {"PRINTFORMATS", QStringLiteral("DEFAULT")},
                                                          {"MENUERI", QStringLiteral("..GMTBALL")},
                                                          {"MENUACTION", QStringLiteral("DEFAULT")},
                                                          {"DOUBLECLICKCMD", QStringLiteral("GMTEdtOpen")},
                                                          {"PATH", QStringLiteral("FIND")}});
    find->FormatAndSave();
    PPDomainModelItem* action =
        wizardnames::replaced(find, QStringLiteral("DEFAULT"), mitAction, QStringLiteral("明细查询"));
    action->XML->GetNodeByPath(QStringLiteral("DEF.ACTION"))
        .SetAttribute(QStringLiteral("RIGHT"), QStringLiteral("TRUE"));
    action->FormatAndSave();
    action->Svr->AddActionToAdmin(action->RootAtt(QStringLiteral("actionid")));
}

void TPPFormEntityMngr::generateAttendeeAttribute(const QString& entityName) {
    PPDomainModelItem* attendee =
        wizardnames::replaced(entityItem_, QStringLiteral("ATTENDEE"), mitAttribute, QStringLiteral("参与属性"));
    setAll(attendee->XML->GetNodeByPath(QStringLiteral("DEF.ATTRIBUTE")),
           {{"TYPE", QStringLiteral("PR")},
            {"PROGID", QStringLiteral("PPDomainAttendeeIReq")},
            {"SVRERI", QStringLiteral("_PP.ATD.SVRATD")}});
    attendee->FormatAndSave();
    PPDomainModelItem* action = wizardnames::replaced(attendee, QStringLiteral("DEFAULT"), mitAction, entityName);
    setAll(action->XML->GetNodeByPath(QStringLiteral("DEF.ACTION")).AddChild(QStringLiteral("DATASET")),
           {{"ERI", QStringLiteral("..BROWSEDS")},
            {"FORMAT", QStringLiteral("DEFAULT")},
            {"ALIAS", QStringLiteral("DEFAULT")},
            {"NOAUDIT", QStringLiteral("TRUE")}});
    action->FormatAndSave();
}

void TPPFormEntityMngr::cb_GenerateClick() {
    const wizardnames::TreeUpdate quiet(entityItem_);
    if (declined(QStringLiteral("是否创建实体,这将删除现有的实体定义内容")))
        return;
    const QString code = qv::upTrim(ed_EntityCode->text());
    const QString name = qv::trimStr(ed_EntityName->text());
    const bool doubleEdit = cbx_DoubleEdit->isChecked();
    const PCStringList tables(GetTableIDCols());
    // Without the main (or, with 双编辑, the sub) table there is nothing to generate from.
    if (tables.Count() < (doubleEdit ? 2 : 1))
        throw Exception(QStringLiteral("没有定义表"));
    const QString mainTable = tables.Names(0), mainID = tables.ValueFromIndex(0);
    const QString subTable = doubleEdit ? tables.Names(1) : QString();
    const QString subID = doubleEdit ? tables.ValueFromIndex(1) : QString();
    if (code.isEmpty() || name.isEmpty())
        throw Exception(kIncomplete);

    // Everything read below is checked here, before the entity's row or a stored item changes.
    if (!wizardnames::isPlainCode(code))
        throw Exception(kBadDefinition + code);
    for (int i = 0; i < tables.Count(); ++i) {
        wizardnames::checkName(tables.Names(i));
        wizardnames::checkName(tables.ValueFromIndex(i));
    }
    const XMLNode mainPart = checkedPart(defs_.get(), QStringLiteral("MAIN"));
    const XMLNode subPart = doubleEdit ? checkedPart(defs_.get(), QStringLiteral("SUB")) : XMLNode();
    const XMLNode detailPart = checkedPart(defs_.get(), QStringLiteral("DETAIL"));
    struct Further {
        QString table;
        QString idColumn;
        QString code;
        XMLNode part;
    };
    QList<Further> further;
    for (int i = 2; i < db_TableName->count(); ++i) {
        const XMLNode table = GetTableNode(db_TableName->itemText(i));
        if (!table)
            continue;
        Further f{db_TableName->itemText(i), table.Attributes(QStringLiteral("IDCOL")),
                  table.Attributes(QStringLiteral("DSCODE")), XMLNode()};
        wizardnames::checkName(f.table);
        wizardnames::checkName(f.idColumn);
        f.part = checkedPart(defs_.get(), f.code);
        further.append(f);
    }
    const QString browseTemplate = name + QStringLiteral("_Brs.cll");
    const QString detailTemplate = name + QStringLiteral("_Inv.cll");
    wizardnames::checkTemplateName(browseTemplate);
    wizardnames::checkTemplateName(detailTemplate);
    // The posting definitions are checked (and their statements made) as the posting generator
    // checks them, so a refused one stops the generation before anything is written.
    if (cbx_GenerateTran->isChecked()) {
        GeneratePostingSQL();
        const XMLNode trans = defs_->GetSubNode(QStringLiteral("TRANS"));
        for (XMLNode c = trans.FirstChild(); c; c = c.NextSibling())
            if (c.IsElementNamed("TRAN") && !XMLNode::isValidName(qv::trimStr(c.Attributes(QStringLiteral("CODE")))))
                throw Exception(kBadDefinition + c.Attributes(QStringLiteral("CODE")));
    }

    SetEntityCodeAndName(code, name);
    GenerateDataSetAttribute(mainPart, QStringLiteral("EDITDS"), QStringLiteral("主编辑数据集"), mainID, mainTable,
                             QStringLiteral("DEFAULT"), 0, QString(), QString(), true);
    if (doubleEdit)
        GenerateDataSetAttribute(subPart, QStringLiteral("EDITDSSUB"), QStringLiteral("子编辑数据集"),
                                 mainID + QLatin1Char('.') + subID, subTable, QStringLiteral("DEFAULT"), 3, QString(),
                                 QString(), true);
    GenerateDataSetAttribute(mainPart, QStringLiteral("BROWSEDS"), QStringLiteral("浏览数据集"), mainID, mainTable,
                             QStringLiteral("DEFAULT"), 3, browseTemplate, QStringLiteral("PRINT"), false);
    GenerateDataAttribute();
    GenerateMenuAttribute();
    GenerateViewAttribute(code, QStringLiteral("DATASET"), name);
    for (const Further& f : further)
        GenerateDataSetAttribute(f.part, f.code, f.code, mainID + QLatin1Char('.') + f.idColumn, f.table,
                                 QStringLiteral("DEFAULT"), 3, QString(), QString(), true);
    GenerateEditAttribute(name, doubleEdit);
    GenerateDataSetAttribute(detailPart, QStringLiteral("INVOICEDS"), QStringLiteral("查询和打印数据集"), mainID,
                             mainTable, QStringLiteral("DEFAULT"), 3, detailTemplate, QStringLiteral("INVOICE"), false);
    generateFindAttribute(name);
    generateAttendeeAttribute(name);
    GeneratePostingAttribute(name);
    entityItem_->FormatAndSave();
    server().EntityDefUpdated(code, QString());
}

void TPPFormEntityMngr::cxButton39Click() {
    if (declined(QStringLiteral("是生成子表数据集,这将删除现有的实体定义内容")))
        return;
    const PCStringList tables(GetTableIDCols());
    if (tables.Count() < 2 || !cbx_DoubleEdit->isChecked())
        throw Exception(QStringLiteral("不符合条件"));
    // The sub table's own ID column alone, as this button has always passed it.
    GenerateDataSetAttribute(defs_->GetSubNode(QStringLiteral("SUB")), QStringLiteral("EDITDSSUB"),
                             QStringLiteral("子编辑数据集"), tables.ValueFromIndex(1), tables.Names(1),
                             QStringLiteral("DEFAULT"), 3, QString(), QString(), true);
}

void TPPFormEntityMngr::cxButton40Click() {
    if (declined(QStringLiteral("是否生成明细数据集,这将删除现有的实体定义内容")))
        return;
    const PCStringList tables(GetTableIDCols());
    if (tables.Count() < 1)
        throw ListIndexError(0);
    const QString name = qv::trimStr(ed_EntityName->text());
    if (name.isEmpty())
        throw Exception(kIncomplete);
    GenerateDataSetAttribute(defs_->GetSubNode(QStringLiteral("DETAIL")), QStringLiteral("INVOICEDS"),
                             QStringLiteral("查询和打印数据集"), tables.ValueFromIndex(0), tables.Names(0),
                             QStringLiteral("DEFAULT"), 3, name + QStringLiteral("_Inv.cll"), QStringLiteral("INVOICE"),
                             false);
}

void TPPFormEntityMngr::cxButton44Click() {
    // Only a further table (the third on) has a data set of its own here; nothing is asked else.
    if (db_TableName->findText(currentTable(), Qt::MatchFixedString) < 2)
        return;
    if (declined(QStringLiteral("生成子表数据集,这将删除现有的实体定义内容")))
        return;
    const QString code = furtherPart();
    GenerateDataSetAttribute(defs_->GetSubNode(code), code, code, qv::trimStr(db_IDCol->currentText()), currentTable(),
                             QStringLiteral("DEFAULT"), 3, QString(), QString(), true);
}
