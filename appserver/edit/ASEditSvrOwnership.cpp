// Rows that belong to their writer: the edit save's part of it.
#include "appserver/data/ASDataSetSvr.h"
#include "appserver/data/ASDataSvr.h"
#include "appserver/edit/ASEditSvr.h"
#include "core/base/PCCommand.h"
#include "core/data/PCDataSet.h"
#include "core/session/PCLoginSession.h"
#include "platform/QVTable.h"
#include "platform/QVTableStore.h"
#include "platform/QVText.h"

// Collects the IDs of rows that already exist in the database and that this save changes or
// deletes, then hands them with the session to the static check in ASDataSvr. It does so only when
// the definition and the running action say that rows belong to their writer, and only for data
// sets that are saved and hold both an ID column and an employeeid. The row store is walked slot
// by slot, so the table's cursor stays where it was.
void ASEditSvr::CheckOwnRows() {
    const QString action = curCommand_ ? curCommand_->Action : ActionCode;
    if (!ASDataSvr::RowsBelongToWriter(GetAttributeDef(), action))
        return;
    const std::shared_ptr<PCLoginSession> session = batchSession();
    for (int i = 0; i < dataSets_.Count(); ++i) {
        ASEditDataSet* dataSet = dataSets_.Items(i);
        QVTable* t = dataSet->table();
        if (!dataSet->SaveToDB || !t)
            continue;
        const QVTableStore& store = t->store();
        // With several ID columns only the first counts: "id~lineno" gives "id".
        const QString idCode =
            qv::trimStr(dataSet->DataSetSvr->getDataSet()->GetIDCols().section(QLatin1Char('~'), 0, 0));
        const int idAt = store.columnOf(idCode);
        if (idAt < 0 || store.columnOf(QStringLiteral("employeeid")) < 0)
            continue;
        // Deleted rows are out of the cursor's reach; the change log still holds them.
        QStringList ids;
        for (quint32 s = 0; s < store.slotCount(); ++s) {
            if (!store.isLive(s))
                continue;
            const QVRecordStatus status = store.status(s);
            if (status == QVRecordStatus::Modified || status == QVRecordStatus::Deleted)
                ids << store.value(s, idAt).toString();
        }
        ASDataSvr::CheckOwnRows(dbConnection_, dataSet->DataSetSvr->getRealUpdateTable(), idCode, ids, session.get());
    }
}
