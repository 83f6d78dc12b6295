/*
 * Makes a grid's column objects for a cross table and enters the format under its class name. An
 * OBJECT from the format text goes through CreateObjectByType, while a column for a generated
 * field comes from CreateSubObjectByType, which builds on the grid's own choice of class.
 */
#include "client/base/formats/PPDataSetCFormatEQGridCrossTable.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/formats/PPDataSetColumnEQCross.h"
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

PPDataSetCObject* PPDataSetCFormatEQGridCrossTable::CreateObjectByType(const QString& type, const XMLNode& node) {
    if (qv::upTrim(node.Attributes(QStringLiteral("CROSS"))) == QLatin1String("TRUE"))
        return PPDataSetCObject::make<PPDataSetColumnEQCross>(this, node);
    return PPDataSetCFormatEQGrid::CreateObjectByType(type, node);
}

// Names the grid's version of CreateObjectByType outright, so the CROSS mark on the node is not
// looked at again; the virtual one would answer a CROSS="TRUE" node with another cross object.
PPDataSetColumnEQ* PPDataSetCFormatEQGridCrossTable::CreateSubObjectByType(const QString& type, const XMLNode& node,
                                                                           const QString& code) {
    std::unique_ptr<PPDataSetCObject> object(PPDataSetCFormatEQGrid::CreateObjectByType(type, node));
    auto* column = dynamic_cast<PPDataSetColumnEQ*>(object.get());
    if (!column)
        return nullptr;
    // Released after the cast has succeeded: an object that is no grid column is freed on the
    // early return.
    object.release();
    column->Code = code;
    return column;
}

namespace {

PPDataSetFormat* make(PPDataSetService* service) {
    return new PPDataSetCFormatEQGridCrossTable(qobject_cast<PPDomainDataSetSvr*>(service));
}

const PPDataSetFormatRegistration registration("PPDataSetCFormatEQGridCrossTable", make);

} // namespace
