#pragma once
// The frame of the exchange between account sets in a sheet's bottom panel: the other account set
// and its counterpart entity, the duplicate-code option, the source grid with the information
// list below it, and the destination grid on the second page. Its widgets come from the form
// TPPFrameInPanel_Ixp.ui; the frame itself only raises its two events.
#include "client/base/kernel/PPWindow.h"
#include "client/base/shell/TPPFrameInPanel.h"
#include "ui_TPPFrameInPanel_Ixp.h"

#include <QColor>
#include <QStringList>

#include <functional>

class PPDomainDataSetSvr;

class TPPFrameInPanel_Ixp : public PPWindow<TPPFrameInPanel>, public Ui::TPPFrameInPanel_Ixp {
    Q_OBJECT

public:
    using FrameEvent = std::function<void(QObject* sender)>;

    TPPFrameInPanel_Ixp(QWidget* owner, PPDomainSheetSvr* sheet);

    // The retrieve, respectively the process event, when set.
    void bt_RetrieveClick(QObject* sender);
    void bt_ProcessClick(QObject* sender);
    QStringList GetInfoList() const;
    // A line of the information list, dark on its white ground whatever the skin's colours.
    void AddInfoLine(const QString& line);
    // 0 "忽略", 1 "更名", 2 neither checked.
    int GetSameCodeOption() const;
    // The data set leaves whatever control it had and shows in the source, respectively the
    // destination grid; none leaves the grid empty.
    void SetSourceDataSet(PPDomainDataSetSvr* dataSet);
    void SetDestDataSet(PPDomainDataSetSvr* dataSet);
    void FrameResize(QObject* sender);
    // The title strip's ground.
    void SetTitleColor(const QColor& color);
    QColor GetTitleColor() const;

    FrameEvent OnProcess;
    FrameEvent OnRetrieve;
    // The change events of the account-set and the entity box: the user's choice from the list,
    // or a text typed and left; the boxes' fills by the program raise neither.
    FrameEvent OnEnterpriseChange;
    FrameEvent OnEntityChange;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void bind(PPDomainDataSetSvr* dataSet, QWidget* grid);

    QColor titleColor_;
};
