#pragma once
// A button of an edit form's button panel. It hears the record's edit events from the data-set
// manager, which owns it; its control is a push button placed by the panel with fixed bounds
// (X, Y, WIDTH, HEIGHT of its BUTTON node) that move right and grow by the percentages of
// SIZERATIO ("moves,grows") of the panel's width beyond the panel's WIDTH. The bounds reach the
// control only when the panel is resized; until then it keeps the control's own.
#include "client/base/kernel/PPOwned.h"
#include "client/edit/form/PPEditEventListener.h"

#include <QRect>

class PPLayoutItemEditButtonPanel;
class QPushButton;
class XMLNode;

class PPEditButton : public PPEditEventListener {
    Q_OBJECT

public:
    // An X, Y, WIDTH, HEIGHT or SIZERATIO part that is not a decimal integer raises the
    // conversion error.
    PPEditButton(PPLayoutItemEditButtonPanel* panel, const XMLNode& node);
    ~PPEditButton() override;

    void editStatusChanged(PPEditStatus status) override { (void)status; }
    virtual void OnClick() {}
    virtual void SetBounds(int left, int top, int width, int height);

    QRect GetBounds() const { return bounds_; }
    QRect GetDesignBounds() const { return designBounds_; }
    int GetHorizontalRatio() const { return ratioX_; }
    int GetVerticalRatio() const { return ratioY_; }
    QPushButton* GetButton() const { return button_.get(); }
    PPLayoutItemEditButtonPanel* GetPanel() const { return panel_; }

private:
    QRect bounds_;
    QRect designBounds_;
    int ratioX_ = 0;
    int ratioY_ = 0;
    PPLayoutItemEditButtonPanel* panel_; // not owned
    PPOwned<QPushButton> button_;        // its frame may go first
};
