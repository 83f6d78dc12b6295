#pragma once
// The message history in the browser's content area (TYPE MSGHIS): the resource browser's
// message list, one message a line, in a read-only text box that fills the picture area.
#include "client/base/kernel/PPOwned.h"
#include "client/browse/browser/PPDomainBrowserReqRes_ViewItem.h"

#include <QFrame>
#include <QPlainTextEdit>

class PPDomainBrowserReqRes_ViewItemTextFile : public PPDomainBrowserReqRes_ViewItem {
    Q_OBJECT

public:
    // Its panel, hidden, in the frame's picture area with the text box on it; it then listens to
    // the requirement's messages, which it is given at once.
    PPDomainBrowserReqRes_ViewItemTextFile(PPDomainBrowserReqRes* requirement, PPDomainBrowserReqRes_ViewItem* parent,
                                           const XMLNode& node);
    // The text box before the panel.
    ~PPDomainBrowserReqRes_ViewItemTextFile() override;

    // Shown: the tab's caption names the label, the picture area replaces the grid, the panel
    // shows. Hidden: the picture area and the panel hide.
    void SetVisible(bool visible) override;
    bool HasView() override { return true; }
    bool FocusFirst() override;
    void Resize() override;
    // The text box's lines become a copy of the list.
    void UpdateMessages(PCStringList* messages) override;

    QFrame* GetPanel() const { return panel_.get(); }
    QPlainTextEdit* GetMemo() const { return memo_.get(); }

private:
    PPOwned<QFrame> panel_;
    PPOwned<QPlainTextEdit> memo_;
};
