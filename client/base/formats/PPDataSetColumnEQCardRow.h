#pragma once
// One row of every card of the card format: the OBJECT's field, shown under its caption on each
// card. It drives (but does not own) the card view's row: its caption and kind (a caption row or
// a data row), its line count (ROWCOUNT), its content style (the main window's shared read-only,
// normal or required style, or an own text colour), its data binding and its prompt button. Like
// a grid column it keeps a cache of per-record colours and hints, filled once per record by the
// format's colour passes; card rows read colour texts as they stand (names and numbers, no
// "#RRGGBB"). The subclasses choose the row's editor.
#include "client/base/formats/PPDataSetCFormatEQGridCard.h"
#include "client/base/formats/PPDataSetColumn.h"
#include "client/base/formats/PPDataSetColumnEQColorOfRow.h"

#include <QHash>

#include <memory>

class PPDataSetColumnEQCardRow : public PPDataSetColumn {
    Q_OBJECT

public:
    using ViewRow = PPDataSetCFormatEQGridCard::CardViewRow;
    using Editor = PPDataSetCFormatEQGridCard::CardViewRow::Editor;

    // A ROWCOUNT that is no integer raises the conversion error.
    PPDataSetColumnEQCardRow(PPDataSetCFormat* format, ViewRow* row, const XMLNode& node);
    ~PPDataSetColumnEQCardRow() override;

    QWidget* CreateControl() override { return nullptr; }
    void SetAlignment(quint8 alignment) override;
    // An own style with the text colour: the shared style's colours are gone until SetObjParent.
    void SetFontColor(const QColor& color) override;
    // With a parent: bound again and the shared style of its read-only state back; the row's Tag
    // becomes the object's place in the format.
    void SetObjParent(QWidget* parent) override;
    void updateColor() override;
    void updateRecordColor() override;
    void clearRecordColors() override;
    void SetReadOnly(bool readOnly) override;
    // The row becomes the focused row of the current card.
    void SetFocused(bool focused) override;
    bool GetFocused() const override;
    void setField() override;
    void SetPromptButtonOn() override;
    void setRequiredStyle() override;
    // The text goes after the field's value, and the record is posted.
    int pastFromClipboard(const QString& text, int value) override;

    // The colours kept for the record number; the arguments keep theirs when none are kept.
    void GetRowColors(int recNo, QColor& backColor, QColor& fontColor) const;
    // The hint kept for the record of the 0-based index, when it is not blank.
    void GetCellHint(int recordIndex, QString& hint) const;
    // The editor the card shows for the row.
    Editor GetEditor() const { return CardRow ? CardRow->EditorKind : Editor::Edit; }
    // PASSWORD="TRUE": one "*" per character.
    void GetFieldText(QVField* field, QString& text, bool display) override;

    ViewRow* CardRow = nullptr; // not owned: the format's view keeps its rows
    std::unique_ptr<TPPEditStyle> ContentStyle;
    int RowCount = 0;
    bool Password = false;
    // The per-record colours and hints by record number; only with a BCOLOREXP, FCOLOREXP or
    // HINTEXP. An entry stays until it is taken out: a second one for its record is not kept.
    std::unique_ptr<QHash<int, PPDataSetColumnEQColorOfRow>> RowColors;

protected:
    PPDataSetCFormatEQGridCard* card() const;

private:
    void applySharedStyle();
};
