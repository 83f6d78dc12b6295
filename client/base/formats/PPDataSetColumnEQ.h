#pragma once
// A column of the grid format: one OBJECT shown as one column of the grid's table view. It keeps
// what the view needs of its column (caption, width, footer sum and its format, content colour
// and font sizes, the tag that finds the object again), the caption formula LABELEXP, and a cache
// of per-record colours and hints filled once per record by the format's colour passes, so that
// painting and hints only look entries up. Its subclasses choose the cell editor (a text with an
// optional prompt button, check box, colour, value list, date, lookup, picture, memo, rich text).
#include "client/base/formats/PPDataSetColumn.h"
#include "client/base/formats/PPDataSetColumnEQColorOfRow.h"

#include <QColor>
#include <QHash>

class PPDataSetCFormatEQGrid;

class PPDataSetColumnEQ : public PPDataSetColumn {
    Q_OBJECT

public:
    // What the grid's table view shows of the column.
    struct ViewColumn {
        QString Caption;
        int Width = 0;
        int Tag = -1;
        bool Hidden = false;
        bool Sum = false; // a footer sum (SUMARY not empty)
        QString SumFormat;
        bool ReadOnly = false;
        QColor ContentColor; // invalid: the view's own
        QColor TextColor;
        int ContentFontSize = 0;
    };
    // The kinds of cell editor.
    enum class Editor { Edit, CheckBox, Color, ComboBox, Date, Image, Lookup, Memo, RichEdit, Cross };

    // hasColumn false: the object drives no column of its own (a cross table's object).
    // HEADERFONTSIZE that is no integer raises the conversion error.
    PPDataSetColumnEQ(PPDataSetCFormat* format, const XMLNode& node, bool hasColumn = true);
    ~PPDataSetColumnEQ() override;

    void init() override;
    QWidget* CreateControl() override { return nullptr; }
    virtual Editor GetEditor() const { return Editor::Edit; }
    // The value of LABELEXP on the current record while the data set is open, else LABEL.
    QString GetLabel() const override;
    // PASSWORD="TRUE": the text shown and printed is one "*" per character.
    void GetFieldText(QVField* field, QString& text, bool display) override;
    void SetFontSize(int size) override;
    void SetFontColor(const QColor& color) override;
    void SetObjParent(QWidget* parent) override;
    // The OBJECT's own FORMAT, when it has one, is the display format over the data-set
    // definition's: the format's author chose it for this view.
    void SetFieldFormat(QVTable* dataSet, QVField* field, const QString& displayFormat) override;
    void setField() override;
    void SetReadOnly(bool readOnly) override;
    void setRequiredStyle() override;
    void updateColor() override;
    void updateRecordColor() override;
    void clearRecordColors() override;
    // Puts the text on the clipboard and pastes it into the focused editor with Ctrl+V.
    int pastFromClipboard(const QString& text, int value) override;

    // The colours kept for the record number; the arguments keep theirs when none are kept.
    void GetRowColors(int recNo, QColor& backColor, QColor& fontColor) const;
    // The hint kept for the record of the 0-based index, when it is not blank.
    void GetCellHint(int recordIndex, QString& hint) const;
    // The text the grid shows for the field, and the text typed into it (the value maps of the
    // value list and check box columns; the others show the service's text of the field).
    virtual bool MapsText() const { return false; }
    // Whether the column's text is shown masked (PASSWORD="TRUE").
    bool Masked() const { return Password; }

    ViewColumn* GridColumn = nullptr; // null: no column of its own
    QString LabelExp;
    int HeaderFontSize = 0;
    bool Password = false;
    // The per-record colours and hints; only with a BCOLOREXP, FCOLOREXP or HINTEXP.
    std::unique_ptr<QHash<int, PPDataSetColumnEQColorOfRow>> RowColors;
    // How often the colour formulas were evaluated (every record once per colour pass).
    int ColorEvaluations = 0;

protected:
    PPDataSetCFormatEQGrid* grid() const;
    // EXPRESSION trimmed, else the value list that the record operations keep for the service's
    // ERI and the column's code (empty without either).
    QString valueMapText() const;

private:
    PPDataSetColumnEQColorOfRow evaluateColors();
    std::unique_ptr<ViewColumn> column_;
};
