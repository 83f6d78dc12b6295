/*
 * Keeps the definition of a data-set attribute in step with the memo of its own frame. SetActive
 * creates the frame on demand, FreshView copies XML into it, and the inherited Save reads it back
 * through DefinitionText. Closing the page drops the frame and any text in it that was not saved.
 */
#include "client/model/designer/PPDomainModelItemDataSet.h"

#include "appserver/facade/ASAppServer.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "client/model/designer/PPDomainModelSvr.h"
#include "client/model/designer/TPPFrameDomainModel.h"
#include "core/base/PCXML.h"
#include "platform/QVText.h"

#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTreeWidgetItem>

PPDomainModelItemDataSet::PPDomainModelItemDataSet(PPDomainModelSvr* svr, const QString& id, PPDomainModelItem* parent)
    : PPDomainModelItemAttribute(svr, id, parent) {
    if (ID.isEmpty())
        XML->LoadFromXML(DataSetTemplate());
}

PPDomainModelItemDataSet::~PPDomainModelItemDataSet() {
    ClosePage();
}

bool PPDomainModelItemDataSet::GetModified() {
    // Without a frame there can be no edits, so the inherited Save does nothing until the page has
    // been opened.
    return frame_ && frame_->Memo_DefContent->document()->isModified();
}

void PPDomainModelItemDataSet::SetModified(bool modified) {
    if (frame_)
        frame_->Memo_DefContent->document()->setModified(modified);
}

void PPDomainModelItemDataSet::FreshView() {
    if (frame_) {
        frame_->Memo_DefContent->setPlainText(XML->GetXMLStringList()->Text());
        frame_->Memo_DefContent->document()->setModified(false);
        frame_->setReadOnly(GetReadOnly());
    }
    if (Node)
        Node->setText(0, GetCaption());
}

void PPDomainModelItemDataSet::SetActive(bool active) {
    if (active) {
        if (!frame_ && Svr && Svr->Frame) {
            frame_.reset(new TPPFrameDomainModelViewItemDataSet(this));
            Svr->Frame->AddPage(frame_.get());
            // Clears the modified mark, so it has to run before a new attribute is marked below.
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

QString PPDomainModelItemDataSet::DefinitionText() {
    // The XML branch serves callers while no page is open; Save does not reach it, since
    // GetModified is false without a frame.
    return frame_ ? frame_->Memo_DefContent->toPlainText() : XML->GetXMLStringList()->Text();
}

void PPDomainModelItemDataSet::ClosePage() {
    if (!frame_)
        return;
    // A widget without a parent is a window of its own, so the frame is hidden before it is
    // detached.
    frame_->hide();
    frame_->setParent(nullptr);
    frame_.reset();
}
