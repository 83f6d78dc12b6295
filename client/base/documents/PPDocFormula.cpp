#include "client/base/documents/PPDocFormula.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/documents/PPDocPrinting.h"
#include "client/base/kernel/PPException.h"
#include "client/base/kernel/PPMarketplace.h"
#include "core/base/XMLNode.h"
#include "core/data/PCDataSet.h"
#include "core/gui/QVUserInteraction.h"
#include "core/tools/PCTools.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"
#include "wrappers/QVImport/QVWorkbook.h"
#include "wrappers/QVImport/QVXlsxWriter.h"

#include <QFileInfo>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>
#include <QTextDocument>

#include <vector>

namespace {

// One item of the visible-columns text: a column code and its width text.
struct VisibleCol {
    QString code; // trimmed, upper case
    QString width;
};

QList<VisibleCol> visibleColsOf(const QString& text) {
    QList<VisibleCol> out;
    for (const QString& item : text.split(QLatin1Char('~'), Qt::SkipEmptyParts)) {
        QString code, width;
        PCTools::SeparateStr(item, QChar(u'='), code, width);
        if (!qv::trimStr(code).isEmpty())
            out.append({qv::upTrim(code), qv::trimStr(width)});
    }
    return out;
}

bool isColumnObject(const XMLNode& node) {
    return node.IsElement() && node.NodeName() == QLatin1String("OBJECT") &&
           node.Attributes(QStringLiteral("TYPE")) == QLatin1String("COL");
}

void writeFile(const QString& fileName, const QByteArray& bytes) {
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw PPException(QStringLiteral("无法保存文件") + fileName, nullptr);
}

// Reports the filled share of the rows on the main window, once per step of a percent.
class Progress {
public:
    explicit Progress(int count) : count_(count) {}
    void at(int recNo) {
        const int percent = count_ > 0 ? int(qint64(recNo) * 100 / count_) : 100;
        if (percent != last_ && Marketplace)
            Marketplace->SetProgress(percent);
        last_ = percent;
    }

private:
    int count_;
    int last_ = -1;
};

// The sheet as a book: the header row, then the rows, every cell a text as written; widths in
// pixels of about seven a character.
QByteArray workbookOf(const PPDocTable& table) {
    QVWorkbook book;
    auto put = [&book](int row, const QStringList& texts) {
        for (int i = 0; i < texts.size(); ++i)
            book.setText(i + 1, row, texts.at(i));
    };
    put(1, table.headers);
    for (int r = 0; r < table.rows.size(); ++r)
        put(r + 2, table.rows.at(r));
    for (int i = 0; i < table.widths.size(); ++i)
        if (table.widths.at(i) > 0)
            book.setColumnWidth(i + 1, int(qint64(table.widths.at(i)) * 256 / 7));
    if (table.isProtected)
        book.protect(QString());
    return QVXlsxWriter::write(book);
}

} // namespace

PPDocFormula::PPDocFormula(QObject* owner) : PCObject(owner) {}

PPDocFormula::~PPDocFormula() {
    UnLoad();
}

void PPDocFormula::UnLoad() {
    loaded_ = false;
    prepared_ = false;
    table_ = PPDocTable();
}

void PPDocFormula::SetDataSetSvr(PPDataSetService* service) {
    service_ = qobject_cast<PPDomainDataSetSvr*>(service);
    SetFormat(QString(), nullptr);
}

void PPDocFormula::SetFormat(const QString& documentFormat, QWidget*) {
    UnLoad();
    formatCode_ = qv::trimStr(documentFormat);
    if (formatCode_.isEmpty() || !service_)
        return;
    const XMLNode format = service_->GetDataSet()->GetForamtNode(formatCode_);
    if (!format)
        throw PPException(QStringLiteral("错误属性定义"), nullptr);
    const QString style = format.Attributes(QStringLiteral("STYLE"));
    // Spreadsheet and template documents need a template back-end, which this document lacks.
    if (style == QLatin1String("EXCEL") || style == QLatin1String("FORMULA"))
        throw PPException(QStringLiteral("当前不支持此格式"), nullptr);
    loaded_ = true;
}

void PPDocFormula::PrepareDoc() {
    if (!loaded_ || !service_)
        return;
    table_ = PPDocTable();
    prepared_ = true;
    PCDataSet* dataSet = service_->GetDataSet();
    const XMLNode format = dataSet->GetForamtNode(formatCode_);
    if (!format)
        throw PPException(QStringLiteral("错误格式代码"), nullptr);
    // A cursor of its own over the service's rows (all of them, in stored order), so that the
    // service's own cursor, its view and its listeners stay where they are.
    QVTable rows;
    if (dataSet->GetDS()->active())
        rows.cloneCursor(*dataSet->GetDS(), true);

    std::vector<QVField*> fields;
    auto addColumn = [&](const XMLNode& object, int width) {
        const QString code = object.Attributes(QStringLiteral("CODE"));
        QString label = object.Attributes(QStringLiteral("LABEL"));
        if (label.isEmpty())
            label = dataSet->GetColAtt(qv::trimStr(code), QStringLiteral("NAME"));
        table_.headers.append(label);
        table_.widths.append(width);
        fields.push_back(rows.active() ? &rows.fieldByName(qv::trimStr(code)) : nullptr);
    };
    const QList<VisibleCol> visible = visibleColsOf(visibleCols_);
    if (visible.isEmpty()) {
        for (XMLNode c = format.FirstChild(); c; c = c.NextSibling())
            if (isColumnObject(c))
                addColumn(c, 0);
    } else {
        for (const VisibleCol& item : visible) {
            int width = 0;
            if (!item.width.isEmpty()) {
                bool ok = false;
                width = item.width.toInt(&ok);
                if (!ok)
                    throw PPException(QStringLiteral("'%1' is not a valid integer value").arg(item.width), nullptr);
            }
            for (XMLNode c = format.FirstChild(); c; c = c.NextSibling())
                if (isColumnObject(c) && qv::upTrim(c.Attributes(QStringLiteral("CODE"))) == item.code)
                    addColumn(c, width);
        }
    }

    if (rows.active()) {
        const int count = rows.recordCount();
        Progress progress(count);
        table_.rows.reserve(count);
        int recNo = 0;
        for (rows.first(); !rows.eof(); rows.next()) {
            QStringList texts;
            texts.reserve(int(fields.size()));
            for (QVField* field : fields) {
                QString text = field->asString();
                if (text.startsWith(QLatin1Char('=')))
                    text.prepend(QLatin1Char('\''));
                texts.append(text);
            }
            table_.rows.append(texts);
            progress.at(++recNo);
        }
    }
    // A prepared sheet is protected; the forms that can carry it keep it.
    table_.isProtected = true;
}

void PPDocFormula::Print(bool prompt) {
    if (!loaded_)
        return;
    PrepareDoc();
    PPDocPrinting::current().print(
        table_, [this](QPrinter* printer) { PaintTo(printer); }, prompt);
}

void PPDocFormula::PrintPreview() {
    if (!loaded_)
        return;
    PrepareDoc();
    PPDocPrinting::current().preview(table_, [this](QPrinter* printer) { PaintTo(printer); });
}

void PPDocFormula::SaveAs(QString& fileName) {
    if (!loaded_)
        return;
    PrepareDoc();
    QString name = qv::trimStr(fileName);
    if (name.isEmpty()) {
        const QString caption = QStringLiteral("将当前内容另存为");
        name = qv::trimStr(QVUserInteraction::current().saveFileName(
            Marketplace ? Marketplace->Translate(caption, service_->GetERI()) : caption, QString(),
            QStringLiteral("Excel 工作簿(*.xlsx);;PDF(*.pdf);;CSV(*.csv);;HTML(*.html)")));
        if (name.isEmpty())
            return;
    }
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (suffix == QLatin1String("pdf")) {
        QSaveFile file(name);
        if (!file.open(QIODevice::WriteOnly))
            throw PPException(QStringLiteral("无法保存文件") + name, nullptr);
        {
            QPdfWriter pdf(&file);
            pdf.setTitle(formatCode_);
            PaintTo(&pdf);
        }
        if (!file.commit())
            throw PPException(QStringLiteral("无法保存文件") + name, nullptr);
    } else if (suffix == QLatin1String("csv")) {
        writeFile(name, QByteArray("\xEF\xBB\xBF") + ToCsv().toUtf8());
    } else if (suffix == QLatin1String("htm") || suffix == QLatin1String("html")) {
        writeFile(name, ToHtml().toUtf8());
    } else {
        if (suffix != QLatin1String("xlsx"))
            name += QStringLiteral(".xlsx");
        writeFile(name, workbookOf(table_));
    }
    fileName = name;
}

void PPDocFormula::WriteToExcel(const QString& fileName) {
    if (!loaded_)
        return;
    if (!prepared_)
        PrepareDoc();
    writeFile(fileName, workbookOf(table_));
}

void PPDocFormula::PaintTo(QPagedPaintDevice* device) const {
    QTextDocument document;
    document.setHtml(ToHtml());
    document.print(device);
}

QString PPDocFormula::ToHtml() const {
    QString html = QStringLiteral("<html><head><meta charset=\"utf-8\"><title>") + formatCode_.toHtmlEscaped() +
                   QStringLiteral("</title></head><body><table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">"
                                  "<thead><tr>");
    for (int i = 0; i < table_.headers.size(); ++i) {
        const int width = i < table_.widths.size() ? table_.widths.at(i) : 0;
        html += width > 0 ? QStringLiteral("<th width=\"%1\">").arg(width) : QStringLiteral("<th>");
        html += table_.headers.at(i).toHtmlEscaped() + QStringLiteral("</th>");
    }
    html += QStringLiteral("</tr></thead><tbody>");
    for (const QStringList& row : table_.rows) {
        html += QStringLiteral("<tr>");
        for (const QString& text : row)
            html += QStringLiteral("<td>") + text.toHtmlEscaped() + QStringLiteral("</td>");
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</tbody></table></body></html>");
    return html;
}

QString PPDocFormula::ToCsv() const {
    auto line = [](const QStringList& texts) {
        QStringList cells;
        for (QString text : texts) {
            if (text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) ||
                text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))) {
                text.replace(QLatin1Char('"'), QLatin1String("\"\""));
                text = QLatin1Char('"') + text + QLatin1Char('"');
            }
            cells.append(text);
        }
        return cells.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    };
    QString csv = line(table_.headers);
    for (const QStringList& row : table_.rows)
        csv += line(row);
    return csv;
}

namespace {

PPDataSetDocument* make(PPDataSetService* owner) {
    return new PPDocFormula(owner);
}

const PPDataSetDocumentRegistration registration("PPDocFormula", make);

} // namespace
