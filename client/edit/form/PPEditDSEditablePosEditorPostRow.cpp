/*
 * Adds entry rows in two steps: a key released in the grid leads to DoPost, which only raises a
 * flag, and Idle later adds the row and moves the focus. Several posts before one Idle call
 * therefore add at most one row.
 */
#include "client/edit/form/PPEditDSEditablePosEditorPostRow.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QScopeGuard>

PPEditDSEditablePosEditorPostRow::PPEditDSEditablePosEditorPostRow(PPEditDSMngr* manager, int index,
                                                                   const XMLNode& node)
    : PPEditDSEditablePosEditor(manager, index, node),
      checkCol_(qv::trimStr(node.Attributes(QStringLiteral("CHECKCOL")))),
      addLast_(qv::upTrim(node.Attributes(QStringLiteral("ADDLAST"))) == QLatin1String("TRUE")) {}

void PPEditDSEditablePosEditorPostRow::OnEditorKeyUp(const QString& column, unsigned short& key,
                                                     Qt::KeyboardModifiers) {
    PostPendingEdit();
    if (key == vkEscape || key == vkClear) {
        if (Writing())
            GetDataSetSvr()->SetFocus();
        FocusNewRecField();
        key = 0;
    } else if (key == vkEnter && qv::upTrim(column) == qv::upTrim(checkCol_)) {
        if (CanBePos(true))
            DoPost();
        key = 0;
    }
}

void PPEditDSEditablePosEditorPostRow::Idle() {
    if (!pending_)
        return;
    // The flag falls on every way out, even when AddRow throws, so a failed request is not
    // repeated at each idle call.
    auto done = qScopeGuard([this] { pending_ = false; });
    PPDomainDataSetSvr* service = GetDataSetSvr();
    QVTable* rows = GetDataSet();
    if (rows && rows->active()) {
        if (addLast_) {
            // With three rows, a post on row 3 appends a fourth, while on row 2 only the focus
            // moves.
            if (rows->recNo() == rows->recordCount())
                service->AddRow(-1);
        } else if (rows->recNo() == 1) {
            service->AddRow(0);
        }
    }
    FocusNewRecField();
}
