/*
 * Answers the command verb of one COPYPAST element: doCommand fills the template from the data set
 * that owns the element, then pastes the text into the current column of the manager's current
 * editable data set, which may be another one.
 */
#include "client/edit/form/PPEditCopyPast.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/formats/PPDataSetColumn.h"
#include "client/edit/form/PPEditDSEditable.h"
#include "client/edit/form/PPEditDSMngr.h"
#include "core/base/XMLNode.h"
#include "platform/QVText.h"

#include <QClipboard>
#include <QGuiApplication>

PPEditCopyPast::PPEditCopyPast(PPEditDSMngr* manager, const XMLNode& element, PPEditDS* dataSet)
    : PPEditEventListener(manager), template_(element.Text()),
      verb_(QStringLiteral("copypast:") + element.Attributes(QStringLiteral("CODE"))), dataSet_(dataSet) {}

void PPEditCopyPast::doCommand(const QString& verb) {
    if (qv::upTrim(verb) != qv::upTrim(verb_))
        return;
    PPEditDSEditable* target = GetManager()->currentEditds;
    PPDomainDataSetSvr* targetSvr = target ? target->GetDataSetSvr() : nullptr;
    // The target is checked before the clipboard is touched, so a command without a current column
    // leaves the clipboard as it was.
    if (!targetSvr || !targetSvr->CurColumn)
        return;
    PPDomainDataSetSvr* own = dataSet_->GetDataSetSvr();
    const QString text = own ? own->ReplaceSysValue(template_) : template_;
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
    // A current column of another type gets no paste, but the text stays on the clipboard.
    if (auto* column = dynamic_cast<PPDataSetColumn*>(targetSvr->CurColumn))
        column->pastFromClipboard(text, 0);
}
