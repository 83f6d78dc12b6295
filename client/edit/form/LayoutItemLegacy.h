#pragma once
// The layout of an edit definition without LAYOUT: a tab page for each editable data set after
// the main one ("明细" without a caption) and each browse data set ("历史"), in the edit pages,
// or for a browse data set with ONVIEW in the view part, whose width is the widest of their
// formats. A panel format gets a panel item, a grid, card or cross-table format a grid item.
#include "client/edit/form/LayoutItem.h"

#include <QList>

class QTabWidget;

class LayoutItemLegacy : public LayoutItem {
    Q_OBJECT

public:
    // edit: the item of the edit pages, else the one of the view part.
    LayoutItemLegacy(PPDomainEditReqMutiDouble* requirement, bool edit);
    ~LayoutItemLegacy() override;

    // Builds the pages into the frame's page controls (not into the parent).
    void SetParent(QWidget* parent) override;
    bool focusDS(PPDomainDataSetSvr* service) override;
    // "必须首先制定格式类型" without a display format, "错误格式类型" for another kind; the
    // page made is destroyed again.
    void AddDataSetPage(QTabWidget* pages, bool edit, const QString& caption, int index);

private:
    bool edit_;
    QTabWidget* editPages_ = nullptr; // not owned
    QTabWidget* viewPages_ = nullptr; // not owned
    QList<QWidget*> sheets_;          // owned by the requirement's frame
};
