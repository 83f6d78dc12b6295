#pragma once
// The detail pane of a data-set list: an edit form hosted in the browser page beside (SIDE
// "RIGHT"), below (any other SIDE) or in place of (SIDE "CLIENT") the list, showing the record
// whose ID PARAMVALUE gives for the list's current row. The form is made on the list's first
// showing and follows the cursor only from the browser's idle step, one record at a time.
#include "client/base/dataset/PPDataSetEventListener.h"

#include <QPointer>
#include <QString>

#include <memory>

class PPDataSetFormat;
class PPDomainBrowserReqRes_ViewItemDataSet;
class PPDomainEditSvr;
class QVField;
class QWidget;
class XMLNode;

class PPViewItemDetail : public PPDataSetEventListener {
    Q_OBJECT

public:
    // Reads the DETAIL element; an empty or "0" WIDTH (HEIGHT) gives half the browser page's width
    // (height) now; a size that is no integer raises the conversion error.
    PPViewItemDetail(PPDomainBrowserReqRes_ViewItemDataSet* item, const XMLNode& node);
    // The edit service goes before the page's panels do.
    ~PPViewItemDetail() override;

    // Shows or hides the pane; nothing when it is already so. The first showing makes the form;
    // a failure to make it reaches the caller and the next showing tries again. Hiding keeps the
    // panel's size as the user left it for the next showing.
    void ShowDetail(bool show);
    // The edit service by the class its ERI's SVRERI names, on the requirement of ERI and ACTION,
    // running its commands in the browser's sheet: "(*错误命令格式,没有指定的服务存在*)" + ERI
    // when the definition names no service.
    void CreateEditSvr();
    // Opens the list's current record when its ID changed and the pane is not collapsed; an ID
    // counts as opened only once the form took it (the form may refuse to leave its record).
    void FollowRecord();

    // The pane follows the list through FollowRecord alone.
    void dblClickRecord(QVField*) override {}
    void dataChange(QVField*) override {}
    void selectionChanged(PPDataSetFormat*) override {}
    void beforeRetrieve() override {}
    void afterRetrieve() override {}

    PPDomainEditSvr* GetEditSvr() const { return editSvr_.get(); }
    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    QString GetSide() const { return side_; }
    QString GetParamValue() const { return paramValue_; }
    QString GetERI() const { return eri_; }
    QString GetAction() const { return action_; }
    QString GetLastID() const { return lastID_; }
    bool GetShown() const { return shown_; }
    bool GetCreated() const { return created_; }

private:
    bool isRight() const;
    bool isClient() const;
    // The widget the form sits in for the pane's SIDE.
    QWidget* hostPanel() const;
    void place(QWidget* host);
    void release();

    PPDomainBrowserReqRes_ViewItemDataSet* item_; // not owned
    std::unique_ptr<PPDomainEditSvr> editSvr_;
    int width_ = 0;
    int height_ = 0;
    QString side_;
    QString paramValue_;
    QString eri_;
    QString action_;
    QString lastID_;
    bool shown_ = false;
    bool created_ = false;
    // A record the form refused to leave its own for: asked again only once the cursor moved or
    // the form's state changed, never at every idle moment.
    QString refusedID_;
    int refusedStatus_ = -1;
    // The list's grid host as it was before a CLIENT pane took its place.
    bool gridWasHidden_ = false;
    QPointer<QWidget> placedIn_;
};
