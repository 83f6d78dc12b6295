#pragma once
// The service of a report page: one report attribute shown on a tab page of a sheet, its
// document filled from one data set onto the page's sheet control, with the condition panel
// beside it. The report's action names the data set (DATASET: ERI, ALIAS, FORMAT, ALIASES,
// FORMATS), whether the panel shows (SHOWPANEL, SHOWWIN) and an optional navigation field (NAVI:
// FIELD, PARAM) whose distinct values the page steps through, one retrieval each. The verbs
// (prefix "Rpt") open, ask for conditions, retrieve, print, preview, step and save. One service
// per report: the global command service finds it again by the report's ERI.
#include "client/base/kernel/PPOwned.h"
#include "client/base/kernel/PPService.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class PPDocFormula;
class PPDomainDataSetSvr;
class PPSheetHost;
class QAction;
class TPPDataSetCondFrame;
class TPPFrameDomainReport;
class QWidget;

class PPDomainReportSvr : public PPServiceVisible {
    Q_OBJECT

public:
    // sheet: the sheet host the page opens on; "无法打开Frame界面" when it gives no page.
    PPDomainReportSvr(PPEntity* entity, const QString& code, void* sheet);
    ~PPDomainReportSvr() override;

    // "RptPre" and "RptNext" hidden without a navigation field, else enabled as the steps allow;
    // every other command enabled.
    void UpdCommand(PPCommand* command) override;
    void PrepareSelectedIDs(PPDataPack* packet) override;
    bool CanClose() override { return true; }
    // A command naming a report opens it unless its action is the one open, and brings the page
    // to the front (errors of this go to the caller); a verb's error is logged and shown.
    void ExeCommand(PPCommand* command, PPDataPack* packet) override;
    // The ERI, trimmed and upper-cased, is the report's.
    bool HasRequirement(const QString& eri) override;
    void PageActive() override;
    void PageDeactive() override;
    void Resize() override {}

    // Reads the report's definition and makes its data-set service, document and condition panel;
    // nothing is retrieved. Any error leaves the service without a report.
    void OpenReq(const QString& eri, const QString& action);
    void CloseReq();
    // Retrieves with the conditions (nothing for an empty text) and fills the sheet, or steps to
    // the first navigation value.
    void retrieve(const QString& conditions);
    void Navi(int index);
    // The distinct values of the navigation field (compared without case) in the order they first
    // come; the first is shown. No values: the sheet keeps what it showed.
    void prepareNaviList();
    void next();
    void pre();
    bool hasNext() const;
    bool hasPre() const;
    // The popup's open-record entry: "打开连接(&L)" over a linked cell, hidden elsewhere.
    void UpdateEditable(QAction* action);
    void ExecuteEditable(QAction* action);

    bool IsOpened() const { return dataSetSvr_ != nullptr; }
    TPPFrameDomainReport* GetFrame() const { return frame_.get(); }
    QWidget* GetTabSheet() const { return tabSheet_; }
    PPDocFormula* GetDocument() const { return document_.get(); }
    PPDomainDataSetSvr* GetDataSetSvr() const { return dataSetSvr_.get(); }
    TPPDataSetCondFrame* GetCondFrame() const { return condFrame_.get(); }
    QString GetReportERI() const { return reportERI_; }
    QString GetActionCode() const { return actionCode_; }
    QString GetMenuERI() const { return menuERI_; }
    QString GetNaviField() const { return naviField_; }
    const QStringList& GetNaviValues() const { return naviValues_; }
    int GetNaviIndex() const { return naviIndex_; }
    bool GetNewQueryAllowed() const { return newQueryAllowed_; }

private:
    void exeVerb(PPCommand* command);
    // The document filled again and the sheet control showing it.
    void prepareDoc();
    void refreshSheet();
    // The link of the selected cell of Cell1; null without one.
    const class PPCellID* selectedLink() const;

    QPointer<PPSheetHost> sheet_; // not owned
    QPointer<QWidget> tabSheet_;  // the sheet's page; the sheet gives it back when it closes
    PPOwned<TPPFrameDomainReport> frame_;
    // The data-set service goes before the document that reads from it.
    std::unique_ptr<PPDocFormula> document_;
    std::unique_ptr<PPDomainDataSetSvr> dataSetSvr_;
    // In Panel2; it goes with the frame when the page goes first.
    PPOwned<TPPDataSetCondFrame> condFrame_;
    QString actionCode_;
    QString reportERI_;
    QString menuERI_;
    QString menuAction_;
    QString naviField_;
    QString naviParam_;
    QStringList naviValues_;
    int naviIndex_ = -1;
    bool newQueryAllowed_ = false;
};
