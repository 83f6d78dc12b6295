#pragma once
// What a data-set service asks of its display format: the view follows changes of the rows and
// retrievals, takes over pending input, moves the active column and the focus, reports and sets
// the selected rows, is switched off around bulk work, and is bound to its format text and host
// widget. The formats' base class implements it; the service knows its formats only through it,
// and makes them by class name through the registrations below (the formats stand above it).
#include "core/base/XMLNode.h"

#include <QString>
#include <QVector>

class PCStringList;
class PCXML;
class PPDataSetService;
class QVField;
class QWidget;

class PPDataSetFormat {
public:
    virtual ~PPDataSetFormat();

    // The rows changed (a field, or the whole record for none).
    virtual void DataChange(PPDataSetService* service, QVField* field) = 0;
    // The rows were replaced by a retrieval.
    virtual void DataContentChange() = 0;
    // Takes over the text being typed in an editor.
    virtual void AcceptText() = 0;
    // Brings the view up to date; true also re-reads the rows.
    virtual void FreshData(bool reread) = 0;
    virtual void SetActiveColName(const QString& code) = 0;
    virtual QString GetActiveColName() = 0;
    virtual bool GetFocus() = 0;
    virtual void SetFocus(bool focus) = 0;
    virtual void DisableControls() = 0;
    virtual void EnableControls() = 0;
    // The key values, the values of a column and the record numbers (from 1) of the selected
    // rows, each "~"-joined.
    virtual QString GetSelectedIDs() = 0;
    virtual QString GetSelectedValues(const QString& code) = 0;
    virtual QString GetSelectedRecNo() = 0;
    // Replaces the selection by the records of the "~"-joined numbers.
    virtual void SetSelectedRecNo(const QString& recNos) = 0;
    // The codes of the format's columns in format order; not a copy, never null.
    virtual PCStringList* GetColumnList() = 0;

    // ---- the format text and the host widget ----
    // Loads a format text (root FORMAT; the empty text too).
    virtual void SetFormatStr(const QString& text) = 0;
    virtual QString GetFormatStr() = 0;
    // The CODE attribute of the format text's root.
    virtual QString GetFormatCode() = 0;
    // The loaded format document (root FORMAT, one OBJECT child per object: TYPE "COL" for the
    // data columns, with CODE and LABEL); never null, owned by the format.
    virtual PCXML* GetFormatDoc() = 0;
    // Restores a stored arrangement of the view.
    virtual void RestoreView(const QString& text) = 0;
    // 3 for the grid-hosted formats (grid, cross table, card), 0 for the panel format.
    virtual int GetKindCode() = 0;
    // True for the grid format and the formats derived from it.
    virtual bool IsGridFormat() = 0;
    // Binds the host widget (none unbinds it); the format does not own it.
    virtual void SetControl(QWidget* control) = 0;
    virtual QWidget* GetControl() = 0;
    virtual void Resize() = 0;
    virtual bool getEnabled() = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual void SetReadOnly(bool readOnly) = 0;

    // ---- what the list shows ----
    virtual void ScrollToRec(int recNo) = 0;
    // The codes of the visible columns, "~"-joined, in view order.
    virtual QString getVisibleColumns() = 0;
    // The data set was sorted with the text; a grid drops its own sorting.
    virtual void DataSetSort(const QString& sortText) = 0;
    // The columns ("~"-joined codes) whose editors get a prompt button.
    virtual void SetPromptButton(const QString& columns) = 0;
    virtual void SetFilter(const QString& filter) = 0;
    // A lookup's search over one column: a grid shows only the rows whose column holds the text
    // (a number column: equals it); an empty code or text shows every row. Formats without such
    // a view show every row anyway.
    virtual void SetSearch(const QString& code, const QString& text) {
        (void)code;
        (void)text;
    }
    // Whole-row selection in a grid.
    virtual void setRowSelection(bool on) = 0;
    // The codes of the editable columns in format order; not a copy, never null.
    virtual PCStringList* GetEditableColsList() = 0;
    // Deleting, appending and inserting, and editing in a grid's view.
    virtual void SetEnableDelete(bool on) = 0;
    virtual void SetEnableInert(bool on) = 0;
    virtual void SetEnableEdit(bool on) = 0;
    // The record indexes (from 0) of the view's data rows in the order shown (filtered and
    // sorted as the user sees them); formats without such a view answer every record in order.
    virtual QVector<int> GetViewRecordIndexes() = 0;

    // The data columns of a format document: the element children of its root named OBJECT
    // (trimmed, any case) whose TYPE is exactly "COL", in format order; none for a null document.
    static QVector<XMLNode> ColumnObjects(const PCXML* document);

    // The format of the class name made for the service; null when no such class is registered.
    static PPDataSetFormat* make(const QString& className, PPDataSetService* service);
};

// A column of a display format as the data-set service and its listeners know it: the formats
// make their columns on it (PPDataSetColumn), the service passes them on to the listeners and
// remembers the one last entered; a listener that needs more asks the column's class.
class PPDataSetFormatColumn {
public:
    virtual ~PPDataSetFormatColumn();
    // The column's code, the name of its field.
    virtual QString GetColumnCode() const = 0;
};

// A format class by name. Each format class registers itself beside its definition; names
// compare trimmed, in any case.
using PPDataSetFormatMaker = PPDataSetFormat* (*)(PPDataSetService* service);

class PPDataSetFormatRegistration {
public:
    PPDataSetFormatRegistration(const char* className, PPDataSetFormatMaker maker);
    ~PPDataSetFormatRegistration();
    PPDataSetFormatRegistration(const PPDataSetFormatRegistration&) = delete;
    PPDataSetFormatRegistration& operator=(const PPDataSetFormatRegistration&) = delete;

private:
    QString name_;
    PPDataSetFormatMaker maker_;
};
