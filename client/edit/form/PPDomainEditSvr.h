#pragma once
// The edit form's service: it hosts one edit requirement (an attribute's edit definition under one
// action) and carries its record through the states none, new, modify and view. The modify state
// holds the server's edit mark of the record (advisory: another user is told who edits it and may
// go on). The host comes as the parameter of its maker, always a QObject: a sheet service (the
// service opens its own tab page there and closes it again), a given page widget or plain frame
// (used, never freed), or nothing (the service makes a plain frame of its own and frees it).
#include "client/base/kernel/PPOwned.h"
#include "client/base/kernel/PPService.h"
#include "client/edit/form/PPEditStatus.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class PPDomainDataSetSvr;
class PPDomainEditIReq;
class PPDomainSheetSvr;
class PPEditDSBrowse;
class PPEditDSEditable;
class PPEditDSMngr;
class PPDataSetEventListener;
class PCValueList;
class PPActivity;
class PPCommand;
class PPDataPack;
class PPDataSetService;
class QVField;
class QTabWidget;
class XMLNode;

class PPDomainEditSvr : public PPServiceVisible {
    Q_OBJECT

public:
    PPDomainEditSvr(PPEntity* entity, const QString& code, void* parent);
    // Errors while closing are logged, never thrown.
    ~PPDomainEditSvr() override;

    // "EdtOpen" (the packet's IDs of the requirement's entity), "EdtNew", "EdtModify", "EdtSave"
    // and "EdtSavePost"; a command of another service binds the requirement it names first.
    void ExeCommand(PPCommand* command, PPDataPack* packet) override;
    void Idle() override;
    void PageActive() override;
    void PageDeactive() override;
    void Resize() override;
    bool HasRequirement(const QString& eri) override;
    bool HasReqAction(const QString& eri, const QString& actionCode) override;
    // The selection window of the column's ATTENDEE; the chosen codes (and through DATACOL the
    // chosen records' values) written into the current row, the rows after it (MULTISELECT), the
    // one row joined (ONEROW) or pasted into the column's editor (TEXTONLY), only in new and
    // modify on a writable column and data set. result: the lookup's answer.
    virtual void PromptFromSelection(int dsIndex, const QString& colName, QString& result, bool withEditor,
                                     bool dataSetSort);

    // The requirement of the attribute ERI for the action, on the host; "无法装载属性对象" when
    // the definition names no requirement class. Any error closes the requirement and the service.
    void OpenReq(const QString& eri, const QString& action);
    void CloseReq();
    // The field editors of every editable data set not READONLY: one per ATTENDEE.
    void createFieldMonitors();
    // The record of the first of the "~" IDs, in view, or in modify when asked, allowed by the
    // definition's IMMODIFY, the action's right to "EdtModify" and the record's status; an ID the
    // server does not find leaves the form empty in the state none. False when nothing was read:
    // no requirement, no ID, or the record shown may not be left.
    bool OpenRec(const QString& ids, bool tryModify);
    // 1 started, -1 when the open record may not be left.
    int NewRec(bool fill);
    // A new record filled from an XML text: below its root one element per editable data set,
    // named by its code, whose REC children are the rows (attributes: field values).
    void NewRecWithContent(const QString& content);
    void ModifyRec();
    // Sends the record (a new one even unchanged; a modified one only with changes), then shows
    // it in view and tells the open sheets: type 3 with the new ID, type 0 after a change.
    void SaveRec(bool post);

    void SetEditStatus(PPEditStatus status);
    // False when another user edits the record and the user chose not to go on.
    bool beginModify();
    void endModify();
    void RedirectEvents(bool on);
    // The IDs of the main data set in modify and view; empty otherwise.
    QString GetCurID();
    void IDChanged(bool tellActivity);

    PPDomainEditIReq* GetRequirement() const { return requirement_; }
    PPEditDSMngr* getEditDSMngr() const;
    int getEditdsCount() const;
    int getBrowsedsCount() const;
    PPEditDSEditable* getDSEditableByIndex(int i) const;
    PPEditDSBrowse* getDSBrowseByIndex(int i) const;
    PPDomainDataSetSvr* getEditDataSetByIndex(int i) const;
    PPDomainDataSetSvr* getBrowseDataSetByIndex(int i) const;
    PPEditStatus GetEditStatus() const { return editStatus_; }
    QWidget* GetTabSheet() const { return tabSheet_.data(); }
    QWidget* GetPlainFrame() const { return plainFrame_.data(); }
    QString GetCaption() const { return caption_; }

    bool raiseSaveError = false;
    bool skipNextLookup = false;
    bool isSaving = false;
    bool recomputeAll = false;
    int recomputeTarget = 0;
    bool hasPrevious = false;
    bool hasNext = false;

private:
    // After a save the history (browse data set 0) takes the saved record from the packet, or the
    // main data set's rows when it was never read.
    void refreshHistory(PPDataPack& packet);
    // The lock object of the record: the requirement's entity ERI and ".DATA".
    QString lockERI() const;
    void setControlsEnabled(bool on);

    QPointer<QWidget> plainFrame_;
    bool ownsPlainFrame_ = false;
    PPOwned<QWidget> ownPlainFrame_; // the plain frame the service made itself
    QString caption_;
    PPDomainEditIReq* requirement_ = nullptr; // owned by the service's requirements
    QPointer<QWidget> tabSheet_;
    PPEditStatus editStatus_ = psNone;
    QString pendingFocusColumn_;
    PPDomainDataSetSvr* pendingFocusDataSet_ = nullptr;
    bool ownsTabSheet_ = true;
    QStringList fieldChangesInProgress_;
    std::vector<std::unique_ptr<PPDataSetEventListener>> fieldMonitors_;
    // The attachment, document-file or local-file editor of the ATTENDEE node.
    void addFileEditor(const XMLNode& node, int index);
    // The device readers of the edit data set's DEVICEDATAGETTER columns.
    void addDeviceReaders(int index);
    QPointer<PPDomainSheetSvr> sheetService_;
    QString lockedKey_; // the key the edit mark was taken under

    // ---- field changes, lookups and checks ----
public:
    // The chain every changed field of an editable data set runs, in this order: repeat check,
    // lookup check, first-value lookup, rules, computed columns, the requirement's hook, the
    // service's success note, the field command, the field checks, the dependent columns. A field
    // already being handled further up is not handled again; the row is put back after each of
    // the first six steps; an error leaving the outermost change marks the manager's failure.
    void OnFieldChange(QVField* field);
    // The NOTIFYS groups of the data set whose COL is the field: each NOTIFY column goes through
    // the chain, on the current row or (ROW "ALL") on every row whose column is not empty.
    void NotifyChanges(QVField* field, int index);
    void NotifyChange(const XMLNode& element);
    // The field changes running now, nested ones included; one count for the whole process.
    static int fieldChangeDepth();
    // The typed code of a lookup column looked up without a window: a match fills the columns
    // and rows its ATTENDEE names (1), no match clears them (unless KEEPINVALID), sounds, tells
    // the status line and answers -1. An emptied code clears the filled columns and is accepted.
    int CheckAttendee(int index, QVField* field);
    // The query parameters (CODECOL children, then ATTCODE: the column's text) and the value
    // requests (DATACOL, DATASET without LOCALPARAM) of the column's ATTENDEE element; a REQUIRED
    // parameter without a value raises "输入不完全:" + MESSAGE before any query.
    void PrepareAttendeeParams(int index, QVField* field, PCValueList* params, QString& eri, QString& action,
                               PCValueList* values, QString& attCode, bool& autoFresh, bool& multiSelect,
                               bool& autoRetrieve, QString& selectionExpression, bool flag);
    // A text column naming an AUTOFIELD: the typed code's first lookup record fills the auto
    // field and its DATACOL columns; no match clears them and raises
    // "输入错误,没有对应的代码存在"; an emptied code clears them quietly.
    virtual void CheckFirstValueAttendee(int index, const QString& fieldName);
    virtual void FieldCommand(int index, const QString& fieldName);
    // DISTINCTCOLS: a duplicate value is refused ("NO") or reported.
    void CheckRepeat(int ds, QVField* field);
    // RULES RULE: a forced rule clears the field and raises its message; another one shows it.
    void CheckRules(int ds, QVField* field);
    // COMPUTERS: the formulas the field takes part in, the values pasted as literals (texts and
    // dates quoted, numbers with "."), the result written to DESTCOL or used as a row count.
    void CheckCompute(int ds, QVField* field);
    // FIELDS: a filled last row may add the next row (recNo then names it) or leave the data set.
    void CheckFields(int ds, QVField* field, int& recNo);
    // The record's check before it is sent: the closing date (new records), the requirement's
    // pre-save step, rows where rows are needed, required columns and ITEM rules on every row,
    // then the requirement's save rules. The first failure raises its message.
    void Verify();
    // The DEFAULTVALUE formulas of the columns written into a new row.
    void SetRowDefaultValue(int ds);
    // The wave file the node's attribute names in the installation's picture folder, or the
    // warning sound when it names none that exists.
    static void playSound(const XMLNode& node, const QString& attribute);
    const QStringList& GetFieldChangesInProgress() const { return fieldChangesInProgress_; }
    PPDomainDataSetSvr* GetPendingFocusDataSet() const { return pendingFocusDataSet_; }
    QString GetPendingFocusColumn() const { return pendingFocusColumn_; }
    // The data set and column that take the focus at the next idle moment (a shortcut's move).
    void SetPendingFocus(PPDomainDataSetSvr* dataSet, const QString& column) {
        pendingFocusDataSet_ = dataSet;
        pendingFocusColumn_ = column;
    }

private:
    void runFieldChange(QVField* field);
    // The position of the editable data set whose rows hold the field; -1 for none.
    int dataSetIndexOf(const QVField* field) const;
    // The editable data set of a 1-based DSINDEX text; "数据集序号错误:" + text when none.
    int dataSetIndexOfText(const QString& dsIndex) const;
    XMLNode editDSChild(int index, const char* name) const;
    XMLNode attendeeNode(int index, const QString& column) const;
    static QString fieldKey(int index, const QString& column);
    void fillFromAttendee(const XMLNode& attendee, int index, PCValueList* values, const QString& eri,
                          const QString& action);
    void fillColumn(const XMLNode& child, PCValueList* values);
    void fillRows(const XMLNode& child, int index, PCValueList* values, const QString& eri, const QString& action);
    void clearAttendee(const XMLNode& attendee, int index, QVField* field);
    int reportAttendee(const XMLNode& attendee, int index, QVField* field);

    // ---- commands ----
public:
    // Without a requirement, or with the command's environment flag off, disabled; then by the
    // verb: "EdtSave" in new and modify, "Edtfresh" in modify and view, the print and save-as
    // verbs in view, copy and export with a record, previous and next with a neighbour, the
    // history verbs with history rows; the others stay enabled.
    void UpdCommand(PPCommand* command) override;
    // The neighbouring records of the entity's current list (the one its browser shows last) in
    // the order the list shows them; rows repeating the current ID count once. Empty without a
    // list, with a closed or non-grid list, at the list's ends. With moveList the list stays on
    // the answer's row.
    QString getRelativeIDPre(bool moveList);
    QString getRelativeIDNext(bool moveList);
    // Previous, "=", next; the list left where it was.
    QString getRelativeID();
    // The data sets' answers, then in new and modify with changes the question
    // "(*是否保存数据*):" + caption: Yes saves, No drops the changes and releases the edit mark,
    // Cancel keeps the record and its mark (0). An error is shown: -1.
    int CanCloseAnswer();
    bool CanClose() override { return CanCloseAnswer() > 0; }
    // False only when the definition's CLOSABLE reads "FALSE".
    bool Closable() override;
    // The record shown again from the server (from modify only when it may be left).
    void Fresh();
    // Each COMPUTERALL of DATASETS.EDITDS.COMPUTERALLS: its FIELDS run again on every row of
    // SOURCEDS, computing into DESTDS.
    void ReComputer();
    // The named fields ("~"-joined) of the data set run their change on every row.
    void NotifyAllRowChange(int index, const QString& fields);
    // Called after every command the service runs.
    std::function<void(PPCommand*, PPDataPack*)> onAfterCommand;
    PPDataSetService* GetListDataSet() const { return listDataSet_; }

private:
    void runVerb(PPCommand* command, PPDataPack* packet);
    // The list for previous and next, when it is still open, shown in a grid and has data.
    PPDomainDataSetSvr* neighbourList() const;
    QString relativeID(bool forward, bool moveList);
    bool historyHasData() const;
    // The MENU node's menu (ERI, action) of the definition; false without one.
    bool definitionMenu(QString& eri, QString& action) const;
    PPDataSetService* listDataSet_ = nullptr; // the entity's current list when a command came in

    // ---- printing ----
public:
    // The record shown, in view, through the record print entry (a PRINT of DATASETS.EDITDS): its
    // data set filled for the record and handed to the document engine in the entry's format (the
    // user's default print format first; the user picks one of several joined by "~"). With a
    // PRINTDS inside the entry every row of the first data set fills the second one, whose PRINT
    // entries print when their CON holds (the first document with the print dialog flag). The
    // flag: the print dialog first. Nothing happens without a stored record shown in view.
    void Print(bool prompt);
    void PrintPreview();
    void SaveAs();
    // The print data set of the record print entry, filled for the record shown, and the entry;
    // none (and an empty node) when there is nothing to print. A missing entry ("没有符合条件的
    // 打印格式定义") or record ("数据不存在,可能已经被删除") is shown in the system message window.
    XMLNode PreParePrintDS(std::unique_ptr<PPDomainDataSetSvr>& printDS);
    // The second level: preview shows the first applying document only; printing prints every
    // applying one, the first with the print dialog flag. "不存在参数节点" + ID for a PARAM the
    // second data set lacks.
    void PrintOrPreviewByPrintDS(bool preview, PPDomainDataSetSvr* first, const XMLNode& printDS);
    // The history (browse data set 0) through the history print entry (the PRINT of
    // DATASETS.BROWSEDS), retrieved by the IDs of all its rows. Nothing happens, without a
    // message, when there is no history or the entry cannot be filled.
    void HisPrint(bool prompt);
    void HisPrintPreview();
    void SaveHisAs();
    void HisPreParePrintDS(std::unique_ptr<PPDomainDataSetSvr>& printDS);

private:
    // The print verbs; false for any other verb.
    bool runPrintVerb(PPCommand* command);
    // The print data set of a full ERI with its alias and format-list text; "错误ERI" + ERI when
    // the ERI names no data set.
    std::unique_ptr<PPDomainDataSetSvr> makePrintDS(const QString& eri, const QString& alias,
                                                    const QString& formats) const;
    // The format-list text itself, or the user's choice when it lists several.
    static QString chooseFormat(PPDomainDataSetSvr* printDS);

    // ---- messages, selection and idle ----
public:
    // Another service's packet for the record shown, in view or modify: a changed or re-read
    // record (types 0, 1, 6 and above) is shown again, a deleted one (2) empties the form (its edit
    // mark released); the history follows the packet after any reaction. The form's own packets,
    // packets for other records and a form with a new record are left alone.
    void BroadcastMsg(PPDataPack* packet) override;
    // The record shown, as the command's selection of the requirement's entity.
    void PrepareSelectedIDs(PPDataPack* packet) override;
    // 0 for a command with REQUIREID while no record is shown; else the workflow activity's answer.
    bool EnvIDChanged(PPCommand* command, PPDataPack* packet) override;
    // An action whose TYPE is "SIMPLE" follows its workflow task with the simple edit activity.
    PPActivity* CreateActivity(const QString& attERI, const QString& actionCode) override;
    // Takes the change and validation handlers off the editable columns and the after-post and
    // new-record handlers off the edit data sets' tables, whoever set them.
    void ClearEvent();
    // ---- copying records and record templates ----
public:
    // The record into the client's copy store for forms of this service and requirement;
    // "当前状态下无记录可以输出" without a record.
    void CopyRecord();
    // A new record (unless the shown one may not be left) filled from the copy.
    void PastRecord();
    // The record into a template file the user names ("*.TEM"); "当前状态下无记录可以输出"
    // without a record. Nothing when the user cancels.
    void ExportTemplate();
    // A new record filled from a template file the user picks; the new record keeps its status.
    void ImportTemplate();
    // count pastes of the copy, each saved at once as a new record; an error ends the run with the
    // earlier copies saved. Nothing for 0 or less.
    void PastSaveRecord(int count);
    // Asks for the number of copies ("多纪录拷贝") and pastes and saves that many; an empty answer
    // or one below 1 does nothing, one that is no whole number is an error.
    void PromptForCopy();
    // ---- mail, print format, page control and updates from a source ----
public:
    // The record's print data set mailed with DATASETS.EDITDS.MAIL's texts, in the format the
    // user picks when FORMAT lists several; "没有定义邮件信息" without a MAIL entry.
    void MaiLTo();
    // The user's PRINTFORMAT setting for the requirement's ERI; empty when none.
    QString GetLocalPrintFormat() const;
    // The tab widget that shows the service's page; none when it lives on no tab page.
    QTabWidget* getPageControl() const;
    // DATASETS.DATASOURCE: the source data set retrieved with its PARAMS, then each DATASET of
    // its UPDATE merged into the edit data set INDEX by the keys. Without a source or without
    // UPDATE nothing changes; "错误属性定义" when ALIAS or FORMAT is missing.
    void UpdateFromSource();
    // ---- column status, column defaults and lookups ----
public:
    // INVISIBLECOLS: each COL's column shows its content or not (VISIBLE); READONLYCOLS: each
    // COL's column read-only or not (READONLY). An entry naming no data set or column is skipped
    // and logged.
    void SetColVisibleStatus();
    void SetColReadOnlyStatus();
    // DEFAULTVALUE: the COLs whose INDEX is the data set's (counted from 1) give the current row
    // the value of VALUE evaluated on data set VALUEDSINDEX.
    void SetColDefaultValue(int dsIndex);
    // The definition node of the requirement's action by path, else of the attribute; null.
    XMLNode actionOrAttributeNode(const QString& path) const;
};
