#pragma once
// PAGE: each child on a tab sheet of the page control the item is placed in (the form's edit or
// view pages), its TABCAPTION translated; a page is arranged once, the first time it is chosen.
#include "client/edit/form/LayoutItem.h"

#include <QStringList>

class QTabWidget;

class LayoutItemPage : public LayoutItem {
    Q_OBJECT

public:
    LayoutItemPage(PPDomainEditReqMutiDouble* requirement, const XMLNode& node);

    // The parent must be a page control ("页面布局必须放在页面控件中" otherwise).
    void SetParent(QWidget* parent) override;
    bool focusDS(PPDomainDataSetSvr* service) override;
    // The page chosen now, arranged when it has not been yet.
    void PageChange();

private:
    QTabWidget* pages_ = nullptr; // not owned
    QList<QWidget*> sheets_;      // owned by the requirement's frame
    QStringList arranged_;        // indexes of the pages arranged, as decimal texts
};
