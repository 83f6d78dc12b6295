/*
 * Binds a dataset service, a page and an operator into one document that can be filled, printed,
 * saved and exported. SetDataSetSvr() comes first, as the format is looked up in the service;
 * SetFormat() then creates the pair, the page describing what to fill and the operator writing the
 * sheet. PrepareDoc() runs the fill, and the output methods call it themselves. Without an
 * operator they do nothing.
 */
#include "client/base/documents/PPDocFormula.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/documents/PPDocOperator.h"
#include "client/base/documents/PPDocOperator_Cell.h"
#include "client/base/documents/PPDocOperator_Excel.h"
#include "client/base/documents/PPDocOperator_FomulaOne.h"
#include "client/base/documents/PPDocOperator_FomulaOneNoFormat.h"
#include "client/base/documents/PPDocPageFormat.h"
#include "client/base/documents/PPDocPageNoFormat.h"
#include "client/base/documents/PPDocSheetView.h"
#include "client/base/kernel/PPException.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "core/base/PCVariantConvert.h"
#include "core/base/XMLNode.h"
#include "core/data/PCDataSet.h"
#include "platform/QVText.h"

namespace {

[[noreturn]] void unsupported() {
    throw PPException(QStringLiteral("当前不支持此格式"), nullptr);
}

} // namespace

PPDocFormula::PPDocFormula(QObject* owner) : PCObject(owner) {}

PPDocFormula::~PPDocFormula() {
    UnLoad();
}

void PPDocFormula::UnLoad() {
    // The page goes first, while the operator it fills through still exists.
    page_.reset();
    operator_.reset();
    prepared_ = false;
}

void PPDocFormula::SetDataSetSvr(PPDataSetService* service) {
    // A service of another type becomes null; SetFormat() then just unloads, so a format has to be
    // set anew after each change of service.
    service_ = qobject_cast<PPDomainDataSetSvr*>(service);
    SetFormat(QString(), nullptr);
}

PPDocPage* PPDocFormula::CreateNoFormatPage() {
    return new PPDocPageNoFormat(this);
}

PPDocOperator* PPDocFormula::CreateNoFormatOperator() {
    return new PPDocOperator_FomulaOneNoFormat(this);
}

void PPDocFormula::SetFormat(const QString& documentFormat, QWidget* control) {
    UnLoad();
    formatCode_ = qv::trimStr(documentFormat);
    templatePath_.clear();
    // No format or no service is no error: the document stays empty and the output methods return
    // at once.
    if (formatCode_.isEmpty() || !service_)
        return;
    const XMLNode format = service_->GetDataSet()->GetForamtNode(formatCode_);
    if (!format)
        throw PPException(QStringLiteral("错误属性定义"), nullptr);
    const QString style = format.Attributes(QStringLiteral("STYLE"));
    try {
        if (style == QLatin1String("FORMULA")) {
            loadTemplate(format, control);
        } else if (style == QLatin1String("EXCEL")) {
            unsupported();
        } else {
            // A STYLE other than the two above, a missing one included, gets the pair without a
            // template. Both come from the Create methods, and the control is not used.
            page_.reset(CreateNoFormatPage());
            operator_.reset(CreateNoFormatOperator());
        }
    } catch (...) {
        // A failure may come after the operator is made but before the page; unloading keeps the
        // document from staying half built.
        UnLoad();
        throw;
    }
}

void PPDocFormula::loadTemplate(const XMLNode& format, QWidget* control) {
    QString fileName = qv::trimStr(format.Attributes(QStringLiteral("FILENAME")));
    if (fileName.startsWith(QLatin1Char('{'))) {
        // The name is the value of the formula between the braces; without the closing brace the
        // formula would lose its own last character, so it is refused instead.
        if (fileName.size() < 2 || !fileName.endsWith(QLatin1Char('}')))
            throw PPException(QStringLiteral("错误格式文件公式") + fileName, nullptr);
        // "{REPORT}" has 8 characters; the 6 from position 1 are the formula REPORT, evaluated by
        // the service.
        fileName = VariantToString(service_->GetValues(fileName.mid(1, fileName.size() - 2)));
    }
    if (Marketplace)
        Marketplace->SetStatusMsg(0, QStringLiteral("格式文件:") + fileName);
    // The cached file's path, not the plain name, is what the operators open and what the kind is
    // read from.
    templatePath_ = PPEnterpriseServer::of(service_->GetERI()).GetCachedReportFilePath(fileName);
    // Lower case, so "Sales.VTS" is recognised as well.
    const QString kind = qv::trimStr(templatePath_).toLower();
    // A report page's sheet control hands its book over: the operator fills what the page shows.
    // Any other control leaves the output in a book of the operator's own.
    auto* sheetView = qobject_cast<PPDocSheetView*>(control);
    QVWorkbook* host = sheetView ? sheetView->Book() : nullptr;
    if (kind.endsWith(QLatin1String("vts"))) {
        operator_ = std::make_unique<PPDocOperator_FomulaOne>(this, host, templatePath_);
    } else if (kind.endsWith(QLatin1String("cll"))) {
        operator_ = std::make_unique<PPDocOperator_Cell>(this, host, templatePath_);
    } else if (kind.endsWith(QLatin1String("xls")) || kind.endsWith(QLatin1String("xlsx"))) {
        // A workbook template fills a sheet of its own; it cannot be shown in a host window.
        if (control)
            unsupported();
        operator_ = std::make_unique<PPDocOperator_Excel>(this, nullptr, templatePath_);
    } else {
        unsupported();
    }
    XMLNode page;
    // The first PAGE element counts and later ones are ignored; without one the page gets an empty
    // node.
    for (XMLNode c = format.FirstChild(); c; c = c.NextSibling())
        if (c.IsElement() && c.NodeName() == QLatin1String("PAGE")) {
            page = c;
            break;
        }
    page_ = std::make_unique<PPDocPageFormat>(this, page);
}

// Fills the sheet from the current data. Protection is lifted for the writing and the fill is
// bracketed by beginFill() and endFill(); both are restored on the way out, also when an error
// passes through to the caller.
void PPDocFormula::PrepareDoc() {
    if (!operator_ || !page_)
        return;
    prepared_ = true;
    operator_->SetDocProtected(false);
    operator_->beginFill();
    try {
        if (Marketplace)
            Marketplace->FreshMDIForm();
        // The operator has to be ready before the page writes through it.
        operator_->PrepareDoc();
        page_->Fill();
    } catch (...) {
        operator_->endFill();
        operator_->SetDocProtected(true);
        throw;
    }
    operator_->endFill();
    operator_->SetDocProtected(true);
}

void PPDocFormula::Print(bool prompt) {
    if (!operator_)
        return;
    // Filled anew for every print, so the output follows the data as it is now; PrintPreview() and
    // SaveAs() do the same.
    PrepareDoc();
    operator_->Print(prompt);
}

void PPDocFormula::PrintPreview() {
    if (!operator_)
        return;
    PrepareDoc();
    operator_->PrintPreview();
}

void PPDocFormula::SaveAs(QString& fileName) {
    if (!operator_)
        return;
    PrepareDoc();
    operator_->SetDocProtected(true);
    operator_->SaveAs(fileName);
}

void PPDocFormula::WriteToExcel(const QString& fileName) {
    if (!operator_)
        return;
    // Unlike the other outputs, an export reuses a fill made since the format was set, so it
    // matches what was last shown or printed.
    if (!prepared_)
        PrepareDoc();
    operator_->WriteToExcel(fileName);
}

namespace {

// The service serves as the QObject owner alone; SetDataSetSvr() still has to be called.
PPDataSetDocument* make(PPDataSetService* owner) {
    return new PPDocFormula(owner);
}

// Constructed during static initialization, which enters make() under this name before the
// program's main code runs.
const PPDataSetDocumentRegistration registration("PPDocFormula", make);

} // namespace
