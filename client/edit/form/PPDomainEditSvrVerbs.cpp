// The edit service's smaller verbs: mailing the record, the commands bound to a field, the user's
// print format, the page control, and pasting the copied record many times with each copy saved.
#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/edit/form/PPDomainEditIReq.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "client/edit/form/PPEditDSEditable.h"
#include "client/edit/form/PPEditDSMngr.h"
#include "core/base/PCStringList.h"
#include "core/base/XMLNode.h"
#include "core/gui/QVUserInteraction.h"
#include "core/meta/PCAttributeDef.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

#include <QTabWidget>

#include <memory>

namespace {

// Looks at direct children only and takes the first of that name; without one the text is empty.
QString childText(const XMLNode& node, const char* name) {
    for (XMLNode c = node.FirstChild(); c; c = c.NextSibling())
        if (c.IsElementNamed(name))
            return c.Text();
    return QString();
}

} // namespace

// Subject and content are child elements of the MAIL node, while the receivers, file name and
// format are its attributes. A record without a MAIL node is an error; one without data to print
// ends quietly.
void PPDomainEditSvr::MaiLTo() {
    if (!requirement_)
        return;
    PCAttributeDef* def = requirement_->GetAttDef();
    const XMLNode mail = def ? def->getSubDefNode(QStringLiteral("DATASETS.EDITDS.MAIL")) : XMLNode();
    if (!mail)
        throw Exception(Marketplace->Translate(QStringLiteral("没有定义邮件信息"), requirement_->GetERI()));
    const QString subject = childText(mail, "SUBJECT");
    const QString content = childText(mail, "CONTENT");
    const QString receiver = mail.Attributes(QStringLiteral("RECEIVER"));
    const QString copyTo = mail.Attributes(QStringLiteral("COPYTO"));
    const QString blindCopyTo = mail.Attributes(QStringLiteral("BCOPYTO"));
    const QString fileName = mail.Attributes(QStringLiteral("FILENAME"));
    QString format = mail.Attributes(QStringLiteral("FORMAT"));
    // PreParePrintDS hands the print data set back through this pointer, which keeps it alive
    // until MailTo has returned.
    std::unique_ptr<PPDomainDataSetSvr> printDS;
    PreParePrintDS(printDS);
    if (!printDS || !printDS->GetHasData())
        return;
    // A "~" means that several formats are offered and the user picks one; a single format is used
    // as it stands. The question comes after the data check, so nobody is asked when there is
    // nothing to send.
    if (format.contains(QLatin1Char('~')))
        format = printDS->PromptForFormat(format);
    printDS->MailTo(receiver, copyTo, blindCopyTo, subject, fileName, content, format);
}

QString PPDomainEditSvr::GetLocalPrintFormat() const {
    if (!requirement_ || !Marketplace)
        return QString();
    return qv::trimStr(Marketplace->GetLocalParam(requirement_->GetERI(), QStringLiteral("PRINTFORMAT")));
}

// Climbs from the sheet's parent to the nearest tab widget, usually two steps: the stacked widget,
// then the tab widget. That nearest one decides: if the sheet is not one of its pages the answer
// is null, and no outer tab widget is tried.
QTabWidget* PPDomainEditSvr::getPageControl() const {
    // A tab widget keeps its pages inside a stacked widget of its own.
    for (QObject* up = tabSheet_ ? tabSheet_->parent() : nullptr; up; up = up->parent())
        if (auto* tabs = qobject_cast<QTabWidget*>(up))
            return tabs->indexOf(tabSheet_) >= 0 ? tabs : nullptr;
    return nullptr;
}

// The search does not stop at the first hit: when several FIELD entries name the same field, each
// runs its commands, in document order.
void PPDomainEditSvr::FieldCommand(int index, const QString& fieldName) {
    if (!requirement_)
        return;
    const XMLNode commands = editDSChild(index, "FIELDCOMMANDS");
    if (!commands)
        return;
    const QString wanted = qv::upTrim(fieldName);
    for (XMLNode c = commands.FirstChild(); c; c = c.NextSibling()) {
        if (!c.IsElementNamed("FIELD") || qv::upTrim(c.Attributes(QStringLiteral("CODE"))) != wanted)
            continue;
        // COMMAND may join several verbs: "A~B" runs A, then B. An entry without verbs is passed
        // over before the selection is collected.
        const PCStringList verbs(c.Attributes(QStringLiteral("COMMAND")), QStringLiteral("~"));
        if (verbs.Count() == 0)
            continue;
        // Every verb of the entry sees the same selection.
        PPDataPack packet(dptCommand);
        PrepareSelectedIDs(&packet);
        for (int i = 0; i < verbs.Count(); ++i) {
            // Each verb gets a fresh command, but the packet is shared within the entry, so
            // whatever one command changes in it is there for the next.
            PPCommand command(requirement_->GetERI(), requirement_->ActionCode, verbs.Strings(i));
            DoCommand(&command, &packet);
        }
    }
}

// Each round goes through the normal new, fill and save steps, so the order matters: the paste
// needs the new record to be open. With a count of 5 and the third save refused, two copies are
// saved and the fourth and fifth are never begun. A count of zero or less does nothing.
void PPDomainEditSvr::PastSaveRecord(int count) {
    if (!requirement_)
        return;
    for (int i = 0; i < count; ++i) {
        // A record the user keeps is neither filled nor saved.
        if (NewRec(false) < 0)
            return;
        requirement_->PastRecord();
        // A finished save is recognised by the status having gone back to psView, not by a return
        // value.
        SaveRec(false);
        // A save that was refused (and shown) ends the run; the copies before it stay saved.
        if (editStatus_ != psView)
            return;
    }
}

// Cancelling, a blank answer and a number below 1 all end without a copy and without a message.
void PPDomainEditSvr::PromptForCopy() {
    if (!requirement_)
        return;
    const QString eri = requirement_->GetERI();
    QString answer;
    if (!QVUserInteraction::current().promptForValue(
            Marketplace->Translate(QStringLiteral("多纪录拷贝"), eri),
            Marketplace->Translate(QStringLiteral("请输入要拷贝的纪录数,纪录将直接被编号保存,必须输入整数"), eri),
            QStringList(), true, answer))
        return;
    answer = qv::trimStr(answer);
    if (answer.isEmpty())
        return;
    const int count = PCTools::StrToInt(answer);
    if (count > 0)
        PastSaveRecord(count);
}
