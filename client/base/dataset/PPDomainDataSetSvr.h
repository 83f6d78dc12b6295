#pragma once
// A client service over one data set of the platform, built from its attribute definition: it
// fetches the rows from the application server under conditions prepared on a copy of the
// parameters (the login's data area, formulas between braces, shown texts of coded columns),
// tells the listeners that follow it about every change, and evaluates formulas over its
// current record with its own names, the login's and the metadata manager's.
#include "client/base/kernel/PPDataSetService.h"
#include "core/base/PCExpTkParser.h"
#include "core/base/PCSet.h"

#include <Qt>

#include <memory>
#include <vector>

class PCDataSet;
class PCDataSetParams;
class PPDataSetCFormat;
class PPDataSetColumn;
class PPDataSetFormat;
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

    PCDataSet* GetDataSet() const override { return dataSet_.get(); }
    bool GetReadOnly() const override { return readOnly_; }
    // Stores the flag and sets the data set's read-only state.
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
    void OnColEnter(PPDataSetColumn* column, const QString& fieldName);
    void OnColExit(PPDataSetColumn* column, const QString& fieldName);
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
    void SelectionChange(PPDataSetCFormat* format);
    // Input the field refused: field data valid is set true, then each listener may change it;
    // the value the last one leaves is kept. FieldDataSuccess sets it true.
    void FieldDataError(QVField* field, int number, const QString& message);
    void FieldDataSuccess(QVField* field);
    // The text shown for a field on its record: the status name of ESTATUS, the name of the
    // XSTATUS flag, the value of the column's EXPRESSION over the current record, else the field's
    // own text. The display flag is not used.
    void OnFieldGetText(QVField* field, QString& text, bool displayText);
    // The format's: the record of the number becomes the current one.
    void ScrollToRec(int recNo);
    // The last of the format's editable columns becomes its active column, and the format takes
    // the focus.
    void FocusLast();

    // ---- blob, URL and field files ----

    // ---- binding the format to its text and host widget ----

    // ---- printing and saving ----

    // ---- sorting ----

    // ---- mail ----

    PPDataSetColumn* CurColumn = nullptr; // the column last entered; not owned
    QString FormatPath;                   // where per-login formats are stored
    QString AliasPath;                    // where per-login aliases are stored
    bool FieldDataValid = true;

protected:
    // The server's answers: the data-set XML of a retrieval, of the parameter text and IDs.
    virtual QString RetrieveDS(const QString& params);
    virtual QString RetrieveDSByID(const QString& params, const QString& ids);
    // The server's answer for another ERI (a sub data set's).
    virtual QString RetrieveDSOf(const QString& eri, const QString& params);

private:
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
    void prepareFor(PCDataSet* dataSet, QString& params);
    PCExpTkParserList parserList();
    QString replaceBraces(const QString& text, bool bytes);
    QString columnValueList(const QString& code);
    // The braces of a condition value replaced; the server's names only in values of the definition.
    QString conditionValue(const QString& value);
    PCVariant selectedValues(PCVariantArray& args);
    PCVariant selectedSum(PCVariantArray& args);

    // -- state of rows and events --

    // -- state of blob loading --

    // -- state of format binding --

    // -- state of printing --

    std::unique_ptr<PCDataSet> dataSet_;
    std::unique_ptr<PPExpTkParserDataSetSvr> tkParser_;
    std::unique_ptr<PCSet<PPDataSetEventListener>> listeners_; // does not own them
    std::vector<std::unique_ptr<PPDataSetFormat>> formats_;    // in the order they were made
    PPDataSetFormat* format_ = nullptr;                        // one of formats_, or none
    QString deletingRecID_;
    int busy_ = 0;
    bool readOnly_ = true;
    bool eventEnabled_ = true;
    bool serverNames_ = true; // off while a value a user typed is evaluated
};
