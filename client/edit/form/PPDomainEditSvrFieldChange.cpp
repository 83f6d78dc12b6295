// The field-change chain of the edit service and the dependent columns it notifies.
#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/edit/form/PPDomainEditIReq.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "client/edit/form/PPEditDSEditable.h"
#include "client/edit/form/PPEditDSMngr.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSet.h"
#include "platform/Exception.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QScopeGuard>

namespace {

// The changes running now in the whole client, nested ones included.
int depth = 0;

bool isElement(const XMLNode& node, const char* name) {
    return node.IsElementNamed(name);
}

// Moves the rows back to the noted record when a step left them elsewhere; 0 or less never.
void restoreRow(QVTable& rows, int noted) {
    if (noted > 0 && rows.active() && rows.recNo() != noted)
        rows.setRecNo(noted);
}

} // namespace

int PPDomainEditSvr::fieldChangeDepth() {
    return depth;
}

// The key names the data set and the column but not the row: column QTY of the first data set
// gives "0:QTY" whichever row is current. One running chain therefore holds that column back in
// all rows.
QString PPDomainEditSvr::fieldKey(int index, const QString& column) {
    return QString::number(index) + QLatin1Char(':') + column;
}

// Matches by the identity of the table that owns the field, so a column of the same name in
// another data set is not confused with it. Returns -1 when no editable data set holds the table.
int PPDomainEditSvr::dataSetIndexOf(const QVField* field) const {
    for (int i = 0; i < getEditdsCount(); ++i)
        if (getDSEditableByIndex(i)->GetDataSet() == &field->table())
            return i;
    return -1;
}

// Definitions count data sets from 1 and the code counts from 0: " 2 " gives 1. Empty text, text
// that is no number, "0" and a number above the count all throw.
int PPDomainEditSvr::dataSetIndexOfText(const QString& dsIndex) const {
    bool ok = false;
    const int i = qv::trimStr(dsIndex).toInt(&ok) - 1;
    if (!ok || i < 0 || i >= getEditdsCount())
        throw Exception(QStringLiteral("数据集序号错误:") + dsIndex);
    return i;
}

// Returns the first child with that name. A data set without a definition and one without such a
// child both give an empty node, which callers can test directly.
XMLNode PPDomainEditSvr::editDSChild(int index, const char* name) const {
    const XMLNode def = getDSEditableByIndex(index)->GetDefNode();
    for (XMLNode c = def ? def.FirstChild() : XMLNode(); c; c = c.NextSibling())
        if (isElement(c, name))
            return c;
    return XMLNode();
}

// Counts the nesting around the chain and lowers the count on both ways out, so an exception
// cannot leave it raised.
void PPDomainEditSvr::OnFieldChange(QVField* field) {
    ++depth;
    try {
        runFieldChange(field);
    } catch (...) {
        --depth;
        // Only the outermost call marks the failure. An exception from a nested chain passes
        // through its callers first, and one that is caught on the way leaves the flag untouched.
        if (depth == 0 && requirement_ && getEditDSMngr())
            getEditDSMngr()->fieldChangeFailed = true;
        throw;
    }
    --depth;
}

void PPDomainEditSvr::runFieldChange(QVField* field) {
    // These tests come before the handler is detached and the controls are disabled, so leaving
    // here needs no clean-up.
    if (isSaving || !field || !requirement_)
        return;
    PPEditDSMngr* manager = getEditDSMngr();
    if (!manager || (manager->pasting && !manager->pasteEvents))
        return;
    QVTable& rows = field->table();
    int noted = rows.recNo();
    // Writing the field inside its own chain must not enter the chain again.
    auto held = std::move(field->onChange);
    field->onChange = nullptr;
    manager->SetControlsEnabled(false);
    // Stays empty until this call has entered its own key. A call that finds the key already
    // present then leaves the outer chain's entry in place.
    QString key;
    // Runs on each exit from here on, exceptions included: the row goes back first, then the
    // handler, the key and the controls.
    auto cleanUp = qScopeGuard([&] {
        restoreRow(rows, noted);
        field->onChange = std::move(held);
        if (!key.isEmpty())
            fieldChangesInProgress_.removeOne(key);
        manager->SetControlsEnabled(true);
    });
    // Every caller hands over fields of editable data sets; any other field is left alone.
    const int index = dataSetIndexOf(field);
    if (index < 0)
        return;
    PCDataSet* data = getEditDataSetByIndex(index)->GetDataSet();
    // A null blob gets 0 before the checks see it. The handler is detached at this point, so this
    // write does not start another chain.
    if (field->isNull() && field->type() == QVFieldType::Blob) {
        data->beginEdit();
        field->setValue(PCVariant(0));
        data->endEdit();
    }
    const QString own = fieldKey(index, field->name());
    // Ends circular notifications: when A notifies B and B notifies A, the second call for A stops
    // here, since A's key is held until its notifications have run.
    if (fieldChangesInProgress_.contains(own))
        return;
    fieldChangesInProgress_.append(own);
    key = own;
    // Noted afresh because the blob write above edits the data set; the later steps return to the
    // row as it stands now.
    noted = rows.recNo();

    CheckRepeat(index, field);
    restoreRow(rows, noted);
    // The flag is good for one chain: it is cleared as it is used, and it skips only the attendee
    // check.
    if (skipNextLookup) {
        skipNextLookup = false;
    } else {
        const int accepted = CheckAttendee(index, field);
        restoreRow(rows, noted);
        // A negative result ends the chain, so rules, computed columns and notifications do not
        // run for the refused value.
        if (accepted < 0)
            return;
    }
    CheckFirstValueAttendee(index, field->name());
    restoreRow(rows, noted);
    CheckRules(index, field);
    restoreRow(rows, noted);
    CheckCompute(index, field);
    restoreRow(rows, noted);
    requirement_->OnFieldChange(index, field);
    restoreRow(rows, noted);

    getEditDataSetByIndex(index)->FieldDataSuccess(field);
    // The column's command runs only for a field with content, while the two steps after it also
    // run for a cleared one.
    if (!field->isNull() && !field->asString().isEmpty())
        FieldCommand(index, field->name());
    CheckFields(index, field, noted);
    NotifyChanges(field, index);
}

void PPDomainEditSvr::NotifyChanges(QVField* field, int index) {
    const XMLNode def = getDSEditableByIndex(index)->GetDefNode();
    const QString name = qv::upTrim(field->name());
    for (XMLNode c = def ? def.FirstChild() : XMLNode(); c; c = c.NextSibling())
        if (isElement(c, "NOTIFYS") && qv::upTrim(c.Attributes(QStringLiteral("COL"))) == name)
            NotifyChange(c);
}

// Runs the change chain of each dependent column without writing the column itself. ROW="ALL"
// visits the whole data set; any other value takes the current row only.
void PPDomainEditSvr::NotifyChange(const XMLNode& element) {
    for (XMLNode c = element ? element.FirstChild() : XMLNode(); c; c = c.NextSibling()) {
        if (!isElement(c, "NOTIFY"))
            continue;
        const QString column = qv::trimStr(c.Attributes(QStringLiteral("COL")));
        const QString row = qv::upTrim(c.Attributes(QStringLiteral("ROW")));
        PPDomainDataSetSvr* target = getEditDataSetByIndex(dataSetIndexOfText(c.Attributes(QStringLiteral("DSINDEX"))));
        QVTable* rows = target->GetDataSet()->GetDS();
        const int noted = rows->recNo();
        QVField& field = rows->fieldByName(column);
        const auto dataChanged = [rows] {
            if (rows->onDataChange)
                rows->onDataChange(*rows, nullptr);
        };
        if (row == QLatin1String("ALL")) {
            {
                target->DisableControls();
                // Also runs when a row's chain throws, so the progress display, the current row
                // and the controls are not left in mid-loop state.
                auto back = qScopeGuard([&] {
                    Marketplace->SetProgress(100);
                    if (noted > 0)
                        rows->setRecNo(noted);
                    target->EnableControls();
                });
                rows->first();
                dataChanged();
                const int count = rows->recordCount();
                while (!rows->eof()) {
                    // Progress is the row number as a whole percentage: row 3 of 8 gives 37.
                    Marketplace->SetProgress(count ? int(double(rows->recNo()) / double(count) * 100.0) : 100);
                    // Rows with an empty dependent column are passed over without being put into
                    // edit mode.
                    if (field.asString().isEmpty()) {
                        rows->next();
                        continue;
                    }
                    if (!rows->editing())
                        rows->edit();
                    // Each call drops its key on return, so the same column can run its chain
                    // again for the next row.
                    OnFieldChange(&field);
                    rows->next();
                    dataChanged();
                }
            }
            // Refreshes after the block above has closed, when the row is restored and the
            // controls are enabled again.
            target->FreshData(false);
        } else if (!field.asString().isEmpty()) {
            if (!rows->editing())
                rows->edit();
            OnFieldChange(&field);
            target->FreshData(false);
        }
    }
}
