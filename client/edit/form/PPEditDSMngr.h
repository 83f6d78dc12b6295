#pragma once
// The data sets of one edit form and the hub of its events. The reader (LoadDatasets) turns the
// DATASETS node of the edit definition into editable and browse data sets, master-detail
// relations, the order in which the focus moves between data sets, the modify condition and the
// print commands; the manager owns all of them, and every edit-event listener, for its life.
// The requirement and the edit service drive the record through it: each step of the record's
// life applies to every data set, editable ones first, then reaches every listener in the order
// in which they registered. A listener's error ends the step at once; later listeners are not
// called.
#include "client/base/kernel/PPOwned.h"
#include "client/edit/form/PPEditEventListener.h"
#include "client/edit/form/PPEditStatus.h"
#include "core/base/PCObject.h"
#include "core/base/PCSet.h"
#include "core/base/XMLNode.h"

#include <memory>
#include <vector>

class PCExpTkParserEditMngr;
class PPCommand;
class PPEditDS;
class PPEditDSBrowse;
class PPEditDSEditable;
class PPEditDSNavigator;
class PPEditDSRelationSubDetail;
class PPEditPrint;
class PPEditUpdateCondition;

class PPEditDSMngr : public PCObject {
    Q_OBJECT

public:
    // The ERI of the edit definition; nothing is read yet.
    explicit PPEditDSMngr(const QString& eri);
    // The editable data sets (the last first), the browse ones, the listeners, the navigators,
    // then the relations.
    ~PPEditDSMngr() override;

    // ---- the definition ----
    virtual XMLNode GetBrowsedsNode(const QString& code) = 0;
    virtual XMLNode GetEditdsNode(const QString& code) = 0;
    virtual XMLNode GetDatasetsNode() = 0;
    // The action whose definition may replace data-set nodes and which the server is asked with.
    virtual QString GetActionCode() const { return QString(); }
    QString GetERI() const { return eri_; }
    // The text in the user's language, for the edit definition.
    QString Translate(const QString& text) const;

    // ---- the record's life ----
    // Every editable data set fetches its columns without rows.
    virtual void RetrieveFormat();
    // Reads DATASETS (see the README); a definition error leaves the manager half-read.
    virtual void LoadDatasets();
    // Controls off, the status stored, beforeModify (2 only), each editable data set, each
    // listener's editStatusChanged, afterModify (2 only); the controls come on again whatever
    // happens.
    virtual void SetEditStatus(PPEditStatus status);
    virtual void FireBeforeSave();
    virtual void FireAfterSave();
    virtual void FireBeforeModify();
    virtual void FireRecLoaded();
    virtual void FireRecCreated();
    // doCommand with the command's verb on every listener.
    virtual void ExeCommand(PPCommand* command);
    virtual void FireAfterModify();
    virtual void SetEventEnabled(bool on);
    virtual void SetControlsEnabled(bool on);
    // Each data set's hook, then recLoaded.
    virtual void AfterLoad();
    virtual void BeforeLoad();
    // A change reaches every listener before it is stored; the same value fires nothing.
    virtual void SetNewEnabled(bool on);
    // Each editable data set empties itself (and adds a first row when asked), then recCreated.
    virtual void OnNewRec(bool addRow);
    // The record of the ID in one server command: every editable data set takes the rows the
    // answer holds under its code (none when the code is missing), then its blobs.
    virtual void RetrieveRec(const QString& id);
    virtual void FireRefresh();
    virtual void ClearReadOnly();
    // Moves the focus to the next or previous data set of the navigation order (wrapping at both
    // ends), or to its first or last; nothing with fewer than two navigators or a navigator that
    // is not the manager's. The column text is not used.
    virtual void Navigate(PPEditDSNavigator* navigator, bool forward, const QString& column, bool toFirst, bool toLast);
    // The first answer of 0 or below, else 1.
    virtual int CanClose();
    virtual void Idle();

    // ---- the members ----
    PCSet<PPEditDSEditable>* getEditdsSet() const { return editds_.get(); }
    PCSet<PPEditDSBrowse>* getBrowsedsSet() const { return browseds_.get(); }
    PCSet<PPEditDS>* getDSSet() const { return allds_.get(); }
    PCSet<PPEditEventListener>* getListeners() const { return listeners_.get(); }
    PCSet<PPEditDSNavigator>* getNavigators() const { return navigators_.get(); }
    PCSet<PPEditDSRelationSubDetail>* getRelations() const { return relations_.get(); }
    PCSet<PPEditPrint>* getPrintCommands() const { return prints_.get(); }
    PCExpTkParserEditMngr* getTKParser() const { return tkParser_.get(); }
    // Called by a listener as it is made and destroyed.
    void AddListener(PPEditEventListener* listener);
    void RemoveListener(PPEditEventListener* listener);

    QString editIdParam;   // IDPARAMCODE EDIT: the parameter of the editable data sets carrying the ID
    QString browseIdParam; // IDPARAMCODE BROWSE: the same for the browse data sets
    PPEditStatus editStatus = psNone;
    PPEditUpdateCondition* modifyCondition = nullptr; // from MODIFYCONDITION; one of the listeners
    bool pasting = false;                             // a record paste is running
    bool pasteEvents = false; // PASTE EVENT "TRUE": field changes are handled during a paste too
    bool saving = false;      // the edit service is saving
    bool checkStatus = false; // EDITDS CHECKSTATUS not "FALSE": the record status is checked before modify
    bool newRecInProgress = false;
    bool lookupFilling = false;
    bool loading = false; // RetrieveRec is putting a record's rows into the data sets
    bool newEnabled = true;
    bool fieldChangeFailed = false;
    PPEditDSEditable* currentEditds = nullptr; // where a column was entered last

protected:
    // The data set of a TYPE of the EDITDS section; an unknown TYPE raises "未知数据集类型:" + TYPE.
    virtual std::unique_ptr<PPEditDSEditable> CreateEditDS(const QString& type, int index, const XMLNode& node);
    // Runs the call over every editable, then every browse data set.
    // The target of a navigation takes the focus, at the column when one is given.
    virtual void FocusDataSet(PPEditDS* target, const QString& column);
    template <typename F> void eachDataSet(F&& call);
    template <typename F> void eachListener(F&& call);

private:
    std::unique_ptr<PCExpTkParserEditMngr> tkParser_;
    std::unique_ptr<PCSet<PPEditPrint>> prints_;
    QString eri_;
    std::unique_ptr<PCSet<PPEditDS>> allds_;
    std::unique_ptr<PCSet<PPEditDSEditable>> editds_;
    std::unique_ptr<PCSet<PPEditDSBrowse>> browseds_;
    std::unique_ptr<PCSet<PPEditEventListener>> listeners_;
    std::unique_ptr<PCSet<PPEditDSRelationSubDetail>> relations_;
    std::unique_ptr<PCSet<PPEditDSNavigator>> navigators_;
    // What the sets above name, owned here; a listener may also be destroyed by its maker first.
    std::vector<std::unique_ptr<PPEditDSEditable>> ownedEditds_;
    std::vector<std::unique_ptr<PPEditDSBrowse>> ownedBrowseds_;
    std::vector<std::unique_ptr<PPOwned<PPEditEventListener>>> ownedListeners_;
    std::vector<std::unique_ptr<PPEditDSNavigator>> ownedNavigators_;
    std::vector<std::unique_ptr<PPEditDSRelationSubDetail>> ownedRelations_;
};
