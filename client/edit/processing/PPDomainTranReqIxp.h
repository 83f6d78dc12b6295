#pragma once
// Exchange of records between two account sets the user is logged in to. Importing brings the
// records of a data set of the other account set into one of this account set; exporting sends
// this account set's records to a data set of the other one. The frame in the sheet's bottom
// panel lists the account sets and, for the chosen one, the counterparts its server offers for
// this action; the source records are retrieved with a condition and "处理(&P)" checks that the
// counterpart still matches both data sets before it hands the transfer step its work. The
// action's IMPORT and EXPORT elements (DATASET, FORMAT, ALIAS, CAPTION, TITLE) describe both sides.
#include "client/edit/processing/PPDomainTranIReq.h"
#include "core/base/XMLNode.h"

#include <memory>

class PCStringList;
class PPDomainDataSetSvr;
class TPPFrameInPanel_Ixp;

class PPDomainTranReqIxp : public PPDomainTranIReq {
    Q_OBJECT

public:
    PPDomainTranReqIxp(PPEntity* entity, const QString& code, void* owner);
    // The data sets leave their grids before they go; the frame leaves its panel.
    ~PPDomainTranReqIxp() override;

    // "IxpExport" (the packet's records of the source shown), "IxpImportWin", "IxpExportWin";
    // "任务正在处理中,不能重复启动任务" while processing.
    void ExeCommand(PPCommand* command, PPDataPack* packet) override;
    bool EnvIDChanged(PPCommand* command, PPDataPack* packet) override;
    void CloseQuery(QObject* sender, bool& canClose);

    // Makes the frame once: the account sets listed and the remembered one chosen; a failure
    // takes the frame away again and passes on.
    void ShowFrame();
    // This account set's side of the current direction: its data set, the title strip's colour,
    // the caption and title.
    void ChangeImpExp();
    // The account set chosen: its counterparts listed ("请首相登录对方帐套" when the user has
    // not logged in to it).
    void OnFrameEnterpriseChange(QObject* sender);
    // The counterpart chosen: the other account set's data set built.
    void OnFramembChange(QObject* sender);
    void RetrieveInfo(QObject* sender);
    void Process(QObject* sender);
    void ShowMessageInFrame(const QString& text);
    // The transfer step: the counterpart's attribute ERI and action, the duplicate-code option
    // text and the "~"-separated IDs of all source rows. It transfers nothing yet.
    virtual void ASynProcess(const QString& eri, const QString& action, const QString& sameCode, const QString& ids);
    void ProcessSucess(QObject* sender);
    void ProcessError(QObject* sender);

    bool GetImporting() const { return importing_; }
    TPPFrameInPanel_Ixp* GetFrame() const { return frame_.get(); }
    PPDomainDataSetSvr* GetSourceDataSet() const { return sourceDataSet_.get(); }
    PPDomainDataSetSvr* GetDestDataSet() const { return destDataSet_.get(); }
    QString GetOtherEnterprise() const { return otherEnterprise_; }

protected:
    // The query-condition dialog of the source; virtual so that a test can answer it.
    virtual QString PromptConditions(PPDomainDataSetSvr* source);
    // The counterparts the server of this account set offers ("~"-separated name=value items).
    virtual QString ServerActions(bool importing, const QString& otherEnterprise);

private:
    // The counterpart's attribute ERI and action of the entity box's text; false when the text
    // is none of its entries.
    bool counterpart(QString& eri, QString& action) const;
    // The other account set's element (EXPORT when importing, IMPORT when exporting) of the
    // counterpart, its DATASET completed.
    XMLNode counterpartElement(const QString& eri, const QString& action, QString& dataSetERI) const;
    std::unique_ptr<PPDomainDataSetSvr> makeDataSet(const QString& eri) const;
    void report(const std::exception& error) const;
    // The frame in the sheet's bottom panel, the panel shown and the frame active.
    void dock();
    QString directionKey() const;

    bool importing_ = true;
    std::unique_ptr<TPPFrameInPanel_Ixp> frame_;
    std::unique_ptr<PPDomainDataSetSvr> sourceDataSet_;
    std::unique_ptr<PPDomainDataSetSvr> destDataSet_;
    QString otherEnterprise_;
    std::unique_ptr<PCStringList> actionList_;
};
