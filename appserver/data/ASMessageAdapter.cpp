/*
 * Turns key values into messages by way of a data set. An adapter is built from its XML element:
 * the data set to read, the parameter that takes the key, and an item for each ITEM child, made by
 * a factory that must be installed first. Generating sets the parameter, reads the data set and
 * lets the items work on what was read, adding up their counts. The retrieval variant repeats this
 * for each row of another service that yields a key.
 */
#include "appserver/data/ASMessageAdapter.h"

#include "appserver/data/ASDataSetSvr.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "core/formula/PCFormulaValues.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <algorithm>

ASMessageAdapterItem::ASMessageAdapterItem(ASMessageAdapter* adapter, const XMLNode& node)
    : condition_(qv::trimStr(node.Attributes(QStringLiteral("CONDITION")))), adapter_(adapter),
      idExp_(qv::trimStr(node.Attributes(QStringLiteral("IDEXP")))) {
    if (idExp_.isEmpty())
        throw Exception(QStringLiteral("Adpater 必须指定IDEXP 属性"));
}

namespace {

ASMessageAdapter::ItemFactory& itemFactory() {
    // A local static is constructed at the first call, so the factory can be installed even while
    // static objects of other modules are being initialized.
    static ASMessageAdapter::ItemFactory factory;
    return factory;
}

} // namespace

void ASMessageAdapter::setItemFactory(ItemFactory factory) {
    itemFactory() = std::move(factory);
}

bool ASMessageAdapter::ConditionHolds(ASDataSetSvr* dataSet, const QString& condition) {
    if (condition.isEmpty())
        return true;
    return pcformula::conditionHolds(dataSet->GetValues(condition));
}

ASMessageAdapter::ASMessageAdapter(ASDBConnection* connection, const QString& eri, const XMLNode& node,
                                   ASBatchContext* context)
    : eri_(eri), code_(qv::trimStr(node.Attributes(QStringLiteral("CODE")))),
      paramName_(qv::trimStr(node.Attributes(QStringLiteral("PARAMNAME")))), connection_(connection),
      batchContext_(context) {
    PCTools::GetPartOfERI(eri, mdmCode_, entityCode_, attCode_);
    const QString dsERI = PCTools::GetFullERI(eri, qv::trimStr(node.Attributes(QStringLiteral("DSERI"))));
    if (paramName_.isEmpty())
        throw Exception(QStringLiteral("{错误元数据定义}") + node.XML());
    dataSet_ = std::make_unique<ASDataSetSvr>(connection, dsERI);
    dataSet_->setBatchContext(context);
    // No DSALIAS reads under the parameters the data set starts with.
    if (const QString alias = qv::trimStr(node.Attributes(QStringLiteral("DSALIAS"))); !alias.isEmpty())
        dataSet_->getDataSet()->GetParams()->SetAliasCode(alias);
    for (XMLNode child = node.FirstChild(); child; child = child.NextSibling()) {
        if (!child.IsElement() || qv::upTrim(child.NodeName()) != QLatin1String("ITEM"))
            continue;
        if (!itemFactory())
            throw Exception(QStringLiteral("{错误元数据定义}") + child.XML());
        const bool notify = !qv::trimStr(child.Attributes(QStringLiteral("SERVICEERI"))).isEmpty();
        items_.push_back(itemFactory()(this, child, notify));
    }
}

ASMessageAdapter::~ASMessageAdapter() = default;

int ASMessageAdapter::GenerateMessage(const QString& key) {
    // The parameter must be set before the read, and the read done before the items run. The next
    // key reads into the same data set, so items have to finish with these records within the
    // call.
    ASDataSetSvr::ParamsOf(dataSet_->getDataSet())->SetParams(paramName_, key);
    dataSet_->Retrieve();
    int sum = 0;
    for (const auto& item : items_)
        sum += item->GenerateMessage();
    return sum;
}

namespace {

QString idExpressionOf(const XMLNode& node) {
    QString exp = qv::trimStr(node.Attributes(QStringLiteral("IDEXP")));
    if (exp.isEmpty())
        exp = qv::trimStr(node.Attributes(QStringLiteral("PARAMVALUE")));
    if (exp.isEmpty())
        throw Exception(QStringLiteral("必须指定参数表达式 PARAMVALUE"));
    return exp;
}

} // namespace

// The service is kept as a bare pointer and must outlive the adapter. The base is built first, so
// a missing PARAMNAME is reported before a missing key formula.
ASMessageAdapterDataSetRetrieve::ASMessageAdapterDataSetRetrieve(ASDataSetSvr* service, const XMLNode& node)
    : ASMessageAdapter(service->GetDBConnection(), service->GetERI(), node, service->findBatchContext()),
      service_(service), idExp_(idExpressionOf(node)) {}

// Moves the cursor of the service's client table, as the formula reads the current row, and leaves
// it at the end. Equal keys are not merged: rows giving 7, an empty text and 7 run GenerateMessage
// for 7 twice.
int ASMessageAdapterDataSetRetrieve::GenerateMessages() {
    QVTable& rows = *service_->getClientDS();
    int sum = 0;
    for (rows.first(); !rows.eof(); rows.next()) {
        const QString id = service_->GetValues(idExp_).toString();
        if (!id.isEmpty())
            sum += GenerateMessage(id);
    }
    return sum;
}
