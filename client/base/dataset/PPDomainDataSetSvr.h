#pragma once
// A client service over one data set of the platform, built from its attribute definition: it
// fetches the rows from the application server under conditions prepared on a copy of the
// parameters (the login's data area, formulas between braces, shown texts of coded columns),
// tells the listeners that follow it about every change, and evaluates formulas over its
// current record with its own names, the login's and the metadata manager's.
#include "client/base/kernel/PPDataSetService.h"
#include "core/base/PCExpTkParser.h"
#include "core/base/PCSet.h"

#include <QPoint>
#include <Qt>

#include <memory>
#include <vector>

class PCDataSet;
class PCDataSetParams;
class PCStringList;
class PCXML;
class PPDataSetBlobs;
class PPDataSetConditions;
class PPDataSetFormatColumn;
class PPDataSetFormat;
class PPDataSetPrinting;
class PPDataSetRetrieval;
class PPDataSetRows;
class PPDataSetEventListener;
class PPExpTkParserDataSetSvr;
class QVField;
class QVTable;
class QWidget;
class XMLNode;

class PPDomainDataSetSvr : public PPDataSetService {
    Q_OBJECT

public:
    PPDomainDataSetSvr(PPEntity* entity, const QString& code);
    // Detaches the listeners (the last first), which outlive the service, then destroys the
    // formats it still holds.
    ~PPDomainDataSetSvr() override;

    // The data-set service of a full attribute ERI, made through its entity without a sheet;
    // "<ERI> 不是数据集" when the ERI's attribute is not a data set, the marketplace's error when
    // the entity is unknown.
    static std::unique_ptr<PPDomainDataSetSvr> CreateOf(const QString& eri);

    PCDataSet* GetDataSet() const override { return dataSet_.get(); }
    bool GetReadOnly() const override { return readOnly_; }
    // Stores the flag and sets the data set's read-only state, and the format's.
    void SetReadOnly(bool readOnly) override;
    bool GetHasData() const override;

    // ---- retrieval ----
    // The rows under the current parameters, prepared on a copy; the group-by and order-by of a
    // distinct retrieval are cleared first.
    void Retrieve() override;
    // The ALIAS text takes the place of the parameters' ALIAS, then Retrieve.
    void Retrieve(const QString& aliasText);
    // Exactly the records of the IDs ("~"-joined) under the current parameters.
    void RetrieveByIDs(const QString& ids) override;
    // The data set's distinct-retrieve callback: the distinct rows of the data set (this one's or
    // a sub data set's) into the destination.
    void distRetrieve(PCDataSet* dataSet, const QString& groupBy, const QString& orderBy, QVTable* destination);
    // Distinct retrieval of a sub data set, its parameters taken from the first SUBDS node naming it.
    void retrieveSubDSdist(PCDataSet* subDataSet, QVTable* destination);
    // Empties the rows and tells the listeners of the change.
    void clearRecords();

    // ---- rows ----
    bool getIsBusy() const { return busy_ > 0; }
    void setIsBusy(bool busy) { busy_ += busy ? 1 : -1; }
    // Appends (index negative or above the record count) or inserts before record index; the
    // new row's record number, -1 while the service is busy.
    int AddRow(int index);

    // ---- the display format ----
    // The format that shows the rows; none at start.
    PPDataSetFormat* GetFormat() const { return format_; }
    // Makes one of the service's own formats the one that shows the rows (none: no format).
    // "没有发现指定的对象" for a format the service does not hold.
    void SetCurFormat(PPDataSetFormat* format);
    // A format made for this service hands itself over here and leaves here when it is destroyed
    // first; the service then forgets it, also as its current format. Formats do this themselves.
    void RegisterFormat(PPDataSetFormat* format);
    void UnRegisterFormat(PPDataSetFormat* format);
    int GetFormatCount() const { return int(formats_.size()); }
    // The data set's controls, then the format's.
    void DisableControls();
    void EnableControls();
    // The format's, when there is one.
    void FreshData(bool reread);
    void SetActiveColName(const QString& code);
    QString GetActiveColName();
    // True when the format has the focus; the enabled listeners then hear focusGot.
    bool GetFocused();
    // Gives the format the focus.
    void SetFocus();
    // The selected rows as the format reports them: their key values (empty for a key of several
    // columns), a column's values, their record numbers (from 1); each "~"-joined, and empty
    // without rows or without a format.
    QString GetSelectedIDs();
    QString GetSelectedValues(const QString& code);
    QString GetSelectedRecNo();
    // Selects the records of the "~"-joined numbers in the format and refreshes its view; nothing
    // without rows or without a format.
    void SetSelectedRecNo(const QString& recNos);

    // ---- listeners and events ----
    // Hooks (on) or unhooks the events of the data set's rows to the service's handlers.
    virtual void reDirectFieldEvents(bool on);
    void setEventEnabled(bool enabled);
    bool getEventEnabled() const { return eventEnabled_; }
    // The value of the field name as a formula, offered to the caring listeners, which may change it.
    virtual void AttendeePrompt(const QString& fieldName);
    void OnColEnter(PPDataSetFormatColumn* column, const QString& fieldName);
    void OnColExit(PPDataSetFormatColumn* column, const QString& fieldName);
    int GetListenerCount() const;
    PPDataSetEventListener* GetListener(int index) const;

    // ---- formulas ----
    // The formula over the current record with the service's token parsers.
    PCVariant GetValues(const QString& formula);
    // The service's own formula names.
    virtual PCVariant GetValueOfToken(const QString& token, PCVariantArray& args, bool& handled);
    // The service's own token resolver, made on first use.
    PPExpTkParserDataSetSvr* GetTKParser();

    // ---- preparing the conditions ----
    // A whole parameter text made ready for the server: the data area's read restriction, the
    // formulas between braces, the stored values of coded columns. The data set's own parameters
    // are never touched.
    void PrepareParams(QString& params);
    // Every formula between braces replaced by its value over the current record (characters).
    QString ReplaceSysValue(const QString& text);
    // The same counted in bytes of the text's GB18030 form, with its own message.
    QString replaceSysValue(const QString& text);
    // The column-condition rows of a COLSFILTER or KH group and its sub-groups, prepared in place.
    void ReplaceColParamValue(const XMLNode& group);
    // The statement the server builds from the given parameters, prepared; they stay unchanged.
    QString TestParams(PCDataSetParams* params);

    // ---- rows, focus and events reported by the format ----
    // The display format reports what happens in the list; each event reaches every enabled
    // listener in order (the reporting service is not passed on). Keys and clicks only while
    // events are enabled; the keys count as a row operation (busy) while the listeners run, also
    // when one fails. Key codes are Windows virtual-key codes; a listener may change the key (0
    // consumes it) and the handled flag.
    virtual void KeyDown(PPDomainDataSetSvr* sender, const QString& column, unsigned short& key,
                         Qt::KeyboardModifiers shift, bool& handled);
    virtual void KeyUp(PPDomainDataSetSvr* sender, const QString& column, unsigned short& key,
                       Qt::KeyboardModifiers shift, bool& handled);
    // A column title (field, or none) was double-clicked.
    virtual void DblClickTitle(PPDomainDataSetSvr* sender, QVField* field, QWidget* title);
    // A record was double-clicked or clicked, in the cell of the field (none: outside the columns).
    virtual void DblClickRecord(PPDomainDataSetSvr* sender, QVField* field);
    virtual void ClickRecord(PPDomainDataSetSvr* sender, QVField* field);
    // The focus leaves the list forwards (past its last cell or editor) or backwards; a listener
    // clears the go-on flag to keep it from going round to the other end.
    virtual void FocusLose(bool forward, bool& goOn);
    void SelectionChange(PPDataSetFormat* format);
    // Input the field refused: field data valid is set true, then each listener may change it;
    // the value the last one leaves is kept. FieldDataSuccess sets it true.
    void FieldDataError(QVField* field, int number, const QString& message);
    void FieldDataSuccess(QVField* field);
    // The text shown for a field on its record: the status name of ESTATUS, the name of the
    // XSTATUS flag, the value of the column's EXPRESSION over the current record, else the field's
    // own text. The display flag is not used.
    void OnFieldGetText(QVField* field, QString& text, bool displayText);

    // Row operations.
    // Makes the last of the format's editable columns the active one and gives the format the
    // focus; nothing without a format or editable columns.
    void FocusLast();
    // The format's host widget; none without a format.
    QWidget* GetControl();
    void ScrollToRec(int recNo);
    // The format's editable column codes (not a copy); none without a format.
    PCStringList* GetEditableColsList();
    void SetPromptButton(const QString& columns);
    // The format's own filter of what it shows.
    void SetFormatFilter(const QString& filter);
    // No row is found by a point: always -1.
    int PointToRow(const QPoint& point);
    // Deletes the record of the number (from 1), the format's pending input taken over first;
    // a number outside the records deletes nothing. The data set is read-only again afterwards
    // as the service's flag says, and the service busy while it runs.
    void DeleteRow(int recNo);
    // The data set's data as XML, and replaced by such a text with the controls off meanwhile
    // (on again also when loading fails).
    QString GetXMLData();
    void SetXMLData(const QString& text);
    // The data set's own controls only; switched on again, the format's view is refreshed.
    bool GetControlsDisabled();
    void SetControlsDisabled(bool disabled);
    // Formulas also use the registered token parsers, after the service's own ones; a parser is
    // listed once. The service's own ones can be taken out too.
    void RegisterTKParser(PCExpTkParser* parser);
    void UnRegisterTKParser(PCExpTkParser* parser);
    // Whether a grid format lets rows be deleted, inserted and edited; kept across formats and
    // passed to a grid format at once.
    void setEnableDelete(bool on);
    void setEnableInsert(bool on);
    void setEnableEdit(bool on);
    bool getEnableDelete() const { return enableDelete_; }
    bool getEnableInsert() const { return enableInsert_; }
    bool getEnableEdit() const { return enableEdit_; }

    // ---- blob, URL and field files ----
    // After a full retrieval: each BLOB declaration of the definition's RETRIEVE, in order, fills
    // its blob column from files of a cache folder below the enterprise's local folder, fetching
    // a missing file from another data set (no URL) or from the row's address. The data set's
    // read-only state is the service's again afterwards, whatever happens.
    void retrieveBlobs();
    // "配置不完整" when ERI, ALIAS, PARAMID, PARAMVALUE or BLOBFIELD is blank.
    void retrieveBlobByDS(const QString& eri, const QString& alias, const QString& paramID, const QString& paramValue,
                          const QString& blobField, const QString& dir, const QString& file, const QString& code);
    // Downloads through the marketplace's download handler; only http and https addresses.
    void retrieveURLField(const QString& dir, const QString& file, const QString& code, const QString& url);
    // A field file stored on the server, fetched into the enterprise's temporary folder under a
    // name no other call uses; its local path, empty for a blank path (nothing asked) or when the
    // server has no content.
    QString loadFieldFile(const QString& fieldPath);

    // ---- binding the format to its text and host widget ----
    // Applies a format text: its root's STYLE (PANEL, STRINGGRID, CROSS, CARD) chooses the
    // format class. The current format is kept when it is of the style's kind (a cross table
    // never is), else destroyed; a new one is made as needed. Another STYLE raises
    // "数据不兼容此类型格式" and the service is left without a format. The empty text empties
    // the current format's text.
    void SetFormat(const QString& text);
    // Binds the host widget to the format and shows the data; without a format, its host kind
    // (the widget's "qvHostKind": "TPanel" or "TcxGrid") chooses a panel or a grid format, any
    // other raising "数据不兼容此类型控件". None: the format lets go of its host.
    void SetControl(QWidget* control);
    void Resize();
    // The format's active column, when there are a format and data.
    void SetCol(const QString& code);
    // The format's; false without a format.
    bool getEnabled();
    void setEnabled(bool enabled);

    // ---- printing and saving ----
    // The rows through the document of the format code (nothing without rows or code). A grid
    // format gives the rows it shows, in the order shown, with its visible columns; any other
    // format all rows. The controls are off and so are the events meanwhile; both are on again
    // afterwards, whatever happens. The flag: the print dialog first.
    void Print(const QString& documentFormat, bool prompt);
    void PrintPreview(const QString& documentFormat);
    // All rows saved under the file name (the document's SaveAs); controls and events untouched.
    void SaveAs(const QString& documentFormat, QString& fileName);
    // Saved as Print prints: a grid as shown. The third text is not used.
    void SaveAs(const QString& documentFormat, QString& fileName, const QString& unused);

    // ---- sorting ----
    // Sorts the data set by the "~"-joined entries column code "=" "A" or "D" ("D" descending);
    // the answer is the data set's new index name, empty when nothing was sorted (the empty text
    // among them). A real sort re-reads the format's view and tells it the sort.
    QString Sort(const QString& sortText);
    // The sort-order window for this service, modal; an error of the sort it asks for reaches
    // the caller.
    void PromptSort();
    // The direction ("A" or "D") of the column in the data set's last sort, from its first entry
    // for the column (codes compared trimmed, in any case); empty when the column is not in it.
    QString GetColSortType(const QString& code);

    // ---- mail ----
    // Fills the mail editor and shows it (nothing without rows or document format code): the
    // formulas between braces in the first six texts are replaced over the current record and
    // trimmed; an attachment name (a plain file name) gets the document written as a workbook
    // into the enterprise's temporary folder, and the editor that file's path.
    void MailTo(const QString& receivers, const QString& copyTo, const QString& blindCopyTo, const QString& subject,
                const QString& attachment, const QString& content, const QString& documentFormat);

    // ---- per-login formats and aliases ----
    // Every user keeps aliases (ALIAS texts of conditions) and formats (FORMAT texts) of the data
    // set of their own on the server, under a storage path of the caller's choice. The lists of
    // the paths are loaded here (root DATASET, one entry per saved row with ID, CODE, NAME and
    // MEMO); "0000" is the code of the user's default entry. Alias operations are the twins of
    // the format ones.
    // Loads the login's list of the path from the server, then remembers the path.
    void SetAliasPath(const QString& path);
    void SetFormatPath(const QString& path);
    // The list of the current path asked afresh; the loaded list stays as it is.
    QString GetLoginAlias();
    QString GetLoginFormat();
    // Stores an entry (a new one for an empty ID, which comes back set) and puts it in the loaded
    // list in place of the entry of that ID. A refusal of the server leaves list and ID as they were.
    void SaveLoginAlias(QString& id, const QString& definition);
    void SaveLoginFormat(QString& id, const QString& definition);
    // Deletes the loaded list's entry of the ID on the server; it leaves the list once the server
    // has deleted it. "没有发现制定的格式无法删除" (nothing sent) when the list has no such entry.
    void DeleteLoginAlias(const QString& id);
    void DeleteLoginFormat(const QString& id);
    // The XML of the loaded list's entry of the code; empty without one.
    QString GetAliasContent(const QString& code);
    QString GetFormatContent(const QString& code);
    // The alias of the code (trimmed, upper case), the definition's before the login's, becomes
    // the ALIAS of the retrieve parameters; nothing is retrieved.
    void SetCurAlias(const QString& code);
    // The same by the ID of a loaded per-login alias; the definition is not searched.
    void SetCurAliasID(const QString& id);
    QString GetCurAlias();
    QString GetCurAliasID();
    // The format of the code, the definition's before the login's, becomes the display format;
    // the empty code leaves the service without one.
    void SetCurFormatCode(const QString& code);
    // The display format's code; empty without one.
    QString GetCurFormatCode();
    // The current conditions and the display format stored as the default entry ("0000"): the
    // first call makes it, later ones replace it.
    void SaveDefaultAlias();
    void SaveDefaultFormat();
    // The default entry, when there is one, becomes the conditions (nothing retrieved), or the
    // display format's restored view.
    void RestoreDefaultAlias();
    void RestoreDefaultFormat();
    // Retrieves under the login's alias of the ID (compared trimmed, case counting) as the server
    // lists it now; nothing without one.
    void RetrieveByLoginAlias(const QString& id);
    // One of the "~"-joined codes of the definition's formats, chosen by name: a single code
    // answers without asking; formats of one name show once and the later one's code answers.
    // Empty when cancelled.
    QString PromptForFormat(const QString& codes);
    // The saved-conditions manager for the aliases (or the formats): an empty text chooses an
    // entry (its XML comes back in it), a text is saved as an entry; "需指定别名存储的路径"
    // without the path.
    void PromptForAlias(QString& text);
    void PromptSaveFormat(QString& text);
    // The loaded lists; none until the path is set.
    PCXML* GetLoginAliasList() const { return loginAliases_.get(); }
    PCXML* GetLoginFormatList() const { return loginFormats_.get(); }

    QString ALIASES; // "~"-joined codes of the definition's aliases offered in the manager
    QString FORMATS; // the same for the definition's formats

    // "~"-joined codes of the print formats offered for printing and saving.
    QString PRINTFORMATS;

    // ---- the query-condition dialog ----
    // The query-condition dialog over this service, modal: the ALIAS text the user confirmed,
    // trimmed; empty when cancelled. With the flag every parameter is offered, hidden ones too,
    // and required ones may stay empty.
    QString PromptForConditions(bool allParams);
    // The value list of a column ("~"-joined key=text entries): the record states for estatus,
    // else the entity's field expression; empty when the column has none.
    QString GetFieldExpression(const QString& code);
    bool OfferSaveAsDefault = false; // the condition dialog shows "保存为默认条件"
    bool SaveAsDefault = false;      // its box: the conditions are to be kept as the default

    PPDataSetFormatColumn* CurColumn = nullptr; // the column last entered; not owned
    QString FormatPath;                         // where per-login formats are stored
    QString AliasPath;                          // where per-login aliases are stored
    bool FieldDataValid = true;

protected:
    // The server's answers: the data-set XML of a retrieval, of the parameter text and IDs.
    virtual QString RetrieveDS(const QString& params);
    virtual QString RetrieveDSByID(const QString& params, const QString& ids);
    // The server's answer for another ERI (a sub data set's).
    virtual QString RetrieveDSOf(const QString& eri, const QString& params);

private:
    friend class PPDataSetConditions;
    friend class PPDataSetRetrieval;
    friend class PPDataSetRows;
    friend class PPDataSetEventListener;
    void addListener(PPDataSetEventListener* listener);
    void removeListener(PPDataSetEventListener* listener);
    // Calls the event on each enabled listener, the count read again at each step.
    template <typename F> void notify(F&& event);

    void OnDataChange(QVField* field);
    void OnBeforePost();
    void OnBeforeDeleteRec();
    void OnAfterDeleteRec();
    void OnNewRecord();
    void OnafternewRecord();
    void OnBeforeFieldChange(QVField* field);
    void OnAfterFieldChange(QVField* field);
    void OnAfterOpen();
    void OnBeforeRetrieve();
    void hookFields(bool on);

    // The parameter text of the data set (its own or a sub data set's), prepared for sending.
    QString preparedParams(PCDataSet* dataSet);
    PCExpTkParserList parserList();
    PCVariant selectedValues(PCVariantArray& args);
    PCVariant selectedSum(PCVariantArray& args);

    // -- state of rows and events --

    // -- state of format binding --
    // Makes a format made for the service its current one (a grid one told the row allowances).
    void adoptFormat(PPDataSetFormat* format);
    // Destroys the current format; the service is left without one.
    void dropFormat();
    PCExpTkParserList registeredParsers_; // after the service's own ones; not owned
    PCExpTkParserList removedParsers_;    // the service's own ones taken out
    bool enableDelete_ = true;
    bool enableInsert_ = true;
    bool enableEdit_ = false;

    // -- state of per-login formats and aliases --
    // The server's answer loaded into the list, which is made when there is none.
    void loadLoginList(std::unique_ptr<PCXML>& list, const QString& answer);
    QString loginUserID();
    std::unique_ptr<PCXML> loginAliases_;
    std::unique_ptr<PCXML> loginFormats_;

    std::unique_ptr<PCDataSet> dataSet_;
    std::unique_ptr<PPExpTkParserDataSetSvr> tkParser_;
    std::unique_ptr<PCSet<PPDataSetEventListener>> listeners_; // does not own them
    std::unique_ptr<PPDataSetBlobs> blobs_;                    // the blob columns and field files
    std::unique_ptr<PPDataSetPrinting> printing_;              // printing, previewing and saving the rows
    std::unique_ptr<PPDataSetConditions> conditions_;          // the conditions and their dialog
    std::unique_ptr<PPDataSetRows> rows_;                      // the row operations
    std::unique_ptr<PPDataSetRetrieval> retrieval_;            // retrieving the rows from the server
    std::vector<std::unique_ptr<PPDataSetFormat>> formats_;    // in the order they were made
    PPDataSetFormat* format_ = nullptr;                        // one of formats_, or none
    QString deletingRecID_;
    int busy_ = 0;
    bool readOnly_ = true;
    bool eventEnabled_ = true;
    bool serverNames_ = true; // off while a value a user typed is evaluated
};
