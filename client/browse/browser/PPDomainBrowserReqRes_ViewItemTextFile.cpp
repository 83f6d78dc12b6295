#include "client/browse/browser/PPDomainBrowserReqRes_ViewItemTextFile.h"

#include "client/browse/browser/PPDomainBrowserReqRes.h"
#include "client/browse/browser/PPDomainBrowserSvr.h"
#include "client/browse/browser/TPPFrameDomainBrowserRes.h"
#include "core/base/PCStringList.h"

#include <QStringList>
#include <QVBoxLayout>

PPDomainBrowserReqRes_ViewItemTextFile::PPDomainBrowserReqRes_ViewItemTextFile(PPDomainBrowserReqRes* requirement,
                                                                               PPDomainBrowserReqRes_ViewItem* parent,
                                                                               const XMLNode& node)
    : PPDomainBrowserReqRes_ViewItem(requirement, parent, node) {
    TPPFrameDomainBrowserRes* frame = requirement_->GetResFrame();
    panel_.reset(new QFrame(frame->Panel_Graph));
    panel_->setObjectName(QStringLiteral("MessagePanel") + GetObjectIDStr());
    panel_->setFrameShape(QFrame::NoFrame);
    panel_->hide();
    panel_->setGeometry(frame->Panel_Graph->rect());
    auto* layout = new QVBoxLayout(panel_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    memo_.reset(new QPlainTextEdit(panel_.get()));
    memo_->setObjectName(QStringLiteral("MessageMemo"));
    memo_->setReadOnly(true);
    memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(memo_.get());
    SetVisible(false);
    requirement_->addMessageListener(this);
}

PPDomainBrowserReqRes_ViewItemTextFile::~PPDomainBrowserReqRes_ViewItemTextFile() {
    memo_.reset();
    panel_.reset();
}

void PPDomainBrowserReqRes_ViewItemTextFile::SetVisible(bool visible) {
    TPPFrameDomainBrowserRes* frame = requirement_->GetResFrame();
    if (visible) {
        if (PPDomainBrowserSvr* service = requirement_->GetBrowserSvr())
            service->SetTabCaption(GetLabel());
        if (frame->Panel_Graph->isHidden())
            frame->Panel_Graph->show();
        frame->cxGrid1->hide();
        panel_->setGeometry(frame->Panel_Graph->rect());
        panel_->show();
    } else {
        if (!frame->Panel_Graph->isHidden())
            frame->Panel_Graph->hide();
        panel_->hide();
    }
    PPDomainBrowserReqRes_ViewItem::SetVisible(visible);
}

bool PPDomainBrowserReqRes_ViewItemTextFile::FocusFirst() {
    FocusItem(this);
    return true;
}

void PPDomainBrowserReqRes_ViewItemTextFile::Resize() {
    if (panel_ && GetVisible())
        panel_->setGeometry(requirement_->GetResFrame()->Panel_Graph->rect());
    PPDomainBrowserReqRes_ViewItem::Resize();
}

void PPDomainBrowserReqRes_ViewItemTextFile::UpdateMessages(PCStringList* messages) {
    QStringList lines;
    for (int i = 0; messages && i < messages->Count(); ++i)
        lines << messages->Strings(i);
    memo_->setPlainText(lines.join(QLatin1Char('\n')));
}
