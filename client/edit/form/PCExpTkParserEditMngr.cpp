/*
 * Resolves EDITDS in a formula by evaluating its second argument through the service of the
 * editable data set named by the first.
 */
#include "client/edit/form/PCExpTkParserEditMngr.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/edit/form/PPEditDSEditable.h"
#include "client/edit/form/PPEditDSMngr.h"
#include "core/base/PCException.h"
#include "platform/QVText.h"

PCVariant PCExpTkParserEditMngr::GetValueOfToken(const QString& token, PCVariantArray& args, bool& found) {
    if (qv::upTrim(token) != QLatin1String("EDITDS"))
        return PCVariant(0);
    if (args.size() < 2)
        throw Exception(QStringLiteral("EDITDS需要数据集代码和表达式两个参数"));
    const QString code = args.at(0).toString();
    PPEditDSEditable* dataSet = manager_->getEditdsSet()->Find(code);
    if (!dataSet || !dataSet->GetDataSetSvr())
        throw Exception(QStringLiteral("错误数据集代码") + code);
    // Other names return 0 with found untouched, so a caller must judge by found, not by the
    // value.
    found = true;
    return dataSet->GetDataSetSvr()->GetValues(args.at(1).toString());
}
