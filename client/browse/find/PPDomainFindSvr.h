#pragma once
// The find service: several data sets of one search shown in one page of a sheet, one grid above
// the other. The user retrieves the main data set with query conditions; whenever its current
// record changes, the data sets whose DATASET node has PARAMS are retrieved again with parameters
// taken from the main data set's current row (master and details). The find verbs (prefix "Fnd")
// retrieve, sort, print, preview, save and switch display formats of the main data set.
#include "client/base/dataset/PPDataSetEventListener.h"
#include "client/base/kernel/PPOwned.h"
#include "client/base/kernel/PPService.h"
#include "client/base/shell/PPDomainSheetSvr.h"
#include "core/base/XMLNode.h"

#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class PPDomainDataSetSvr;
class PPDomainFindSvr;
class TPPFrameDomainFind;
class QWidget;

// Follows one data set of a find service: the main data set's double clicks run its
// DOUBLECLICKCMD, and its changes make the service follow the current record.
class PPFindSvrDataSetEventListener : public PPDataSetEventListener {
    Q_OBJECT

public:
    // Made with no service; the find service moves it to its data set (setDataSetSvr).
    PPFindSvrDataSetEventListener(PPDomainFindSvr* findSvr, int index);

    void dblClickRecord(QVField* field) override;
    void dataChange(QVField* field) override;

    int GetIndex() const { return index_; }

private:
    int index_;
    PPDomainFindSvr* findSvr_; // not owned
};

class PPDomainFindSvr : public PPServiceVisible {
    Q_OBJECT

public:
    // sheet: the PPDomainSheetSvr the page opens in ("没有页面" without one).
    PPDomainFindSvr(PPEntity* entity, const QString& code, void* sheet);
    // The page's menus are hidden first, then the page frame goes (its grids let go of their data
    // sets), then the tab sheet, then the data-set services from the last to the first, then the
    // listeners.
    ~PPDomainFindSvr() override;

    // Builds the page from the DATASETS of the action (the action's own before the attribute's);
    // only the first call has an effect. Nothing is retrieved.
    void Open(const QString& eri, const QString& action);
    void ExeCommand(PPCommand* command, PPDataPack* packet) override;
    void UpdCommand(PPCommand* command) override;
    // Shows (hides) the page's menu "_PP.FND.REQMTB" and the main data set's own.
    void PageActive() override;
    void PageDeactive() override;
    void Resize() override {}
    void PrepareSelectedIDs(PPDataPack* packet) override;
    // The find ERI, both trimmed and upper-cased; the service holds no requirements.
    bool HasRequirement(const QString& eri) override;
    bool CanClose() override { return true; }
    // A record service's packet about the entity of a data set that has rows updates those rows
    // (status, deletion, a reread), as the browser's lists do; the details go last but the main
    // data set, whose cursor stays on its row and whose change the details follow once.
    void BroadcastMsg(PPDataPack* packet) override;

    int GetDataSetCount() const { return static_cast<int>(dataSets_.size()); }
    // None when the index is out of range.
    PPDomainDataSetSvr* GetDataSetSvr(int index) const;
    QString GetDataSetTitle(int index) const;
    PPDomainDataSetSvr* GetCurDataSetSvr() const { return GetDataSetSvr(mainIndex_); }
    // The index-th DATASET child (from 0, other children not counted) of the DATASETS directly
    // below the attribute definition; none when there is no such child.
    XMLNode GetDSXMLNodeByIndex(int index);
    // With prompt: the main data set's condition dialog, retrieving with the answer unless it is
    // empty; without: the main data set's last retrieval again. The details follow afterwards,
    // also after an error, which then goes on to the caller.
    void Retrieve(bool prompt);
    // Retrieves the details again with the PARAMS of their DATASET nodes over the main data set's
    // current row, or empties them when the main data set has no rows, and reports the selected
    // IDs to the menu-and-toolbar service. Nothing while a retrieval or print runs.
    void MaindsRecChanged();

    TPPFrameDomainFind* GetFrame() const { return frame_.get(); }
    QWidget* GetTabSheet() const { return tabSheet_; }
    int GetMainIndex() const { return mainIndex_; }
    bool IsOpened() const { return opened_; }
    QString GetFindERI() const { return findERI_; }

private:
    struct DataSetEntry {
        QString title;
        QString printFormats; // PRINTFORMATS of the DATASET node, as written
        std::unique_ptr<PPDomainDataSetSvr> service;
    };
    // Sets the busy mark while it lives; clears it however the scope ends.
    class BusyMark;

    void exeCommand(PPCommand* command);
    // The print verbs: nothing without a main data set or print formats.
    void printVerb(PPCommand* command);
    void reportSelectedIDs(bool withIDs);
    QString mainPrintFormats() const;

    QPointer<PPDomainSheetSvr> sheet_; // not owned
    QPointer<QWidget> tabSheet_;       // the sheet's page; the sheet gives it back when it closes
    // Shown in the tab sheet, filling it; the sheet may take the page, and the frame with it, down
    // first, so the owner forgets a frame that has gone.
    PPOwned<TPPFrameDomainFind> frame_;
    std::vector<DataSetEntry> dataSets_;
    QString findERI_;
    QString action_;
    int mainIndex_ = 0;
    bool busy_ = false;
    bool opened_ = false;
    std::vector<std::unique_ptr<PPFindSvrDataSetEventListener>> listeners_;
};
