#pragma once
// The approval-opinion frame of a sheet's bottom panel, on three pages: the opinion in work with
// its buttons (new, save or modify, delete; the task button hidden), the opinions on the current
// document with a refresh button, and a free query over all opinions (its tab hidden) with
// query, open and preview. The frame only lays the controls out; its owner binds the data sets
// and handles the buttons.
#include "client/base/shell/TPPFrameInPanel.h"

#include <QObject>

#include <functional>

class QPushButton;
class QTabWidget;

class TPPFrameInPanel_SubEntity : public TPPFrameInPanel {
    Q_OBJECT

public:
    TPPFrameInPanel_SubEntity(QWidget* owner, PPDomainSheetSvr* sheet);

    // The page caption of page 0, 1 or 2.
    void SetPageCaption(int page, const QString& text);
    QString GetPageCaption(int page) const;
    void ShowPage(int page);
    int CurrentPage() const;

    QTabWidget* cxPageControl1 = nullptr;
    QWidget* cxTabSheet1 = nullptr;
    QWidget* cxTabSheet2 = nullptr;
    QWidget* cxTabSheet3 = nullptr;
    QWidget* Panel_Edit = nullptr;
    QWidget* StringGrid_Info = nullptr;
    QWidget* StringGrid_Find = nullptr;
    QPushButton* bt_new = nullptr;
    QPushButton* bt_save = nullptr;
    QPushButton* bt_delete = nullptr;
    QPushButton* bt_flow = nullptr;
    QPushButton* bt_FreshEntity = nullptr;
    QPushButton* bt_Retrieve = nullptr;
    QPushButton* bt_Open = nullptr;
    QPushButton* bt_Preview = nullptr;

    std::function<void(QObject* sender)> OnResize;

protected:
    void resizeEvent(QResizeEvent* event) override;
};
