/*
 * Makes the card row a check box by resolving a map of name=value items and handing its three
 * values to the row.
 */
#include "client/base/formats/PPDataSetColumnEQCardRowCheckBox.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPRecordOperations.h"
#include "core/base/PCStringList.h"

PPDataSetColumnEQCardRowCheckBox::PPDataSetColumnEQCardRowCheckBox(PPDataSetCFormat* format, ViewRow* row,
                                                                   const XMLNode& node)
    : PPDataSetColumnEQCardRow(format, row, node) {
    if (!CardRow)
        return;
    CardRow->EditorKind = Editor::CheckBox;
    QString map = DefNode.Attributes(QStringLiteral("EXPRESSION")).trimmed();
    PPDomainDataSetSvr* service = Format ? Format->GetDataSetSvr() : nullptr;
    // If there is no service or no current record operations, the map stays blank and the default
    // below applies.
    if (map.isEmpty() && service)
        if (PPRecordOperations* operations = PPRecordOperations::current())
            map = operations->GetFieldExpression(service->GetERI(), Code).trimmed();
    if (map.isEmpty())
        map = QStringLiteral("TRUE=1~FALSE=0");
    const PCStringList items(map);
    // With the default map a field value of 1 ticks the box and 0 clears it; GRAY has no item
    // there.
    CardRow->ValueChecked = items.Values(QStringLiteral("TRUE"));
    CardRow->ValueUnchecked = items.Values(QStringLiteral("FALSE"));
    CardRow->ValueGrayed = items.Values(QStringLiteral("GRAY"));
}
