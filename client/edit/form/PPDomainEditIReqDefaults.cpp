// The defaults of a new record: the definition's default column values, the user's own defaults
// kept on the server, and the last record's value of a column.
#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "client/edit/form/PPDomainEditIReq.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "client/edit/form/PPEditDSBrowse.h"
#include "client/edit/form/PPEditDSEditable.h"
#include "client/edit/form/PPEditDSMngr.h"
#include "core/base/PCStringList.h"
#include "core/base/PCValueList.h"
#include "core/base/PCVariantConvert.h"
#include "core/base/XMLNode.h"
#include "core/data/PCDataSet.h"
#include "core/meta/PCActionDef.h"
#include "core/meta/PCAttributeDef.h"
#include "core/tools/PCTools.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

namespace {

// Lies in the same list as the column defaults. Their keys begin with DS and a number, so no
// column can take this one.
const QString kPrintFormat = QStringLiteral("PRINTFORMAT");

// Blanks around the column's code are no part of the key.
QString columnKey(int i, const QString& column) {
    // The number in the key is one above the index: column qty of data set 0 gives DS1_QTY.
    return qv::upTrim(QStringLiteral("DS") + QString::number(i + 1) + QLatin1Char('_') + qv::trimStr(column));
}

} // namespace

// Writes the defaults into the current row of editable data set i. The matching DATASET element is
// found by the data set's CODE, not by its position.
void PPDomainEditIReq::OnDSNewRow(int i) {
    PCAttributeDef* def = GetAttDef();
    if (!def)
        return;
    // The action's own defaults hide the attribute's altogether.
    PCActionDef* action = def->GetActionDef(ActionCode);
    XMLNode defaults = action ? action->GetNodeByPath(QStringLiteral("DEFAULTCOLVALUES")) : XMLNode();
    if (defaults.isNull())
        defaults = def->getSubDefNode(QStringLiteral("DATASETS.DEFAULTCOLVALUES"));
    if (defaults.isNull())
        return;
    PPEditDSEditable* ds = getEditDSMngr()->getEditdsSet()->Items(i);
    const QString code = qv::upTrim(ds->GetDefNode().Attributes(QStringLiteral("CODE")));
    for (XMLNode entry = defaults.FirstChild(); entry; entry = entry.NextSibling()) {
        if (!entry.IsElement() || qv::upTrim(entry.NodeName()) != QLatin1String("DATASET") ||
            qv::upTrim(entry.Attributes(QStringLiteral("CODE"))) != code)
            continue;
        PPDomainDataSetSvr* svr = ds->GetDataSetSvr();
        PCDataSet* data = svr->GetDataSet();
        const PCStringList items(entry.Attributes(QStringLiteral("COLVALUES")), QStringLiteral("~"));
        for (int k = 0; k < items.Count(); ++k) {
            // Each item is written and closed before the next one is computed, so a later value
            // expression is evaluated with the earlier columns already set.
            data->beginEdit();
            QVField& field = data->GetDS()->fieldByName(qv::trimStr(items.Names(k)));
            const QString value = VariantToString(svr->GetValues(items.Values(items.Names(k))));
            field.setAsString(value);
            data->endEdit();
        }
        // Only the first DATASET element with this CODE counts; a second one is not read.
        return;
    }
}

// Takes the value from the first row of browse data set 0, whatever data set is asked for. The
// result is empty text when there is no browse data set, when it is closed or when it has no
// records.
QString PPDomainEditIReq::SetLastRecordValue(int i, const QString& column) {
    Q_UNUSED(i);
    if (GetBrowsedsCount() == 0)
        return QString();
    PCDataSet* history = GetBrowsedsByIndex(0)->GetDataSet();
    if (!history || !history->GetDS() || !history->GetDS()->active())
        return QString();
    QVTable* shared = history->GetShareSet();
    if (!shared || !shared->active() || shared->isEmpty())
        return QString();
    shared->first();
    return qv::trimStr(shared->fieldByName(column).asString());
}

// Loading and saving must use the same name. It holds only the entity's code, so requirements of
// one entity share one parameter: entity ord gives ORD_COLVALUE.
QString PPDomainEditIReq::defaultsParamName() const {
    return qv::upTrim(GetEntity()->GetEntityCode() + QStringLiteral("_COLVALUE"));
}

void PPDomainEditIReq::LoadDefaultColValue() {
    PPMetaDataMngrCOMP* mdm = Marketplace ? Marketplace->GetMetaDataMngrCOMP(GetERI()) : nullptr;
    if (!mdm || !mdm->getSession())
        return;
    const QString stored = qv::trimStr(mdm->getLoginParam(defaultsParamName()));
    // Nothing stored leaves the list as it is instead of emptying it.
    if (!stored.isEmpty())
        userDefaults_->SetValuesStr(stored);
}

void PPDomainEditIReq::SaveDefaultColValue() {
    PPMetaDataMngrCOMP* mdm = Marketplace ? Marketplace->GetMetaDataMngrCOMP(GetERI()) : nullptr;
    if (!mdm)
        return;
    mdm->setLoginParam(defaultsParamName(), userDefaults_->GetValuesStr());
}

QString PPDomainEditIReq::GetLocalDefaultColValue(int i, const QString& column) const {
    return userDefaults_->GetPropValue(columnKey(i, column));
}

// Changes the list in memory only; SaveDefaultColValue has to follow for the server to keep it.
void PPDomainEditIReq::SetLocalDefaultColValue(int i, const QString& column, const QString& value) {
    userDefaults_->SetValue(columnKey(i, column), value);
}

QString PPDomainEditIReq::GetDefaultPrintFormat() const {
    return userDefaults_->GetPropValue(kPrintFormat);
}

void PPDomainEditIReq::SetDefaultPrintFormat(const QString& format) {
    userDefaults_->SetValue(kPrintFormat, format);
}

// Identifies the requirement within its owner for record copies and template files: owner A.B and
// own ERI C.D give A_B__C_D. Without an owner the name begins with the two underscores. Changing
// this form would make existing templates unreadable, since their first line must match.
QString PPDomainEditIReq::GetPathName() const {
    const PPDomainEditSvr* owner = editSvr();
    const QString path = (owner ? owner->GetERI() : QString()) + QStringLiteral("__") + GetERI();
    return PCTools::ReplaceChar(path, QStringLiteral("."), QStringLiteral("_"));
}
