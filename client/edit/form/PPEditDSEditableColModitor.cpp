/*
 * Ties the read-only state of some columns to an expression on the current row. Both data-set
 * events lead to Apply, which has the service evaluate the expression and hands the negated result
 * to the columns of its display format.
 */
#include "client/edit/form/PPEditDSEditableColModitor.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/formats/PPDataSetCFormat.h"
#include "client/base/formats/PPDataSetColumn.h"
#include "core/base/PCStringList.h"
#include "platform/QVText.h"

PPEditDSEditableColModitor::PPEditDSEditableColModitor(PPDomainDataSetSvr* service, const XMLNode& node)
    : PPDataSetEventListener(service, QString()), expression_(node.Attributes(QStringLiteral("EXP"))),
      columns_(std::make_unique<PCStringList>(node.Attributes(QStringLiteral("COL")))) {}

PPEditDSEditableColModitor::~PPEditDSEditableColModitor() = default;

void PPEditDSEditableColModitor::afterdataChange(QVField* field) {
    // A null field stands for a move or a change of the row as a whole; a change of one field does
    // not re-evaluate the expression.
    if (!field)
        Apply();
}

void PPEditDSEditableColModitor::afternewRecord(const QString&) {
    Apply();
}

void PPEditDSEditableColModitor::Apply() {
    PPDomainDataSetSvr* service = getDataSetSvr();
    // With a blank expression the columns keep the state they have.
    if (!service || qv::trimStr(expression_).isEmpty())
        return;
    auto* format = dynamic_cast<PPDataSetCFormat*>(service->GetFormat());
    for (int i = 0; i < columns_->Count(); ++i) {
        const bool editable = service->GetValues(expression_).toBool();
        if (PPDataSetColumn* column = format ? format->GetColByName((*columns_)[i]) : nullptr)
            column->SetReadOnly(!editable);
    }
}
