#include "client/base/documents/PPDocPageNoFormat.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/documents/PPDocFormula.h"
#include "client/base/documents/PPDocOperator.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPException.h"
#include "client/base/kernel/PPMarketplace.h"
#include "core/base/XMLNode.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVDateTime.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <memory>
#include <vector>

namespace {

// One item of the visible-columns text: a column code and its width text.
struct VisibleCol {
    QString code; // trimmed, upper case
    QString width;
};

std::vector<VisibleCol> visibleColsOf(const QString& text) {
    std::vector<VisibleCol> out;
    for (const QString& item : text.split(QLatin1Char('~'), Qt::SkipEmptyParts)) {
        QString code, width;
        PCTools::SeparateStr(item, QChar(u'='), code, width);
        out.push_back({qv::upTrim(code), qv::trimStr(width)});
    }
    return out;
}

bool isColumnObject(const XMLNode& node) {
    return node.IsElement() && node.NodeName() == QLatin1String("OBJECT") &&
           node.Attributes(QStringLiteral("TYPE")) == QLatin1String("COL");
}

// A field of the sheet and whether its object hides what is typed.
struct Output {
    QVField* field;
    bool masked;
    bool day = false; // a date shown as its day
};

QString dayOf(const QVField& field) {
    if (qvft::isDateTime(field.type()))
        return qv::fromSerial(field.asFloat()).toString(QStringLiteral("yyyy-MM-dd"));
    const QString text = field.asString();
    try {
        return qv::fromSerial(PCTools::StringToDateTime(text)).toString(QStringLiteral("yyyy-MM-dd"));
    } catch (const Exception&) {
        return text;
    }
}

// Switches the copy's controls back on when the rows are written or an error leaves.
class ControlsOff {
public:
    explicit ControlsOff(PPDomainDataSetSvr* service) : service_(service) { service_->DisableControls(); }
    ~ControlsOff() {
        try {
            service_->EnableControls();
        } catch (...) {
            // The error that is already leaving is the one that passes on.
        }
    }
    ControlsOff(const ControlsOff&) = delete;
    ControlsOff& operator=(const ControlsOff&) = delete;

private:
    PPDomainDataSetSvr* service_;
};

} // namespace

PPDocPageNoFormat::PPDocPageNoFormat(PPDocFormula* document) : PPDocPage(document) {}

void PPDocPageNoFormat::Fill() {
    PPDocFormula* document = GetDocument();
    PPDomainDataSetSvr* service = document->GetDataSetSvr();
    PPDocOperator* sheet = document->GetOperator();
    if (!service || !sheet)
        return;
    // A copy of the service's data and parameters: the service's own cursor, view and listeners
    // stay where they are while the rows are walked.
    const std::unique_ptr<PPAttribute> made(service->GetEntity()->CreateAtt(service->GetERI(), nullptr));
    auto* copy = qobject_cast<PPDomainDataSetSvr*>(made.get());
    if (!copy)
        throw PPException(QStringLiteral("没有发现指定的对象"), nullptr);
    PCDataSet* from = service->GetDataSet();
    PCDataSet* to = copy->GetDataSet();
    if (from->GetDS()->active())
        to->SetXMLData(from->GetXMLData());
    if (from->GetParams() && to->GetParams())
        to->GetParams()->SetParamsStr(from->GetParams()->GetParamsStr());
    const std::vector<VisibleCol> visible = visibleColsOf(document->getVisibleCols());

    const XMLNode format = from->GetForamtNode(document->GetFormatCode());
    if (!format)
        throw PPException(QStringLiteral("错误格式代码"), nullptr);
    QVTable* rows = to->GetDS();
    const bool hasRows = rows->active();
    if (hasRows)
        rows->first();

    std::vector<Output> outputs;
    int col = 1;
    auto addColumn = [&](const XMLNode& object) {
        sheet->SetCells(col, 1, object.Attributes(QStringLiteral("LABEL")));
        if (hasRows) {
            QVField& field = rows->fieldByName(qv::trimStr(object.Attributes(QStringLiteral("CODE"))));
            // A date without a display format prints as its day, as the list shows it; numbers
            // stay numbers in the book (the sheet's own cells format them).
            QString pattern = object.Attributes(QStringLiteral("FORMAT")).trimmed();
            if (pattern.isEmpty())
                pattern = from->GetColAtt(field.name(), QStringLiteral("FORMAT")).trimmed();
            const bool date =
                qvft::isDateTime(field.type()) ||
                from->GetColAtt(field.name(), QStringLiteral("DATATYPE")).trimmed() == QLatin1String("11");
            outputs.push_back({&field,
                               qv::upTrim(object.Attributes(QStringLiteral("PASSWORD"))) == QLatin1String("TRUE"),
                               date && pattern.isEmpty()});
        }
        ++col;
    };
    if (visible.empty()) {
        for (XMLNode c = format.FirstChild(); c; c = c.NextSibling())
            if (isColumnObject(c))
                addColumn(c);
    } else {
        for (const VisibleCol& item : visible)
            for (XMLNode c = format.FirstChild(); c; c = c.NextSibling())
                if (isColumnObject(c) && qv::upTrim(c.Attributes(QStringLiteral("CODE"))) == item.code) {
                    if (!item.width.isEmpty())
                        sheet->SetColumnWidth(col, PCTools::StrToInt(item.width));
                    addColumn(c);
                }
    }
    if (!hasRows)
        return;

    ControlsOff off(copy);
    const int count = rows->recordCount();
    int row = 2, last = -1;
    for (; !rows->eof(); rows->next(), ++row) {
        int c = 1;
        for (const Output& out : outputs) {
            QString text = out.field->text(true);
            if (!out.field->isNull() && out.day)
                text = dayOf(*out.field);
            if (out.masked && !text.isEmpty())
                text = QString(text.size(), QLatin1Char('*'));
            else if (text.startsWith(QLatin1Char('=')))
                text.prepend(QLatin1Char('\''));
            sheet->SetCells(c++, row, text);
        }
        // The main window hears of each new percent (and handles its events then).
        const int percent = count > 0 ? int(qint64(row - 1) * 100 / count) : 100;
        if (percent != last && Marketplace)
            Marketplace->SetProgress(percent);
        last = percent;
    }
}
