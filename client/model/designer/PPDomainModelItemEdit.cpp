/*
 * Ties an edit attribute's XML to the content memo nested in its frame. Activation builds and
 * fills the frame, later activations only show it again, and deactivation hides it with its edits
 * intact. Save comes from the attribute item and works through GetModified, DefinitionText and
 * FreshView here.
 */
#include "client/model/designer/PPDomainModelItemEdit.h"

#include "client/model/designer/PPDomainModelSvr.h"
#include "client/model/designer/TPPFrameDomainModel.h"
#include "client/model/designer/TPPFrameDomainModelViewItemMemo.h"
#include "core/base/PCStringList.h"
#include "core/base/PCXML.h"

#include <QPlainTextEdit>
#include <QTreeWidgetItem>

PPDomainModelItemEdit::PPDomainModelItemEdit(PPDomainModelSvr* svr, const QString& id, PPDomainModelItem* parent)
    : PPDomainModelItemAttribute(svr, id, parent) {
    if (ID.isEmpty())
        XML->LoadFromXML(EditTemplate());
}

PPDomainModelItemEdit::~PPDomainModelItemEdit() {
    // In a destructor this runs the ClosePage of this class. If the page was closed earlier, it
    // returns at once.
    ClosePage();
}

bool PPDomainModelItemEdit::GetModified() {
    return frame_ && frame_->PPFrameDomainModelViewItemMemo1->GetModified();
}

void PPDomainModelItemEdit::SetModified(bool modified) {
    if (frame_)
        frame_->PPFrameDomainModelViewItemMemo1->SetModified(modified);
}

void PPDomainModelItemEdit::FreshView() {
    if (frame_) {
        // The memo is filled first and its mark cleared after, so that loaded text does not count
        // as an edit.
        frame_->PPFrameDomainModelViewItemMemo1->Memo1->setPlainText(XML->GetXMLStringList()->Text());
        frame_->PPFrameDomainModelViewItemMemo1->SetModified(false);
        frame_->setReadOnly(GetReadOnly());
    }
    if (Node)
        Node->setText(0, GetCaption());
}

void PPDomainModelItemEdit::SetActive(bool active) {
    if (active) {
        // The page needs the designer's frame as its host. Without one, no page is made and only
        // the base's activation takes place.
        if (!frame_ && Svr && Svr->Frame) {
            frame_.reset(new TPPFrameDomainModelViewItemEdit(this));
            Svr->Frame->AddPage(frame_.get());
            FreshView();
            // A new attribute can be stored without an edit.
            if (ID.isEmpty())
                SetModified(true);
        }
        if (frame_)
            frame_->setVisible(true);
    } else if (frame_) {
        frame_->setVisible(false);
    }
    PPDomainModelItem::SetActive(active);
}

QString PPDomainModelItemEdit::DefinitionText() {
    // An open page wins over XML, because it may hold edits that XML does not have yet.
    return frame_ ? frame_->PPFrameDomainModelViewItemMemo1->Memo1->toPlainText() : XML->GetXMLStringList()->Text();
}

void PPDomainModelItemEdit::ClosePage() {
    if (!frame_)
        return;
    frame_->hide();
    frame_->setParent(nullptr);
    frame_.reset();
}
