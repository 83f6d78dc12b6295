#pragma once
// What a data-set service asks of its display format: the view follows changes of the rows and
// retrievals, takes over pending input, moves the active column and the focus, reports and sets
// the selected rows, and is switched off around bulk work. The formats' base class implements
// it; the service knows its formats only through it.
#include <QString>

class PCStringList;
class PPDataSetService;
class QVField;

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
};
