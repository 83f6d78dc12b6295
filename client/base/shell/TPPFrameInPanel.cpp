/*
 * Ties a working frame to at most one panel and keeps both sides in step. A move to another panel
 * removes the frame from the old one without asking; a move to none runs through Close and its
 * query. Titles and captions are stored first, then announced, because the panel reads them back
 * from the frame.
 */
#include "client/base/shell/TPPFrameInPanel.h"

#include "client/base/kernel/PPException.h"
#include "client/base/kernel/QVECLogging.h"
#include "client/base/shell/PPDomainSheetSvr.h"
#include "client/base/shell/TPPSheet.h"
#include "platform/Exception.h"
#include "platform/QVLog.h"
#include "platform/QVText.h"

TPPFrameInPanel::TPPFrameInPanel(QWidget* owner, PPDomainSheetSvr* sheetSvr) : QWidget(owner), SheetSvr(sheetSvr) {
    resize(300, 376);
}

TPPFrameInPanel::~TPPFrameInPanel() {
    if (!panel_)
        return;
    PPPanel* panel = panel_;
    panel_ = nullptr;
    // An exception leaving a destructor would end the program, so a failure is only logged.
    try {
        panel->RemoveFrame(this);
    } catch (const std::exception& e) {
        qvWarning(lcECBase, QStringLiteral("a frame could not leave its panel: %1").arg(qv::messageOf(e)));
    }
}

bool TPPFrameInPanel::GetActive() const {
    return panel_ && panel_->IsFrameActive(const_cast<TPPFrameInPanel*>(this));
}

void TPPFrameInPanel::SetActive(bool) {
    if (!panel_)
        throw PPException(QStringLiteral("必须设定所在的Panel"), nullptr);
    panel_->ActivateFrame(this);
}

void TPPFrameInPanel::SetTitle(const QString& text) {
    title_ = text;
    if (panel_)
        panel_->FrameTitleChanged(this);
}

void TPPFrameInPanel::SetCaption(const QString& text) {
    caption_ = text;
    if (panel_)
        panel_->FrameCaptionChanged(this);
}

bool TPPFrameInPanel::SetParentPanel(PPPanel* panel) {
    if (panel == panel_)
        return true;
    if (panel_) {
        if (panel) {
            panel_->RemoveFrame(this);
        } else {
            return Close();
        }
        panel_ = nullptr;
    }
    // Set before AddFrame, which for a modal popup returns only after the window closes; a Close
    // during that time needs the panel to be known.
    panel_ = panel;
    if (panel_)
        panel_->AddFrame(this);
    return true;
}

bool TPPFrameInPanel::Close() {
    if (!panel_)
        return true;
    bool mayClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, mayClose);
    if (!mayClose)
        return false;
    PPPanel* panel = panel_;
    // Cleared before RemoveFrame, which may close a popup window: a nested Close then returns true
    // at once and the handler is not asked twice.
    panel_ = nullptr;
    panel->RemoveFrame(this);
    return true;
}

PPPanelPos TPPFrameInPanel::GetPanelPos() const {
    return panel_ ? panel_->GetPosition() : pppNone;
}

void TPPFrameInPanel::SetPanelPos(PPPanelPos position) {
    // Without a sheet the bottom and popup positions change nothing, while pppNone still works and
    // may be refused by the close query.
    TPPSheet* sheet = SheetSvr ? SheetSvr->GetWindow() : nullptr;
    switch (position) {
    case pppBottom:
        if (sheet)
            SetParentPanel(sheet->GetBottomPanel());
        break;
    case pppPopup:
        if (sheet)
            SetParentPanel(sheet->GetPopupPanel());
        break;
    case pppNone:
        SetParentPanel(nullptr);
        break;
    default:
        break;
    }
}
