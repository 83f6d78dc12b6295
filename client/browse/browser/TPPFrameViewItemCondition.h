#pragma once
// The condition bar above a data-set list of the browser: one editor per visible parameter of the
// list's alias, laid out in rows of equal columns across Panel1, and the search button cxButton1
// (Enter in an editor presses it too). Its parameter manager builds the editors and shows, after
// every retrieval of the list, the values it used. The frame keeps its design's anchors without a
// layout: Panel1 grows with the frame, cxButton1 stays at the right. Its widgets come from the
// form TPPFrameViewItemCondition.ui.
#include "client/base/kernel/PPWindow.h"
#include "ui_TPPFrameViewItemCondition.h"

#include <QFrame>

#include <memory>

class PPDomainDataSetSvr;
class PPParamMngr;

class TPPFrameViewItemCondition : public PPWindow<QFrame>, public Ui::TPPFrameViewItemCondition {
    Q_OBJECT

public:
    // No manager yet: resizing lays nothing out until a service is attached.
    explicit TPPFrameViewItemCondition(QWidget* owner);
    ~TPPFrameViewItemCondition() override;

    // A new manager for the service (an earlier one goes first); the frame takes its bar height.
    void AttachDataSetSvr(PPDomainDataSetSvr* service);
    void cxButton1Click();
    // The service retrieves with the editors' values in place of its alias's; its errors pass on
    // and the editors keep what was typed.
    void DoRetrieve();
    // The editors laid out for Panel1's width; the frame takes the bar height.
    void FrameResize();
    void SpeedButton2Click();

    PPParamMngr* GetParamMngr() const { return paramMngr_.get(); }
    PPDomainDataSetSvr* GetDataSetSvr() const { return dataSetSvr_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setBarHeight(int height);

    std::unique_ptr<PPParamMngr> paramMngr_;
    PPDomainDataSetSvr* dataSetSvr_ = nullptr; // not owned
    bool resizing_ = false;
};
