/*
 * Shows or hides children of a layout item by an expression on a data set's current record. The
 * constructor finds the data set and subscribes to it; field changes go straight to Evaluate,
 * while changes of the data set pass a filter on its edit state first.
 */
#include "client/edit/form/LayoutItemVisibleMngr.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/edit/form/LayoutItem.h"
#include "client/edit/form/PPDomainEditReqMutiDouble.h"
#include "client/edit/form/PPEditDS.h"
#include "client/edit/form/PPEditDSMngr.h"
#include "core/base/PCStringList.h"
#include "core/data/PCDataSet.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/PCVariant.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

namespace {

// The code has to come in trimmed and upper case, as only the data sets' own codes are normalised
// here. The first match wins.
PPDomainDataSetSvr* serviceOf(LayoutItem* owner, const QString& code) {
    PCSet<PPEditDS>* all = owner->GetRequirement()->getEditDSMngr()->getDSSet();
    for (int i = 0; i < all->Count(); ++i)
        if (qv::upTrim(all->Items(i)->GetCode()) == code)
            return all->Items(i)->GetDataSetSvr();
    throw Exception(QStringLiteral("没有数据集") + code);
}

} // namespace

// The data set is looked up while the base class is being initialised, so an unknown DSCODE throws
// before EXPRESSION and ITEMINDEX are checked.
LayoutItemVisibleMngr::LayoutItemVisibleMngr(LayoutItem* owner, const XMLNode& node)
    : PPDataSetEventListener(serviceOf(owner, qv::upTrim(node.Attributes(QStringLiteral("DSCODE")))),
                             node.Attributes(QStringLiteral("FIELDS"))),
      owner_(owner) {
    expression_ = qv::trimStr(node.Attributes(QStringLiteral("EXPRESSION")));
    itemIndexes_ = qv::trimStr(node.Attributes(QStringLiteral("ITEMINDEX")));
    if (expression_.isEmpty() || itemIndexes_.isEmpty()) {
        const QString text = QStringLiteral("布局的可见性管理定义不完全");
        // Without a marketplace there is no translation, and the text is thrown as written.
        throw Exception(Marketplace ? Marketplace->Translate(text, QString()) : text);
    }
}

void LayoutItemVisibleMngr::afterdataChange(QVField* field) {
    // A field's own change comes through afterFieldChange; here only the whole record: loaded,
    // moved, or a new one posted. Beginning an edit and posting or cancelling it change no record.
    if (field)
        return;
    PCDataSet* data = getDataSetSvr() ? getDataSetSvr()->GetDataSet() : nullptr;
    QVTable* rows = data ? data->GetDS() : nullptr;
    if (rows && rows->state() != QVTableState::Browse) {
        editing_ = rows->state();
        return;
    }
    // The remembered state tells what has just ended. After Edit the rule is not applied again;
    // after an insert, or with no edit before, as on a load or move, it is.
    const QVTableState ended = editing_;
    editing_ = QVTableState::Browse;
    if (ended != QVTableState::Edit)
        Evaluate();
}

void LayoutItemVisibleMngr::afterFieldChange(QVField*) {
    Evaluate();
}

void LayoutItemVisibleMngr::Evaluate() {
    PPDomainDataSetSvr* service = getDataSetSvr();
    if (expression_.isEmpty() || !service)
        return;
    const PCStringList indexes(itemIndexes_, QStringLiteral("~"));
    for (int i = 0; i < indexes.Count(); ++i) {
        const int n = PCTools::StrToInt(qv::trimStr(indexes.Strings(i)));
        // ITEMINDEX counts from 1 and SetItemVisible from 0: "1~3" sets the children 0 and 2.
        owner_->SetItemVisible(n - 1, service->GetValues(expression_).toBool());
    }
}
