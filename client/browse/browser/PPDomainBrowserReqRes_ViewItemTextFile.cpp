/*
 * Shows the requirement's messages as plain read-only text in a panel over the browser's picture
 * area. The constructor builds the panel and the text box, hides them and registers as a message
 * listener; UpdateMessages then replaces the whole text with the list it is given. SetVisible
 * switches the panel before the base item, and Resize refits the panel while the item is shown.
 */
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
    panel_.reset(makePicturePanel(QStringLiteral("MessagePanel")));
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
    // Last, because registering delivers the current messages at once and UpdateMessages writes to
    // memo_.
    requirement_->addMessageListener(this);
}

PPDomainBrowserReqRes_ViewItemTextFile::~PPDomainBrowserReqRes_ViewItemTextFile() {
    // The text box is a child of the panel, so it goes while its parent still exists.
    memo_.reset();
    panel_.reset();
}

void PPDomainBrowserReqRes_ViewItemTextFile::SetVisible(bool visible) {
    showPicturePanel(panel_.get(), visible);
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
    // A null or empty list clears the box. Lines are joined without a closing line break, so two
    // one-line messages give two lines and no empty third.
    for (int i = 0; messages && i < messages->Count(); ++i)
        lines << messages->Strings(i);
    memo_->setPlainText(lines.join(QLatin1Char('\n')));
}
