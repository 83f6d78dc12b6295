#include "client/base/formats/PPDataSetCFormatEQGridCrossTable.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/formats/PPDataSetColumnEQ.h"
#include "client/base/kernel/QVECTools.h"
#include "core/base/PCStringList.h"
#include "core/base/PCXML.h"
#include "core/base/XMLNode.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetCrossTableMngr.h"
#include "platform/QVText.h"

PPDataSetCFormatEQGridCrossTable::PPDataSetCFormatEQGridCrossTable(PPDomainDataSetSvr* service)
    : PPDataSetCFormatEQGrid(service) {}

PPDataSetCFormatEQGridCrossTable::~PPDataSetCFormatEQGridCrossTable() = default;

QVector<PPDataSetCFormatEQGrid::GridColumn> PPDataSetCFormatEQGridCrossTable::formatColumns() {
    QVector<GridColumn> out;
    if (formatText().trimmed().isEmpty())
        return out;
    PCDataSet* dataSet = GetDataSetSvr() ? GetDataSetSvr()->GetDataSet() : nullptr;
    PCDataSetCrossTableMngr* manager = dataSet ? dataSet->getCrossTableMngr() : nullptr;
    const XMLNode root = GetFormatDoc()->DocumentElement();
    for (int i = 0; i < root.ChildCount(); ++i) {
        const XMLNode child = root.Child(i);
        if (qv::upTrim(child.NodeName()) != QLatin1String("OBJECT"))
            continue;
        const QString code = child.Attributes(QStringLiteral("CODE")).trimmed();
        const int width = child.Attributes(QStringLiteral("WIDTH")).trimmed().toInt();
        const bool editable = qv::upTrim(child.Attributes(QStringLiteral("READONLY"))) != QLatin1String("TRUE");
        if (qv::upTrim(child.Attributes(QStringLiteral("CROSS"))) != QLatin1String("TRUE")) {
            if (!code.isEmpty())
                out << GridColumn{code, translated(child.Attributes(QStringLiteral("LABEL"))), width, editable,
                                  dynamic_cast<PPDataSetColumnEQ*>(GetColumnList()->ObjectOf<PPDataSetCObject>(code))};
            continue;
        }
        if (!manager)
            continue; // a data set without a cross table has no columns for it
        const QString captionName = child.Attributes(QStringLiteral("CAPTION"));
        const bool showSum = qv::upTrim(child.Attributes(QStringLiteral("SHOWSUM"))) != QLatin1String("FALSE");
        PCSet<PCDataSetCrossTableColumn>* columns = manager->getColumns();
        for (int c = 0; columns && c < columns->Count(); ++c) {
            PCDataSetCrossTableColumn* column = columns->Items(c);
            if (column->ValueField.trimmed().compare(code, Qt::CaseInsensitive) != 0)
                continue;
            if (column->getIsCalculateCol()) {
                // The sum of the generated columns is computed, never typed.
                if (showSum)
                    out << GridColumn{column->CrossFieldName, translated(child.Attributes(QStringLiteral("LABEL"))),
                                      width, false};
                continue;
            }
            out << GridColumn{column->CrossFieldName, VariantToStr(column->getValues(captionName)), width, editable};
        }
    }
    return out;
}

namespace {

PPDataSetFormat* make(PPDataSetService* service) {
    return new PPDataSetCFormatEQGridCrossTable(qobject_cast<PPDomainDataSetSvr*>(service));
}

const PPDataSetFormatRegistration registration("PPDataSetCFormatEQGridCrossTable", make);

} // namespace
