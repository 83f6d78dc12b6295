/*
 * Connects a tag reader in one column's editor to the rows of a target data set. The reader is
 * looked up lazily: each status change calls GetReader(), which on its first success installs the
 * tag handler, and then sets the read-only flag. A finished read comes back through that handler
 * to OnTagsRead(), which checks the status and the target before replacing the rows.
 */
#include "client/edit/form/PPEditRFID.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/formats/PPDataSetCFormat.h"
#include "client/base/formats/PPDataSetColumnDBEditRFID.h"
#include "client/base/formats/TPPRFIDReader.h"
#include "client/edit/form/PPEditDSEditable.h"
#include "client/edit/form/PPEditDSMngr.h"
#include "core/base/PCException.h"
#include "core/base/PCStringList.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QScopeGuard>

PPEditRFID::PPEditRFID(PPEditDSMngr* manager, const XMLNode& node, PPEditDSEditable* dataSet)
    : PPEditEventListener(manager), readerColumn_(node.Attributes(QStringLiteral("CODE"))),
      tagColumn_(node.Attributes(QStringLiteral("COL"))), url_(node.Attributes(QStringLiteral("URL"))),
      dataSet_(dataSet) {
    const QString index = qv::trimStr(node.Attributes(QStringLiteral("DATASET")));
    if (!index.isEmpty()) {
        bool ok = false;
        // The 1-based number becomes an index: "2" gives 1, "0" gives -1 and "x" gives -2. An
        // empty text keeps the default -1. Negative values are refused in OnTagsRead().
        const int n = index.toInt(&ok);
        // A text that is no number names no data set (checked at the read).
        targetIndex_ = ok ? n - 1 : -2;
    }
}

TPPRFIDReader* PPEditRFID::GetReader() {
    // The guarded pointer turns null when the reader frame is destroyed, so a rebuilt editor is
    // found and connected anew.
    if (reader_)
        return reader_;
    PPDomainDataSetSvr* service = dataSet_->GetDataSetSvr();
    auto* format = service ? dynamic_cast<PPDataSetCFormat*>(service->GetFormat()) : nullptr;
    auto* column = format ? dynamic_cast<PPDataSetColumnDBEditRFID*>(format->GetColByName(readerColumn_)) : nullptr;
    TPPRFIDReader* reader = column ? column->GetReader() : nullptr;
    if (!reader)
        return nullptr;
    reader_ = reader;
    reader->OnGetterEnd = [this](PCStringList* tags) { OnTagsRead(tags); };
    // An address the reader already has takes precedence over the definition's URL.
    if (qv::trimStr(reader->getURL()).isEmpty())
        reader->setURL(url_);
    return reader;
}

void PPEditRFID::editStatusChanged(PPEditStatus status) {
    if (TPPRFIDReader* reader = GetReader())
        reader->setReadOnly(status != psNew && status != psModify);
}

void PPEditRFID::OnTagsRead(PCStringList* tags) {
    PPEditDSMngr* manager = GetManager();
    // A read may end after the record has left the new or modify state; its tags are then dropped
    // and the rows stay.
    if (manager->editStatus != psNew && manager->editStatus != psModify)
        return;
    PCSet<PPEditDSEditable>* set = manager->getEditdsSet();
    // The definition is checked before any row goes, so that a wrong one empties nothing.
    if (targetIndex_ < 0 || targetIndex_ >= set->Count())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(targetIndex_));
    PPEditDSEditable* target = set->Items(targetIndex_);
    QVTable* rows = target->GetDataSet();
    if (!rows || !rows->active())
        throw Exception(manager->Translate(QStringLiteral("数据集没有打开")));
    rows->fieldByName(tagColumn_); // raises "Field 'X' not found" before anything changes
    PPDomainDataSetSvr* service = target->GetDataSetSvr();
    service->DisableControls();
    // The guard turns the controls on again even when deleting, appending or posting a row raises.
    auto on = qScopeGuard([service] { service->EnableControls(); });
    // Deleting the first row until none is left needs no row index that would shift. A null or
    // empty tag list therefore leaves the target empty.
    while (!rows->isEmpty()) {
        rows->first();
        rows->deleteRecord();
    }
    for (int i = 0; tags && i < tags->Count(); ++i) {
        rows->append();
        // A new row's own handling (defaults, a relation's key) may have posted it already.
        if (!rows->editing())
            rows->edit();
        rows->fieldByName(tagColumn_).setAsString(tags->Strings(i));
        // Each row is posted before the next is appended, unless setting the tag has already ended
        // the edit.
        if (rows->editing())
            rows->post();
    }
}
