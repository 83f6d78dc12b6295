// The edit service's editors of file columns: attachments kept in the record, documents the
// server keeps, and paths of files on the user's machine.
#include "client/edit/form/PPDomainEditSvr.h"
#include "client/edit/form/PPEditAttachment.h"
#include "client/edit/form/PPEditAttachmentDocFile.h"
#include "client/edit/form/PPEditAttendeeLocalFile.h"
#include "core/base/PCXML.h"
#include "platform/QVText.h"

void PPDomainEditSvr::addFileEditor(const XMLNode& node, int index) {
    const QString type = qv::upTrim(node.Attributes(QStringLiteral("TYPE")));
    const auto flag = [&node](const char* name) {
        return qv::upTrim(node.Attributes(QString::fromLatin1(name))) == QLatin1String("TRUE");
    };
    if (type == QLatin1String("LOCALFILE"))
        fieldMonitors_.push_back(std::make_unique<PPEditAttendeeLocalFile>(this, node, index));
    else if (type == QLatin1String("DOCFILE"))
        fieldMonitors_.push_back(std::make_unique<PPEditAttachmentDocFile>(this, node, index));
    else if ((flag("ATTACHMENT") || !qv::trimStr(node.Attributes(QStringLiteral("BLOBFIELD"))).isEmpty()) &&
             !flag("ISIMAGE"))
        fieldMonitors_.push_back(std::make_unique<PPEditAttachment>(this, node, index));
}
