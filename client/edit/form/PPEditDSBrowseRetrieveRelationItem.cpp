/*
 * Links one parameter of a browse data set to the data set it is read from. The constructor finds
 * the watched data set and attaches the item to its service; the three event handlers then decide
 * which events matter and pass them to RetrieveBrowse. The browse data set makes the final
 * decision by comparing values, so repeated events for an unchanged value cost no fetch.
 */
#include "client/edit/form/PPEditDSBrowseRetrieveRelationItem.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/edit/form/PPEditDSBrowse.h"
#include "client/edit/form/PPEditDSEditable.h"
#include "client/edit/form/PPEditDSMngr.h"
#include "core/base/PCException.h"
#include "core/base/XMLNode.h"
#include "core/data/PCDataSet.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

namespace {

// A definition's number counted from 1, as an index counted from 0; "不是有效的整数" for text.
int indexOf(const QString& number) {
    // "1" gives 0, the first data set, and "3" gives 2.
    bool ok = false;
    const int n = number.toInt(&ok);
    if (!ok)
        throw Exception(QStringLiteral("'%1' 不是有效的整数").arg(number));
    return n - 1;
}

} // namespace

PPEditDSBrowseRetrieveRelationItem::PPEditDSBrowseRetrieveRelationItem(PPEditDSBrowse* browse, const XMLNode& field)
    : PPDataSetEventListener(nullptr, field.Attributes(QStringLiteral("CODE"))), browse_(browse),
      code_(field.Attributes(QStringLiteral("CODE"))),
      valueExp_(qv::trimStr(field.Attributes(QStringLiteral("VALUEEXP")))),
      paramCode_(field.Attributes(QStringLiteral("PARAMCODE"))),
      required_(qv::upTrim(field.Attributes(QStringLiteral("REQUIRED"))) == QLatin1String("TRUE")),
      dataChange_(qv::upTrim(field.Attributes(QStringLiteral("DATACHANGE"))) == QLatin1String("TRUE")) {
    PPEditDSMngr* manager = browse->GetManager();
    const QString editIndex = qv::trimStr(field.Attributes(QStringLiteral("EDITDSINDEX")));
    const QString browseIndex = qv::trimStr(field.Attributes(QStringLiteral("BROWSEDSINDEX")));
    PPEditDS* watched = nullptr;
    if (!editIndex.isEmpty())
        watched = manager->getEditdsSet()->Items(indexOf(editIndex));
    else if (!browseIndex.isEmpty())
        watched = manager->getBrowsedsSet()->Items(indexOf(browseIndex));
    else
        throw Exception(manager->Translate(QStringLiteral("浏览数据集查询参数定义错误")));
    // The base class was given no service; this call supplies it. It throws when the watched data
    // set has no service yet, so that one has to be loaded earlier.
    watched->AddListener(this);
}

void PPEditDSBrowseRetrieveRelationItem::afterFieldChange(QVField* field) {
    // CODE only names the field that triggers; the value itself is read through VALUEEXP.
    if (field && qv::upTrim(field->name()) == qv::upTrim(code_))
        RetrieveBrowse();
}

void PPEditDSBrowseRetrieveRelationItem::afterdataChange(QVField* field) {
    // Only a call without a field counts here; a change of a single field is handled in
    // afterFieldChange.
    if (!field && dataChange_)
        RetrieveBrowse();
}

void PPEditDSBrowseRetrieveRelationItem::afterRetrieve() {
    if (!dataChange_)
        return;
    // Moves to the first row before the values are read, so the parameter comes from that row.
    if (PPDomainDataSetSvr* watched = getDataSetSvr())
        if (QVTable* rows = watched->GetDataSet()->GetDS(); rows && rows->active())
            rows->first();
    RetrieveBrowse();
}

void PPEditDSBrowseRetrieveRelationItem::RetrieveBrowse() {
    browse_->RetrieveByRelations(false);
}
