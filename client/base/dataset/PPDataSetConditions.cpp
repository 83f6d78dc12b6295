/*
 * Turns condition texts into the form sent to the server. A text is loaded into a scratch
 * parameter object, where the data area adds its read restriction, the braces in both filters are
 * replaced, and then the PARAM and COLSFILTER values are evaluated and coded columns translated.
 * The finished text is handed back only at the end. Evaluating a condition value briefly narrows
 * the service's serverNames_ flag, which is shared state and is restored on every way out.
 */
#include "client/base/dataset/PPDataSetConditions.h"
#include "client/base/dataset/PPDataSetSvrSteps.h"

#include "appserver/facade/ASAppServer.h"
#include "client/base/dataset/PPDataSetPromptLink.h"
#include "client/base/dataset/PPDomainDataAreaSvr.h"
#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPException.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/kernel/PPRecordOperations.h"
#include "client/base/kernel/QVECTools.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "core/base/PCException.h"
#include "core/base/PCStringList.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "core/formula/PCExpression.h"
#include "core/meta/PCAttributeDef.h"
#include "core/tools/PCTools.h"
#include "platform/QVText.h"

namespace {

using ppdataset::childNamed;
using ppdataset::named;

} // namespace

PPDataSetConditions::PPDataSetConditions(PPDomainDataSetSvr* service) : service_(service) {}

QString PPDataSetConditions::preparedParams(PCDataSet* dataSet) {
    QString text = dataSet->GetParams()->GetParamsStr();
    prepareFor(dataSet, text);
    return text;
}

// Rewrites the given text in place, with the service's own data set as owner of the scratch copy.
// If a step throws, the text keeps its old content, because it is assigned last.
void PPDataSetConditions::PrepareParams(QString& params) {
    prepareFor(service_->dataSet_.get(), params);
}

void PPDataSetConditions::prepareFor(PCDataSet* dataSet, QString& params) {
    // A copy over a throw-away owner, so the data set's own parameters stay as they are.
    PCDataSetParams copy(dataSet);
    copy.SetParamsStr(params);
    // The filters, PARAMS and COLSFILTER are reached through ALIAS, so a text without one gets an
    // empty node first.
    if (!copy.GetAliasNode())
        copy.Document()->GetNodeByPath(QStringLiteral("ALIAS"));
    // The restriction goes in before the formulas are replaced, so braces it brings along are
    // evaluated below as well.
    if (Marketplace && Marketplace->GetPresentationMngr())
        if (auto* area = qobject_cast<PPDomainDataAreaSvr*>(Marketplace->GetPresentationMngr()->DataAreaSvr))
            area->PrepareReadParams(service_, &copy);
    copy.SetParamsStr(copy.GetParamsStr());
    {
        PCExpTkParserList list = service_->parserList();
        PCExpression expression;
        const QString filter = copy.GetFilter();
        if (!filter.isEmpty())
            copy.SetFilter(expression.replaceSysValue(filter, &list, true));
        const QString userFilter = qv::trimStr(copy.GetAliasNode() ? copy.GetUserFilter() : QString());
        if (!userFilter.isEmpty())
            copy.SetUserFilter(expression.replaceSysValue(userFilter, &list, true));
    }
    const XMLNode alias = copy.GetAliasNode();
    for (XMLNode p = childNamed(childNamed(alias, "PARAMS"), "PARAM"); p; p = p.NextSibling())
        if (named(p, "PARAM"))
            p.SetAttribute(QStringLiteral("VALUE"), conditionValue(p.Attributes(QStringLiteral("VALUE"))));
    if (const XMLNode cols = childNamed(alias, "COLSFILTER"))
        ReplaceColParamValue(cols);
    params = copy.GetParamsStr();
}

QString PPDataSetConditions::conditionValue(const QString& value) {
    // A value the definition itself holds is metadata; any other was typed by a user, and the
    // names that run something on the server are not evaluated in it.
    const PCAttributeDef* def = service_->GetAttDef();
    // The definition is searched as XML text, where markup characters are escaped, so the value
    // must be escaped too: a<b is sought as a&lt;b.
    const bool fromMetadata = def && def->GetDefNode().XML().contains(value.toHtmlEscaped());
    const bool previous = service_->serverNames_;
    // The flag can only be narrowed here: if it was already false, a value from the definition
    // does not turn it on again.
    service_->serverNames_ = previous && fromMetadata;
    // A destructor restores the flag, so it also comes back when the evaluation throws.
    struct Restore {
        bool& flag;
        bool value;
        ~Restore() { flag = value; }
    } restore{service_->serverNames_, previous};
    return ReplaceSysValue(value);
}

// Differs from replaceSysValue only in the case of the first letter: this one uses the expression
// parser with the service's parser list, the other asks GetValues for each pair of braces.
QString PPDataSetConditions::ReplaceSysValue(const QString& text) {
    return replaceBraces(text, false);
}

QString PPDataSetConditions::replaceSysValue(const QString& text) {
    return replaceBraces(text, true);
}

QString PPDataSetConditions::replaceBraces(const QString& text, bool bytes) {
    if (!bytes) {
        // Read once from left to right: an inserted value is never scanned again.
        PCExpTkParserList list = service_->parserList();
        PCExpression expression;
        return expression.replaceSysValue(text, &list);
    }
    // Works on the converted bytes, copying plain text and inserted values to out, so an inserted
    // value is not scanned again. With X giving 12, a{X}b has open 1 and close 3; out becomes a12,
    // from becomes 4, and the rest gives a12b.
    const QByteArray source = qv::toGB(text);
    QByteArray out;
    qsizetype from = 0;
    for (;;) {
        const qsizetype open = source.indexOf('{', from);
        if (open < 0)
            return qv::fromGB(out + source.mid(from));
        const qsizetype close = source.indexOf('}', open + 1);
        // The reported position counts from 1, in bytes, within the text as replaced so far: for
        // a{X}b{ with X giving 12 it is 3 + 1 + 1 = 5.
        if (close < 0)
            throw PPException(QStringLiteral("表达式没有关闭位置在") + QString::number(out.size() + (open - from) + 1) +
                                  QStringLiteral(" 内容是:") + qv::fromGB(out + source.mid(from)),
                              nullptr);
        out += source.mid(from, open - from);
        out += qv::toGB(VariantToStr(service_->GetValues(qv::fromGB(source.mid(open + 1, close - open - 1)))));
        from = close + 1;
    }
}

QString PPDataSetConditions::columnValueList(const QString& code) {
    if (qv::upTrim(code) == QLatin1String("ESTATUS"))
        return PCTools::StatusNameList();
    // The value list of the column in the entity's data definition, as the record service reads it.
    PPRecordOperations* records = PPRecordOperations::current();
    return records ? records->GetFieldExpression(service_->GetERI(), code) : QString();
}

// Changes the COL nodes of the group in place and descends into nested KH groups.
void PPDataSetConditions::ReplaceColParamValue(const XMLNode& group) {
    for (XMLNode row = group.FirstChild(); row; row = row.NextSibling()) {
        if (named(row, "KH")) {
            ReplaceColParamValue(row);
            continue;
        }
        if (!named(row, "COL"))
            continue;
        QString value = qv::trimStr(row.Attributes(QStringLiteral("VALUE")));
        if (value.isEmpty())
            return;
        value = qv::trimStr(conditionValue(value));
        // Stored before the list is looked up, so a column without a value list still keeps its
        // evaluated value.
        row.SetAttribute(QStringLiteral("VALUE"), value);
        const QString code = row.Attributes(QStringLiteral("CODE"));
        const QString list = qv::trimStr(columnValueList(code));
        if (list.isEmpty())
            continue;
        const QStringList entries = list.split(QLatin1Char('~'));
        QStringList names, texts;
        for (const QString& entry : entries) {
            // Only the first equals sign separates name and text; later ones stay in the text. An
            // entry without one is a name with an empty text.
            const qsizetype eq = entry.indexOf(QLatin1Char('='));
            names << (eq < 0 ? entry : entry.left(eq));
            texts << (eq < 0 ? QString() : entry.mid(eq + 1));
        }
        const auto has = [&names](const char* key) {
            for (const QString& n : names)
                if (qv::upTrim(n) == QLatin1String(key))
                    return true;
            return false;
        };
        // A list holding both TRUE and FALSE is read from name to text, any other from text to
        // name. With TRUE=1~FALSE=0 the value true becomes 1; with A=Open~B=Closed the value
        // closed becomes B. The first match wins.
        const bool truth = has("TRUE") && has("FALSE");
        bool matched = false;
        for (qsizetype i = 0; i < names.size() && !matched; ++i) {
            const QString& compared = truth ? names[i] : texts[i];
            if (qv::trimStr(compared).compare(value, Qt::CaseInsensitive) == 0) {
                value = truth ? texts[i] : names[i];
                matched = true;
            }
        }
        // The compared side must match, so B itself is refused for A=Open~B=Closed.
        if (!matched)
            throw PCException(3, service_->GetERI(), QStringLiteral("PPDomainDataSetSvr"),
                              value + QStringLiteral("不是合法的列值"));
        row.SetAttribute(QStringLiteral("VALUE"), value);
    }
}

// Prepares a copy of the text, so the given parameters stay unchanged, and has the application
// server turn it into SQL.
QString PPDataSetConditions::TestParams(PCDataSetParams* params) {
    QString text = params->GetParamsStr();
    PrepareParams(text);
    // Only the statement is shown; the columns the server would update are not.
    QString sql;
    QString updateCols;
    PPEnterpriseServer::of(service_->GetERI()).GetFacade()->ParseSQLDS(service_->GetERI(), text, sql, updateCols);
    return sql;
}

// The query-condition dialog of a data-set service.
QString PPDataSetConditions::PromptForConditions(bool allParams) {
    return qv::trimStr(PPDataSetPromptLink::conditions(service_, allParams));
}
