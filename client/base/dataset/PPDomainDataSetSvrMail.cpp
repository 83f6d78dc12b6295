// Mailing the rows of a data-set service: the texts of a mail over the current record, the rows
// written as a workbook for the attachment, and the mail editor of the shell (reached through the
// kernel's link) filled with them.
#include "client/base/dataset/PPDomainDataSetSvr.h"

#include "client/base/kernel/PPDataSetDocument.h"
#include "client/base/kernel/PPDataSetFormat.h"
#include "client/base/kernel/PPException.h"
#include "client/base/kernel/PPMailEditorLink.h"
#include "client/base/kernel/PPServerLink.h"
#include "core/tools/PCTools.h"
#include "platform/QVText.h"

#include <QDir>
#include <QWidget>

#include <memory>

namespace {

// A file name that stays in its folder: no separators, no drive, no "..", no control characters.
bool isPlainFileName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name.contains(QLatin1String("..")))
        return false;
    for (const QChar c : name)
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 0x20)
            return false;
    return true;
}

// Where the attachment of the service's enterprise is written: its temporary folder (made when
// missing).
QString attachmentPath(const QString& eri, const QString& name) {
    if (!isPlainFileName(name))
        throw PPException(QStringLiteral("错误的文件名称:") + name, nullptr);
    const QString folder = PPServerLink::of(eri).GetPath() + QStringLiteral("temp/");
    if (!QDir().mkpath(folder))
        throw PPException(QStringLiteral("无法创建临时文件路径") + folder, nullptr);
    return folder + name;
}

} // namespace

void PPDomainDataSetSvr::MailTo(const QString& receivers, const QString& copyTo, const QString& blindCopyTo,
                                const QString& subject, const QString& attachment, const QString& content,
                                const QString& documentFormat) {
    if (!GetHasData() || qv::trimStr(documentFormat).isEmpty())
        return;
    PPMailMessage message;
    message.receivers = qv::trimStr(ReplaceSysValue(receivers));
    message.copyTo = qv::trimStr(ReplaceSysValue(copyTo));
    message.blindCopyTo = qv::trimStr(ReplaceSysValue(blindCopyTo));
    message.subject = qv::trimStr(ReplaceSysValue(subject));
    const QString attachmentName = qv::trimStr(ReplaceSysValue(attachment));
    message.content = qv::trimStr(ReplaceSysValue(content));

    if (!attachmentName.isEmpty()) {
        message.attachment = attachmentPath(GetERI(), attachmentName);
        const std::unique_ptr<PPDataSetDocument> document =
            PPDataSetDocument::make(QStringLiteral("PPDocFormula"), this);
        if (!document)
            throw PPException(QStringLiteral("没有发现指定的对象"), nullptr);
        document->SetDataSetSvr(this);
        document->SetFormat(documentFormat, nullptr);
        document->WriteToExcel(message.attachment);
    }
    QWidget* parent = format_ ? format_->GetControl() : nullptr;
    PPMailEditorLink::show(parent ? parent->window() : nullptr, PCTools::ERIMDMCode(GetERI()), message);
}
