#pragma once
// The base of the working frames that stand in a sheet's bottom panel or popup panel. A frame
// belongs to its owner, never to the panel; it moves between places only through SetParentPanel
// or SetPanelPos, and leaving a panel for none goes through Close, which its owner may refuse.
#include "client/base/shell/PPPanel.h"

#include <QString>
#include <QWidget>

#include <functional>

class PPDomainSheetSvr;

class TPPFrameInPanel : public QWidget {
    Q_OBJECT

public:
    using CloseQueryHandler = std::function<void(TPPFrameInPanel* sender, bool& mayClose)>;

    TPPFrameInPanel(QWidget* owner, PPDomainSheetSvr* sheetSvr);
    // Leaves its panel without asking.
    ~TPPFrameInPanel() override;

    bool GetActive() const;
    // Brings the frame to the front of its panel; "必须设定所在的Panel" without one.
    void SetActive(bool value);
    void SetTitle(const QString& text);
    void SetCaption(const QString& text);
    QString GetTitle() const { return title_; }
    QString GetCaption() const { return caption_; }
    PPPanel* GetPanel() const { return panel_; }
    // False only when leaving the current panel for none was refused.
    bool SetParentPanel(PPPanel* panel);
    // False when the close-query handler refused; the frame then stays.
    bool Close();
    PPPanelPos GetPanelPos() const;
    void SetPanelPos(PPPanelPos position);
    // The panel let the frame go without asking (its sheet closes).
    void PanelGone() { panel_ = nullptr; }

    CloseQueryHandler OnCloseQuery;
    bool Sizeable = false;
    bool Modal = false;
    int MinWidth = 0;
    int MinHeight = 0;
    PPDomainSheetSvr* SheetSvr; // not owned

private:
    PPPanel* panel_ = nullptr; // not owned
    QString caption_;
    QString title_;
};
