/*
 * Evaluates one expression on the data set's current row and writes the result as the read-only
 * flag of the target columns. The two event methods decide when that is needed and both end in
 * Apply(), which works out the flag afresh and keeps no earlier result. Targets are found by code
 * at each run, so they need not exist when the rule is constructed.
 */
#include "client/edit/form/PPEditReadOnlyStatusManager.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/formats/PPDataSetCFormat.h"
#include "client/base/formats/PPDataSetColumn.h"
#include "client/edit/form/PPEditDSEditable.h"
#include "client/edit/form/PPEditDSMngr.h"
#include "core/base/PCStringList.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

PPEditReadOnlyStatusManagerTarget::PPEditReadOnlyStatusManagerTarget(const QString& dataSetCode, const QString& columns)
    : PCObject(nullptr, dataSetCode), dataSetCode_(dataSetCode), columns_(std::make_unique<PCStringList>(columns)) {}

PPEditReadOnlyStatusManagerTarget::~PPEditReadOnlyStatusManagerTarget() = default;

PPEditReadOnlyStatusManager::PPEditReadOnlyStatusManager(PPEditDSEditable* dataSet, const XMLNode& node)
    : PPDataSetEventListener(dataSet ? dataSet->GetDataSetSvr() : nullptr, QString()),
      targets_(std::make_unique<PCSet<PPEditReadOnlyStatusManagerTarget>>(true)),
      watched_(std::make_unique<PCStringList>(node.Attributes(QStringLiteral("COLS")))),
      expression_(node.Attributes(QStringLiteral("EXP"))), dataSet_(dataSet) {
    // Child elements other than TARGET are skipped, and the tag name is compared without regard to
    // case.
    for (XMLNode child = node.FirstChild(); child; child = child.NextSibling())
        if (child.IsElement() && qv::upTrim(child.NodeName()) == QLatin1String("TARGET")) {
            const QString code = child.Attributes(QStringLiteral("DATASET"));
            targets_->Add(qv::upTrim(code),
                          new PPEditReadOnlyStatusManagerTarget(code, child.Attributes(QStringLiteral("COLS"))));
        }
}

PPEditReadOnlyStatusManager::~PPEditReadOnlyStatusManager() = default;

bool PPEditReadOnlyStatusManager::editing() const {
    // A rule made without a data set counts as not editing, which keeps both event methods from
    // reaching Apply() with a null dataSet_.
    PPEditDSMngr* manager = dataSet_ ? dataSet_->GetManager() : nullptr;
    return manager && (manager->editStatus == psNew || manager->editStatus == psModify);
}

void PPEditReadOnlyStatusManager::dataChange(QVField* field) {
    // A null field stands for a change of the row as a whole; changes of a single field are left
    // to afterFieldChange().
    if (!field && editing())
        Apply();
}

void PPEditReadOnlyStatusManager::afterFieldChange(QVField* field) {
    // Only watched columns lead to a new evaluation. A column that EXP uses but COLS does not list
    // has no effect until the next row change or watched change.
    if (field && editing() && watched_->IndexOf(qv::trimStr(field->name())) >= 0)
        Apply();
}

// The edit status is not tested here but by the two event methods, so a direct call works in any
// status.
void PPEditReadOnlyStatusManager::Apply() {
    PPDomainDataSetSvr* service = getDataSetSvr();
    // An empty expression neither locks nor unlocks: the columns keep the state they have.
    if (!service || qv::trimStr(expression_).isEmpty())
        return;
    const bool locked = service->GetValues(expression_).toBool();
    PCSet<PPEditDSEditable>* editds = dataSet_->GetManager()->getEditdsSet();
    for (int t = 0; t < targets_->Count(); ++t) {
        PPEditReadOnlyStatusManagerTarget* target = targets_->Items(t);
        PPEditDSEditable* found = nullptr;
        // The first data set whose code matches wins, compared without case or outer blanks, so "
        // item" finds "ITEM".
        for (int i = 0; i < editds->Count() && !found; ++i)
            if (qv::upTrim(editds->Items(i)->GetCode()) == qv::upTrim(target->GetDataSetCode()))
                found = editds->Items(i);
        auto* format = found && found->GetDataSetSvr()
                           ? dynamic_cast<PPDataSetCFormat*>(found->GetDataSetSvr()->GetFormat())
                           : nullptr;
        // A target that is absent, or whose display format is of another kind, is passed over and
        // the remaining targets are still handled.
        if (!format)
            continue;
        for (int c = 0; c < target->GetColumns()->Count(); ++c)
            if (PPDataSetColumn* column = format->GetColByName((*target->GetColumns())[c]))
                column->SetReadOnly(locked);
    }
}
