// Printing from the edit form: the record shown and its history, through print data sets that
// the edit definition names, filled for the record (or the history's records) and handed to the
// data-set service's document printing.
#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/edit/form/PPDomainEditIReq.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "client/edit/form/PPEditDSMngr.h"
#include "core/base/PCVariantConvert.h"
#include "core/base/PCXML.h"
#include "core/base/XMLNode.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "platform/Exception.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

namespace {

bool named(const XMLNode& node, const char* name) {
    return node.IsElement() && qv::upTrim(node.NodeName()) == QLatin1String(name);
}

// Needs at least one row, whereas active() below accepts an open data set without rows. Both
// return false for a null service.
bool filled(PPDomainDataSetSvr* service) {
    QVTable* rows = service && service->GetDataSet() ? service->GetDataSet()->GetDS() : nullptr;
    return rows && rows->active() && !rows->isEmpty();
}

bool active(PPDomainDataSetSvr* service) {
    QVTable* rows = service && service->GetDataSet() ? service->GetDataSet()->GetDS() : nullptr;
    return rows && rows->active();
}

// A condition's result: a truth value as it is, a number when it is not 0, a text when it reads
// "TRUE" or a number other than 0; nothing else holds.
bool holds(const PCVariant& value) {
    if (value.isUnassigned())
        return false;
    if (!value.isString())
        return value.toBool();
    const QString text = qv::upTrim(VariantToString(value));
    return text == QLatin1String("TRUE") || StringToDouble(text) != 0;
}

} // namespace

// Builds a data-set service that the caller owns. An ERI without an entity and one whose attribute
// is not a data-set service both end in the same exception.
std::unique_ptr<PPDomainDataSetSvr> PPDomainEditSvr::makePrintDS(const QString& eri, const QString& alias,
                                                                 const QString& formats) const {
    PPEntity* entity = Marketplace->GetEntityByERI(eri);
    std::unique_ptr<PPAttribute> made(entity ? entity->CreateAtt(eri, nullptr) : nullptr);
    auto* service = qobject_cast<PPDomainDataSetSvr*>(made.get());
    if (!service)
        throw Exception(QStringLiteral("错误ERI") + eri);
    // Ownership moves from the general pointer to the typed one only after the cast has succeeded;
    // until then a throw still deletes the attribute.
    made.release();
    std::unique_ptr<PPDomainDataSetSvr> printDS(service);
    printDS->GetDataSet()->GetParams()->SetAliasCode(alias);
    printDS->PRINTFORMATS = formats;
    return printDS;
}

// A '~' marks a list of formats: "A~B" prompts the user, while "A" is returned without asking.
QString PPDomainEditSvr::chooseFormat(PPDomainDataSetSvr* printDS) {
    const QString formats = printDS->PRINTFORMATS;
    return formats.contains(QLatin1Char('~')) ? printDS->PromptForFormat(formats) : formats;
}

// Hands back two results: the filled data set through the parameter and its definition entry as
// the return value. On failure the data set is null, which callers detect with active(). Only a
// record being viewed, with its first data set filled, can be printed.
XMLNode PPDomainEditSvr::PreParePrintDS(std::unique_ptr<PPDomainDataSetSvr>& printDS) {
    printDS.reset();
    const QString id = qv::trimStr(GetCurID());
    if (id.isEmpty() || !requirement_ || editStatus_ != psView || getEditdsCount() == 0 ||
        !filled(getEditDataSetByIndex(0)))
        return XMLNode();
    try {
        const XMLNode entry = requirement_->GetPrintdsNode();
        if (!entry)
            throw Exception(
                Marketplace->Translate(QStringLiteral("没有符合条件的打印格式定义"), requirement_->GetERI()));
        const QString eri = qv::trimStr(entry.Attributes(QStringLiteral("ERI")));
        const QString alias = qv::trimStr(entry.Attributes(QStringLiteral("ALIAS")));
        QString formats = qv::trimStr(entry.Attributes(QStringLiteral("FORMATS")));
        // The user's own default format comes before the definition's list.
        if (const QString own = qv::trimStr(requirement_->GetDefaultPrintFormat()); !own.isEmpty())
            formats = own;
        // An incomplete entry ends quietly, unlike a missing one, which is reported to the user.
        if (eri.isEmpty() || alias.isEmpty() || formats.isEmpty())
            return XMLNode();
        printDS = makePrintDS(requirement_->GetEntity()->AttFullERI(eri), alias, formats);
        PCDataSet* data = printDS->GetDataSet();
        const QString idParam = getEditDSMngr()->editIdParam;
        // The record is selected through the manager's ID parameter when the print data set
        // defines it; otherwise the rows are fetched by the record's ID.
        if (!qv::trimStr(idParam).isEmpty() && data->GetParamsNode(idParam)) {
            data->GetParams()->SetParams(idParam, id);
            printDS->Retrieve();
        } else {
            printDS->RetrieveByIDs(id);
        }
        // The exception is caught just below, so an empty result drops the data set and shows this
        // message instead of printing a blank document.
        if (!filled(printDS.get()))
            throw Exception(
                Marketplace->Translate(QStringLiteral("数据不存在,可能已经被删除"), requirement_->GetERI()));
        return entry;
    } catch (Exception& error) {
        // Dropping the half-prepared data set is what stops the callers, as they look at the data
        // set and not at the entry.
        printDS.reset();
        Marketplace->ShowSysMessage(error);
        return XMLNode();
    }
}

void PPDomainEditSvr::Print(bool prompt) {
    std::unique_ptr<PPDomainDataSetSvr> printDS;
    const XMLNode entry = PreParePrintDS(printDS);
    if (!active(printDS.get()))
        return;
    // A PRINTDS child turns the prepared data set into a source of parameters: the documents come
    // from the second data set, and the formats chosen for the first are not used.
    if (const XMLNode second = PCXML::getSubNodeByPath(entry, QStringLiteral("PRINTDS"))) {
        PrintOrPreviewByPrintDS(false, printDS.get(), second);
        return;
    }
    printDS->Print(chooseFormat(printDS.get()), prompt);
}

void PPDomainEditSvr::PrintPreview() {
    std::unique_ptr<PPDomainDataSetSvr> printDS;
    const XMLNode entry = PreParePrintDS(printDS);
    if (!active(printDS.get()))
        return;
    if (const XMLNode second = PCXML::getSubNodeByPath(entry, QStringLiteral("PRINTDS"))) {
        PrintOrPreviewByPrintDS(true, printDS.get(), second);
        return;
    }
    printDS->PrintPreview(chooseFormat(printDS.get()));
}

// Saves the prepared data set itself; a nested PRINTDS in the entry plays no part here.
void PPDomainEditSvr::SaveAs() {
    std::unique_ptr<PPDomainDataSetSvr> printDS;
    PreParePrintDS(printDS);
    if (!active(printDS.get()))
        return;
    QString fileName;
    printDS->SaveAs(chooseFormat(printDS.get()), fileName, QString());
}

// Walks the rows of the first data set, fills the second one's parameters from each row, retrieves
// it and outputs the PRINT entries whose condition holds. Exceptions are not caught here and reach
// the caller of Print or PrintPreview.
void PPDomainEditSvr::PrintOrPreviewByPrintDS(bool preview, PPDomainDataSetSvr* first, const XMLNode& printDS) {
    const QString eri = qv::trimStr(printDS.Attributes(QStringLiteral("ERI")));
    const QString alias = qv::trimStr(printDS.Attributes(QStringLiteral("ALIAS")));
    if (eri.isEmpty() || alias.isEmpty())
        return;
    // The format list stays empty because each PRINT entry below brings its own format.
    const std::unique_ptr<PPDomainDataSetSvr> second =
        makePrintDS(requirement_->GetEntity()->AttFullERI(eri), alias, QString());
    PCDataSet* secondData = second->GetDataSet();
    QVTable* rows = first->GetDataSet()->GetDS();
    // Declared outside the row loop, so it counts documents over all rows: with three documents
    // Print receives true, false, false as its second argument.
    bool firstDocument = true;
    for (rows->first(); !rows->eof(); rows->next()) {
        for (XMLNode p = printDS.FirstChild(); p; p = p.NextSibling()) {
            if (!named(p, "PARAM"))
                continue;
            const QString param = p.Attributes(QStringLiteral("ID"));
            // The parameter must be defined in the second data set. The test comes before this
            // row's retrieval, but documents of earlier rows may already have been printed.
            if (!secondData->GetParamsNode(param))
                throw Exception(Marketplace->Translate(QStringLiteral("不存在参数节点"), requirement_->GetERI()) +
                                param);
            // VALUE is evaluated on the current row of the first data set and passed on as text.
            secondData->GetParams()->SetParams(
                param, VariantToString(first->GetValues(p.Attributes(QStringLiteral("VALUE")))));
        }
        second->Retrieve();
        // A row that yields nothing in the second data set is skipped, and the next row is tried.
        if (!second->GetHasData())
            continue;
        for (XMLNode p = printDS.FirstChild(); p; p = p.NextSibling()) {
            if (!named(p, "PRINT"))
                continue;
            const QString condition = qv::trimStr(p.Attributes(QStringLiteral("CON")));
            // Conditions are evaluated on the second data set, so they can be tested only after
            // its retrieval. An entry without a condition applies to each row that has data.
            if (!condition.isEmpty() && !holds(second->GetValues(condition)))
                continue;
            const QString format = p.Attributes(QStringLiteral("FORMAT"));
            if (preview) {
                // A preview shows one document: the first that applies.
                second->PrintPreview(format);
                return;
            }
            second->Print(format, firstDocument);
            firstDocument = false;
        }
    }
}

// The history's counterpart of PreParePrintDS. It does not look at the edit status, takes no
// default format of the user, and leaves the data set null on failure without a message.
void PPDomainEditSvr::HisPreParePrintDS(std::unique_ptr<PPDomainDataSetSvr>& printDS) {
    printDS.reset();
    if (!requirement_ || getBrowsedsCount() == 0 || !filled(getBrowseDataSetByIndex(0)))
        return;
    try {
        const XMLNode entry = requirement_->GetHisPrintdsNode();
        if (!entry)
            return;
        const QString eri = qv::trimStr(entry.Attributes(QStringLiteral("ERI")));
        const QString alias = qv::trimStr(entry.Attributes(QStringLiteral("ALIAS")));
        const QString formats = qv::trimStr(entry.Attributes(QStringLiteral("FORMATS")));
        if (eri.isEmpty() || alias.isEmpty() || formats.isEmpty())
            return;
        printDS = makePrintDS(requirement_->GetEntity()->AttFullERI(eri), alias, formats);
        // Retrieves by the IDs of the whole first browse data set, so the output covers the listed
        // history records and not just the current one.
        printDS->RetrieveByIDs(getBrowseDataSetByIndex(0)->GetDataSet()->GetIDs());
        // Without rows the data set is dropped, since active() alone would let an open but empty
        // one through to the printer.
        if (!filled(printDS.get()))
            printDS.reset();
    } catch (const Exception&) {
        // The history prints quietly or not at all.
        printDS.reset();
    }
}

void PPDomainEditSvr::HisPrint(bool prompt) {
    std::unique_ptr<PPDomainDataSetSvr> printDS;
    HisPreParePrintDS(printDS);
    // The null left by a failed preparation fails this test too, so no format is asked for when
    // there is nothing to print.
    if (active(printDS.get()))
        printDS->Print(chooseFormat(printDS.get()), prompt);
}

void PPDomainEditSvr::HisPrintPreview() {
    std::unique_ptr<PPDomainDataSetSvr> printDS;
    HisPreParePrintDS(printDS);
    if (active(printDS.get()))
        printDS->PrintPreview(chooseFormat(printDS.get()));
}

void PPDomainEditSvr::SaveHisAs() {
    std::unique_ptr<PPDomainDataSetSvr> printDS;
    HisPreParePrintDS(printDS);
    if (!active(printDS.get()))
        return;
    QString fileName;
    printDS->SaveAs(chooseFormat(printDS.get()), fileName);
}

// Tells the caller whether the verb was a print verb, not whether anything was printed: a
// recognised verb returns true even if its preparation failed. The two verbs ending in IM print
// with the prompt argument false.
bool PPDomainEditSvr::runPrintVerb(PPCommand* command) {
    const auto is = [command](const char* verb) { return command->IsSameVerb(QString::fromLatin1(verb)); };
    if (is("EdtPrint"))
        Print(true);
    else if (is("EdtPrintIM"))
        Print(false);
    else if (is("EdtPrintPreview"))
        PrintPreview();
    else if (is("EdtSaveAS"))
        SaveAs();
    else if (is("EdtPrintHistory"))
        HisPrint(true);
    else if (is("EdtPrintHistoryIM"))
        HisPrint(false);
    else if (is("EdtPrintPreviewHistory"))
        HisPrintPreview();
    else if (is("EdtSaveHisAS"))
        SaveHisAs();
    else
        return false;
    return true;
}
