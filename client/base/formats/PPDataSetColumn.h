#pragma once
// The object of a display format that shows and edits one field of the data set: every grid
// column, cross-table column, card row and panel editor derives from it. It finds its field by
// its code, keeps its read-only and show-content states, decides whether it may be edited now,
// takes over the texts of its field (the display format of numbers, the entry of numbers and
// dates) and reports the events of its control to its format and its data-set service. The
// subclasses make the control and connect its events to the On… handlers here.
#include "client/base/formats/PPDataSetCObject.h"
#include "client/base/kernel/PPDataSetFormat.h"

#include <Qt>

#include <functional>
#include <memory>

class PCDataSet;

class PPDataSetColumn : public PPDataSetCObject, public PPDataSetFormatColumn {
    Q_OBJECT

public:
    // After the object's attributes: the ALIGNMENT of the field in the data-set definition,
    // when it has one (the run time's conversion error when it is no integer).
    PPDataSetColumn(PPDataSetCFormat* format, const XMLNode& node);
    ~PPDataSetColumn() override;

    bool GetIsColumn() const override { return true; }
    QString GetColumnCode() const override { return Code; }
    // The display format kept; the alignment read again from the OBJECT (right for the float,
    // currency and fixed-point fields without one); the field's texts taken over by this column.
    void SetFieldFormat(QVTable* dataSet, QVField* field, const QString& displayFormat) override;

    virtual bool GetReadOnly() const { return ReadOnly; }
    // Also the field's read-only flag while the data set is open.
    virtual void SetReadOnly(bool readOnly);
    // A visible column whose control can take the focus and whose field exists takes the focus.
    virtual void SetFocused(bool focused);
    virtual bool GetFocused() const;
    // Handlers of the control's events: keys and clicks to the format, entering and leaving to
    // the service (leaving to the format first), the prompt button to the service's lookup.
    virtual void OnColKeyDown(QObject* sender, unsigned short& key, Qt::KeyboardModifiers shift);
    virtual void OnColKeyUp(QObject* sender, unsigned short& key, Qt::KeyboardModifiers shift);
    virtual void OnColDblClicked(QObject* sender);
    virtual void OnColClicked(QObject* sender);
    virtual void OnColExit(QObject* sender);
    virtual void OnColEnter(QObject* sender);
    virtual void OnPromptButtonClicked(QObject* sender, int buttonIndex);
    // False: nothing of the value can be read or typed (not editable, read-only, the text in
    // the background colour). True changes nothing else.
    virtual void SetShowContent(bool show);
    // The field's text: empty while the content is hidden; a float, currency or fixed-point
    // value by the display format when there is one; else the field's own text. The display
    // flag is not consulted.
    virtual void GetFieldText(QVField* field, QString& text, bool display);
    // Typed text into the field: blanks clear it and post the pending edit; numbers lose every
    // ","; date-times are read in the user's date form. Any error raises "输入错误:" followed by
    // its message, the field keeping its value.
    virtual void SetFieldText(QVField* field, const QString& text);
    // Editable, the format writable, the format's and the column's conditions holding.
    virtual bool GetIsEditable();
    virtual void clearEditorContent();
    virtual void setField();
    virtual void SetPromptButtonOn();
    // An editable column with an edit control takes the main window's required-column colour.
    virtual void setRequiredStyle();
    virtual void setFieldValueNameList(const QString& list);
    virtual void setInitialPopupEvent(std::function<void(QObject*)> handler, PCDataSet* dataSource,
                                      const QString& text1, const QString& text2, int value);
    virtual int pastFromClipboard(const QString& text, int value);

    // The field of the code in the service's client data set, looked up at each call; none
    // without one.
    QVField* GetField() const;
    // Whether the widget is an edit control (a line, number, date, combo or text editor).
    static bool isEditControl(const QWidget* widget);

    bool ShowContent = true;
    bool ReadOnly = false;
    QString EditableCondition;

private:
    // The field's text handlers hold this weakly: a column gone leaves its field its own texts.
    std::shared_ptr<char> alive_ = std::make_shared<char>();
};
