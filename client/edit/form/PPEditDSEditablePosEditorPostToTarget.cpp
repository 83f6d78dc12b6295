/*
 * Copies a single entry row into another editable data set and fetches target rows back for
 * correction. LoadDef finds the target and listens to its keys and double clicks, while the base
 * class listens to the editor's own. A fetched row keeps its key value, so DoPost replaces the
 * target row with that key instead of adding a second one. A post that is refused or throws is
 * rolled back through ReplacedRow and leaves the entry row filled; a successful one empties it for
 * the next entry.
 */
#include "client/edit/form/PPEditDSEditablePosEditorPostToTarget.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPDataSetFormat.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "client/edit/form/PPEditDSEditablePosEditorPostToTargetEvent.h"
#include "client/edit/form/PPEditDSMngr.h"
#include "core/base/PCException.h"
#include "core/base/PCStringList.h"
#include "core/data/PCDataSet.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QScopeGuard>

#include <vector>

void PPEditDSEditablePosEditorPostToTargetEvent::keyDown(const QString& column, unsigned short& key,
                                                         Qt::KeyboardModifiers shift, bool&) {
    editor_->OnTargetKeyDown(column, key, shift);
}

void PPEditDSEditablePosEditorPostToTargetEvent::keyUp(const QString& column, unsigned short& key,
                                                       Qt::KeyboardModifiers shift, bool&) {
    editor_->OnTargetKeyUp(column, key, shift);
}

void PPEditDSEditablePosEditorPostToTargetEvent::dblClickRecord(QVField* field) {
    editor_->OnTargetDblClick(field);
}

namespace {

// A target row the copy is about to replace: where it stood and what it held, so that a post that
// fails afterwards can put it back.
struct ReplacedRow {
    int recNo = 0; // 0: the key matched no row
    std::vector<PCVariant> values;

    // Walks the target from the top and moves its cursor, which stays on the matching row. A
    // missing key column or no match leaves recNo at 0, which makes restore do nothing.
    void take(QVTable* rows, const QString& key, const QString& want) {
        QVField* field = rows->findField(key);
        if (!field)
            return;
        for (rows->first(); !rows->eof(); rows->next())
            if (qv::trimStr(field->asString()) == want) {
                recNo = rows->recNo();
                for (int i = 0; i < rows->fieldCount(); ++i)
                    values.push_back(rows->field(i)->value());
                return;
            }
    }
    void restore(QVTable* rows) const {
        if (recNo <= 0)
            return;
        const bool wasReadOnly = rows->readOnly();
        rows->setReadOnly(false);
        // If row 5 of 5 was removed, four remain and 5 is past the end, so the row is appended. If
        // row 2 was removed, the old row is inserted in front of the one now at 2.
        if (recNo > rows->recordCount()) {
            rows->append();
        } else {
            rows->setRecNo(recNo);
            rows->insert();
        }
        for (int i = 0; i < rows->fieldCount() && size_t(i) < values.size(); ++i) {
            // The edit state is checked for each field, so that the remaining values can still be
            // written if the row has left it in between.
            if (!rows->editing())
                rows->edit();
            QVField* f = rows->field(i);
            const bool fieldReadOnly = f->readOnly();
            // Read-only columns must take their old values too, so the field's lock is lifted for
            // the one assignment and then put back.
            f->setReadOnly(false);
            f->setValue(values[size_t(i)]);
            f->setReadOnly(fieldReadOnly);
        }
        if (rows->editing())
            rows->post();
        rows->setReadOnly(wasReadOnly);
    }
};

} // namespace

PPEditDSEditablePosEditorPostToTarget::PPEditDSEditablePosEditorPostToTarget(PPEditDSMngr* manager, int index,
                                                                             const XMLNode& node)
    : PPEditDSEditablePosEditor(manager, index, node) {}

PPEditDSEditablePosEditorPostToTarget::~PPEditDSEditablePosEditorPostToTarget() {
    targetKeys_.reset();
}

void PPEditDSEditablePosEditorPostToTarget::LoadDef(const XMLNode& node) {
    PPEditDSEditablePosEditor::LoadDef(node);
    const QString postTo = qv::upTrim(node.Attributes(QStringLiteral("POSTTO")));
    toLast_ = qv::upTrim(node.Attributes(QStringLiteral("TOLAST"))) == QLatin1String("TRUE");
    target_ = nullptr;
    // The code is compared trimmed and without regard to case, and the first match wins. The
    // target must already be in the manager's set when this definition is read; otherwise loading
    // ends with the exception below.
    if (!postTo.isEmpty()) {
        PCSet<PPEditDSEditable>* set = GetManager()->getEditdsSet();
        for (int i = 0; i < set->Count() && !target_; ++i)
            if (qv::upTrim(set->Items(i)->GetCode()) == postTo)
                target_ = set->Items(i);
    }
    if (!target_)
        throw Exception(Translate(QStringLiteral("无法创建数据集,没有指定目标数据集代码")) + GetCode());
    targetKeys_ = std::make_unique<PPEditDSEditablePosEditorPostToTargetEvent>(target_->GetDataSetSvr(), this);
}

void PPEditDSEditablePosEditorPostToTarget::SetEditStatus(PPEditStatus status) {
    PPEditDSEditable::SetEditStatus(status);
    // A new record is left out here because OnNewRec does the clearing for it. Modify gets a fresh
    // entry row, and the other states leave the editor empty.
    if (status != psNew)
        ClearEditor(status == psModify);
}

void PPEditDSEditablePosEditorPostToTarget::OnNewRec(bool) {
    ClearEditor(true);
}

void PPEditDSEditablePosEditorPostToTarget::ClearEditor(bool addRow) {
    PPDomainDataSetSvr* service = GetDataSetSvr();
    {
        service->DisableControls();
        auto on = qScopeGuard([service] { service->EnableControls(); });
        if (!GetDataSet() || !GetDataSet()->active())
            return; // no columns yet: nothing to empty
        service->clearRecords();
        QVTable* rows = GetDataSet();
        if (addRow && rows && rows->active()) {
            // The entry row has to be added even while the table is read-only, so the lock is
            // lifted and then restored to what it was.
            const bool wasReadOnly = rows->readOnly();
            rows->setReadOnly(false);
            rows->append();
            rows->post();
            rows->setReadOnly(wasReadOnly);
        }
    }
    // The focus moves only after the inner block has enabled the controls again.
    if (addRow) {
        service->SetFocus();
        FocusNewRecField();
    }
}

void PPEditDSEditablePosEditorPostToTarget::DoPost() {
    PPEditDSMngr* manager = GetManager();
    if (!Writing())
        return;
    target_->SetControlsEnabled(false);
    auto on = qScopeGuard([this] { target_->SetControlsEnabled(true); });
    // Cleared before the copy, so that the test after it sees only failures raised by this post.
    manager->fieldChangeFailed = false;
    PCDataSet* into = target_->GetDataSetSvr()->GetDataSet();
    QVTable* targetRows = into->GetDS();
    ReplacedRow replaced;
    // With five target rows and a matching key this becomes 4: the copy brings the count to 5,
    // undo deletes the new row and restore makes it 5 again. Without a match it is 5, and undo
    // only removes the sixth row. While it is -1, undo does nothing.
    int countBefore = -1; // the target's rows before the copy, less the one it replaces
    // The row this post added goes again and the row it replaced comes back. The copy may have
    // failed half-way, its new row still unposted.
    const auto undo = [&] {
        if (!targetRows->active() || countBefore < 0)
            return;
        const bool wasReadOnly = targetRows->readOnly();
        targetRows->setReadOnly(false);
        // A half-written row is cancelled first, so that the count below covers posted rows only.
        if (targetRows->editing())
            targetRows->cancel();
        if (targetRows->recordCount() > countBefore) {
            // The new row is looked for at the end where the copy was told to put it.
            if (toLast_)
                targetRows->last();
            else
                targetRows->first();
            targetRows->deleteRecord();
        }
        targetRows->setReadOnly(wasReadOnly);
        if (targetRows->recordCount() == countBefore) {
            // The row comes back as it was: no field change or new-row default runs on it.
            const bool events = target_->GetEventEnabled();
            target_->SetEventEnabled(false);
            auto back = qScopeGuard([this, events] { target_->SetEventEnabled(events); });
            replaced.restore(targetRows);
        }
    };
    try {
        const QString key = qv::trimStr(GetDataSetSvr()->GetDataSet()->GetIDCols());
        QVTable* entry = GetDataSet();
        // Past these checks of the copy, its first change is the removal of the row it replaces.
        if (entry && entry->active() && !entry->isEmpty() && targetRows->active()) {
            if (entry->findField(key)) {
                // The editor works with one entry row, and the copy below also takes just row 1,
                // so the key is read from there.
                entry->setRecNo(1);
                replaced.take(targetRows, key, qv::trimStr(entry->fieldByName(key).asString()));
            }
            countBefore = targetRows->recordCount() - (replaced.recNo > 0 ? 1 : 0);
        }
        const int written = into->UpdateDataFrom(entry, key, 1, 1, toLast_ ? -1 : 1, true);
        // Nothing written (a key column missing on either side) is a refused post too.
        if (written <= 0 || manager->fieldChangeFailed) {
            // The return skips ClearEditor, so the user's typed values stay for another try.
            undo();
            PPDomainEditSvr::playSound(GetDefNode(), QStringLiteral("ERRSOUND"));
            return;
        }
        target_->GetDataSetSvr()->ScrollToRec(toLast_ ? targetRows->recordCount() : 1);
        ClearEditor(true);
        PPDomainEditSvr::playSound(GetDefNode(), QStringLiteral("SOUND"));
    } catch (...) {
        try {
            undo();
        } catch (...) {
            // The copy's own error is the one that passes on.
        }
        PPDomainEditSvr::playSound(GetDefNode(), QStringLiteral("ERRSOUND"));
        throw;
    }
}

void PPEditDSEditablePosEditorPostToTarget::OnTargetKeyUp(const QString&, unsigned short& key, Qt::KeyboardModifiers) {
    if (key == vkEnter)
        FetchTargetRow();
}

void PPEditDSEditablePosEditorPostToTarget::OnTargetDblClick(QVField*) {
    FetchTargetRow();
}

// Works in every edit state, whereas DoPost refuses unless the record is being written.
void PPEditDSEditablePosEditorPostToTarget::FetchTargetRow() {
    PPDomainDataSetSvr* service = GetDataSetSvr();
    QVTable* from = target_->GetDataSet();
    {
        service->DisableControls();
        auto on = qScopeGuard([service] { service->EnableControls(); });
        if (!from || !from->active() || from->isEmpty() || from->recNo() <= 0)
            return;
        // The position is kept so that the target's cursor can be put back on the same row after
        // the copy.
        const int n = from->recNo();
        // No blank row is added, so the fetched row becomes row 1, the one DoPost reads.
        ClearEditor(false);
        service->GetDataSet()->CopyDataFrom(from, n, n);
        from->setRecNo(n);
    }
    service->SetFocus();
    if (PPDataSetFormat* format = service->GetFormat())
        if (PCStringList* columns = format->GetColumnList(); columns && columns->Count() > 0)
            service->SetCol(columns->Strings(0));
}
