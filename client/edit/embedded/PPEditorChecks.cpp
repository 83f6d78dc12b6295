// The compact record editor's column events: the change handler with its rule, duplicate,
// lookup and computation checks, and the record's check before a save.
#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/edit/embedded/PPEditor.h"
#include "core/base/PCException.h"
#include "core/data/PCDataSet.h"
#include "core/gui/QVUserInteraction.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QScopeGuard>

#include <cmath>
#include <set>
#include <utility>

namespace {

// A value as a number: empty, null and text that is no number count as 0.
double numberOf(const PCVariant& value) {
    if (value.isUnassigned())
        return 0;
    if (value.isNumeric() || value.isOrdinal())
        return value.toDouble();
    double d = 0;
    return qv::strToFloat(qv::trimStr(value.toString()), d) ? d : 0;
}

// A number as the formula language reads it back, with "." whatever the locale.
QString decimalText(double d) {
    if (!std::isfinite(d))
        return QStringLiteral("0");
    if (d == std::trunc(d) && std::fabs(d) < 1e15)
        return QString::number(qint64(d));
    QString text = QString::number(d, 'f', 10);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

int dsIndexOf(const XMLNode& node) {
    bool ok = false;
    const QString text = qv::trimStr(node.Attributes(QStringLiteral("DSINDEX")));
    const int value = text.toInt(&ok);
    if (!ok)
        throw Exception(QStringLiteral("'") + text + QStringLiteral("' is not a valid integer value"));
    return value;
}

} // namespace

void PPEditor::hookField(QVField* field) {
    field->onChange = [this](QVField& f) { FieldChange(&f); };
}

void PPEditor::RedirectEvents(int n) {
    for (int k = 0; k < GetCount(); ++k) {
        if (n >= 1 && k != n)
            continue;
        QVTable* rows = GetDataSetSvr(k)->GetDataSet()->GetDS();
        if (!rows->active())
            continue;
        for (const QString& column : EditableCols(k))
            if (QVField* field = rows->findField(column))
                hookField(field);
        rows->onNewRecord = [this](QVTable& t) { NewRecord(&t); };
    }
}

void PPEditor::EventAfterRetrieve(QObject* sender) {
    const int n = DataSetIndexOfSvr(qobject_cast<PPDomainDataSetSvr*>(sender));
    if (n >= 0)
        RedirectEvents(n);
}

void PPEditor::FieldChange(QVField* field) {
    QVTable* rows = &field->table();
    const int n = DataSetIndex(rows);
    PPDomainDataSetSvr* service = GetDataSetSvr(n);
    if (!service)
        return;
    // Values this handler writes into its own column must not run it again.
    field->onChange = nullptr;
    rows->disableControls();
    int r = rows->recNo();
    auto restore = qScopeGuard([&] {
        if (r > 0 && rows->recNo() != r)
            rows->setRecNo(r);
        rows->enableControls();
        if (!rows->editing() && !rows->readOnly())
            rows->edit();
        hookField(field);
    });
    const auto back = [&] {
        if (r > 0 && rows->recNo() != r)
            rows->setRecNo(r);
    };
    try {
        if (rows->editing())
            rows->post();
        r = rows->recNo();
        CheckRules(n, field);
        back();
        CheckRepeat(n, field);
        back();
        CheckAttendee(n, field);
        back();
        CheckCompute(n, field);
        back();
        if (onFieldChanged)
            onFieldChanged(this, service, field);
    } catch (const Exception& error) {
        if (Marketplace)
            Marketplace->LogException(error);
        back();
        if (!rows->editing())
            rows->edit();
        field->setAsString(QString());
    }
}

QString PPEditor::ColRules(int n, const QString& column) const {
    const XMLNode rules = GetDefNode(n, QStringLiteral("RULES"));
    for (XMLNode item = rules ? rules.FirstChild() : XMLNode(); item; item = item.NextSibling())
        if (item.IsElementNamed("ITEM") && qv::upTrim(item.Attributes(QStringLiteral("CODE"))) == qv::upTrim(column))
            return qv::trimStr(item.Attributes(QStringLiteral("EXPRESSION")));
    return QString();
}

void PPEditor::CheckRules(int n, QVField* field) {
    const QString rule = ColRules(n, field->name());
    if (rule.isEmpty() || qv::trimStr(field->asString()).isEmpty())
        return;
    if (!GetDataSetSvr(n)->GetValues(rule).toBool())
        throw Exception(QStringLiteral("输入内容不符合规则"));
}

void PPEditor::CheckRepeat(int n, QVField* field) {
    const XMLNode distinct = GetDefNode(n, QStringLiteral("DISTINCTCOLS"));
    QVTable* rows = &field->table();
    const QString value = qv::upTrim(field->asString());
    if (!distinct || rows->recordCount() <= 1 || field->isNull() || value.isEmpty())
        return;
    XMLNode col;
    for (XMLNode c = distinct.FirstChild(); c && !col; c = c.NextSibling())
        if (c.IsElementNamed("COL") && qv::upTrim(c.Attributes(QStringLiteral("CODE"))) == qv::upTrim(field->name()))
            col = c;
    if (!col)
        return;
    const int r = rows->recNo();
    for (rows->first(); !rows->eof(); rows->next()) {
        if (rows->recNo() == r || qv::upTrim(field->asString()) != value)
            continue;
        QVUserInteraction::current().beep();
        if (col.Attributes(QStringLiteral("REPEATTYPE")) == QLatin1String("NO"))
            fail(QStringLiteral("数据输入重复"));
        if (Marketplace)
            Marketplace->MessageBoxA(QStringLiteral("数据输入重复"), 0);
        else
            QVUserInteraction::current().messageBox(QStringLiteral("数据输入重复"), QStringLiteral("系统信息"), 0);
        return;
    }
}

void PPEditor::CheckCompute(int n, QVField* field) {
    const QString changed = qv::upTrim(field->name());
    std::vector<std::pair<int, XMLNode>> found;
    std::set<pugi::xml_node_struct*> taken;
    const auto collect = [&](int k) {
        const XMLNode computers = GetDefNode(k, QStringLiteral("COMPUTERS"));
        for (XMLNode c = computers ? computers.FirstChild() : XMLNode(); c; c = c.NextSibling()) {
            if (!c.IsElementNamed("COMPUTER") || taken.count(c.node().internal_object()))
                continue;
            for (XMLNode s = c.FirstChild(); s; s = s.NextSibling())
                if (s.IsElementNamed("SOURCECOL") && qv::upTrim(s.Attributes(QStringLiteral("COLCODE"))) == changed &&
                    qv::trimStr(s.Attributes(QStringLiteral("DSINDEX"))) == QString::number(n + 1)) {
                    taken.insert(c.node().internal_object());
                    found.emplace_back(k, c);
                    break;
                }
        }
    };
    collect(n);
    for (int k = 0; k < GetCount(); ++k)
        if (k != n)
            collect(k);
    for (const auto& [owner, computer] : found) {
        QString expression;
        PCValueList parameters;
        for (XMLNode s = computer.FirstChild(); s; s = s.NextSibling()) {
            if (s.IsElementNamed("EXPRESSION"))
                expression = qv::trimStr(s.Text());
            if (!s.IsElementNamed("SOURCECOL"))
                continue;
            PPDomainDataSetSvr* source = GetDataSetSvr(dsIndexOf(s) - 1);
            if (!source)
                definitionError();
            parameters.SetValue(s.Attributes(QStringLiteral("CODE")),
                                decimalText(numberOf(source->GetValues(s.Attributes(QStringLiteral("VALUE"))))));
        }
        expression = PCTools::ReplaceParam(expression, &parameters);
        PPDomainDataSetSvr* target = GetDataSetSvr(owner);
        QVTable* rows = target->GetDataSet()->GetDS();
        if (!rows->editing())
            rows->edit();
        const PCVariant value = target->GetValues(expression);
        rows->fieldByName(computer.Attributes(QStringLiteral("DESTCOL"))).setValue(value);
        rows->post();
    }
}

void PPEditor::Verify() {
    auto resume = qScopeGuard([this] {
        for (int k = 0; k < GetCount(); ++k)
            GetDataSetSvr(k)->GetDataSet()->GetDS()->enableControls();
    });
    for (int k = 0; k < GetCount(); ++k)
        GetDataSetSvr(k)->GetDataSet()->GetDS()->disableControls();
    for (int n = 0; n < GetCount(); ++n) {
        PPDomainDataSetSvr* service = GetDataSetSvr(n);
        PCDataSet* data = service->GetDataSet();
        QVTable* rows = data->GetDS();
        if (rows->editing())
            rows->post();
        rows->first();
        if (rows->isEmpty()) {
            if (!DSReadOnly(n))
                service->AddRow(1);
            fail(QStringLiteral("必须输入数据"));
        }
        const QStringList required = RequiredCols(n);
        for (rows->first(); !rows->eof(); rows->next()) {
            const QVRecordStatus state = rows->updateStatus();
            if (state != QVRecordStatus::Modified && state != QVRecordStatus::Inserted)
                continue;
            for (const QString& column : required) {
                QVField* field = rows->findField(column);
                if (field && PCTools::IsEmptyField(field))
                    fail(QStringLiteral("必须输入数据:") + data->GetColAtt(field->name(), QStringLiteral("NAME")));
            }
        }
        rows->last();
    }
}
