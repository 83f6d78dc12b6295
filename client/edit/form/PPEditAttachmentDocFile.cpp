/*
 * Answers a double click on one column by fetching the server document that the path expression
 * names to a local file and opening that copy; a click on another column, a data set without data
 * or a row not yet saved ends it early.
 */
#include "client/edit/form/PPEditAttachmentDocFile.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "client/edit/form/PPEditFileOpening.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSet.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

PPEditAttachmentDocFile::PPEditAttachmentDocFile(PPDomainEditSvr* editSvr, const XMLNode& node, int index)
    : PPDataSetEventListener(editSvr->getEditDataSetByIndex(index), node.Attributes(QStringLiteral("CODECOL"))),
      pathExp_(qv::trimStr(node.Attributes(QStringLiteral("FILEPATHEXP")))),
      colCode_(qv::trimStr(node.Attributes(QStringLiteral("CODECOL")))), editSvr_(editSvr) {}

void PPEditAttachmentDocFile::dblClickRecord(QVField* field) {
    PPDomainDataSetSvr* svr = getDataSetSvr();
    if (!svr || !svr->GetHasData() || !field || qv::upTrim(field->name()) != qv::upTrim(colCode_))
        return;
    if (qv::trimStr(svr->GetDataSet()->GetCurRecID()).isEmpty())
        return;
    const QString value = svr->GetValues(pathExp_).toString();
    // The server-side name becomes a local path here; a blank result means there is nothing to
    // open, so the opener is not called with it.
    const QString local = svr->loadFieldFile(value);
    if (!qv::trimStr(local).isEmpty())
        PPEditFileOpening::open(local);
}
