#pragma once
// The card format: every record of a data-set service as a card, one row per OBJECT (a card row,
// PPDataSetColumnEQCardRow, with its caption and its editor), the cards flowing in the host
// widget at a fixed width (WIDTH) or one fitted to the captions (WIDTH absent or 0), in rows that
// scroll down (LAYOUT "VERTICAL") or in columns that scroll across (any other LAYOUT). Only the
// cards in sight are made as widgets and refilled as the list scrolls, so the number of records
// costs nothing until they are seen. It offers what the grid offers of the same names (keys,
// clicks, the selection answers, the status line, per-record colours and hints, the stored view
// and the header's and rows' menus) for cards: while the format is read-only several cards may be
// selected, while it is editable one. Enter moves to the next editable row in the order of the
// format text (whatever order the rows show in), Shift+Enter back, and Enter on the last row of
// the last card appends a record where the service allows it.
#include "client/base/formats/PPDataSetCFormat.h"
#include "client/base/kernel/PPFrame.h"
#include "client/base/kernel/PPOwned.h"
#include "platform/QVTable.h"

#include <QAbstractScrollArea>
#include <QMenu>
#include <QRect>
#include <QVector>

#include <functional>
#include <memory>

class PPDataSetColumnEQCardRow;
class QAction;
class QPoint;

class PPDataSetCFormatEQGridCard : public PPDataSetCFormat {
    Q_OBJECT

public:
    // One row of the card view, as its card row object sets it up.
    struct CardViewRow {
        enum class Editor { Edit, Memo, Image, CheckBox, Date };
        enum class Style { Normal, ReadOnlyCol, RequiredCol, Own };
        QString Caption;
        bool CaptionRow = false; // a row that shows its caption over its whole width
        int LineCount = 0;       // 0: the view's default of one line
        int Tag = -1;            // the object's place in the format
        QString FieldName;       // the data binding
        bool ReadOnly = false;
        Qt::Alignment Alignment = Qt::AlignLeft;
        Style ContentStyleKind = Style::Normal;
        TPPEditStyle ContentStyle;
        Editor EditorKind = Editor::Edit;
        bool ShowEditButtons = false; // the prompt button, always shown
        bool WithTime = false;        // date rows: date and time
        bool Stretch = false;         // picture rows: fitted to the row
        QString GraphicClassName;
        QString ValueChecked; // check-box rows: the value map
        QString ValueUnchecked;
        QString ValueGrayed;
        std::function<void(int recordIndex, QString& hint)> OnGetCellHint;
        std::function<void()> OnPromptButton;
    };
    class CardView;

    explicit PPDataSetCFormatEQGridCard(PPDomainDataSetSvr* service);
    ~PPDataSetCFormatEQGridCard() override;

    void SetFormatStr(const QString& text) override;
    void SetControl(QWidget* control) override;
    void SetReadOnly(bool readOnly) override;
    void DataChange(PPDataSetService* service, QVField* field) override;
    void DataContentChange() override;
    void FreshData(bool reread) override;
    void AcceptText() override;
    void SetActiveColName(const QString& code) override;
    QString GetActiveColName() override;
    bool GetFocus() override;
    void SetFocus(bool focus) override;
    void DisableControls() override;
    void EnableControls() override;
    // The selected cards' answers, in the order they were selected.
    QString GetSelectedIDs() override;
    QString GetSelectedValues(const QString& code) override;
    QString GetSelectedRecNo() override;
    void SetSelectedRecNo(const QString& recNos) override;
    void ScrollToRec(int recNo) override;
    QString getVisibleColumns() override { return QString(); }
    void DataSetSort(const QString& sortText) override;
    void SetFilter(const QString& filter) override;
    void SetEnableDelete(bool on) override;
    void SetEnableInert(bool on) override;
    void SetEnableEdit(bool on) override;

    // A card row of the OBJECT's TYPE and its field's DATATYPE: a date field (11) a date row, CBX
    // a check box, DT a date, IMG a picture, MEMO a memo, any other TYPE a text row. Before a
    // host is bound it raises "必须首先设置控件才能创建列"; a field the definition names without
    // a DATATYPE raises "(*必须指定列的数据类型*)" with the service's ERI, " : " and the code.
    PPDataSetCObject* CreateObjectByType(const QString& type, const XMLNode& node) override;
    // Nothing without a host. Reads CELLAUTOHEIGHT, HEADERAUTOHEIGHT and COLAUTOWIDTH.
    void LoadFormat() override;
    void UnLoadFormat() override;
    // The format text with the stored view: a GRID element under FORMAT holding the order of the
    // rows and the card width as Base64 text.
    QString GetFormatStr() override;
    // The stored view of a format text's GRID element; groups end collapsed and not always
    // expanded. Any error (no XML, a layout that cannot be read) goes to the caller.
    void RestoreView(const QString& text) override;
    void SetColDefaultWidth();
    // Cards answer no formula values, no visible rows and no neighbours.
    QString GetSelectedExpValues(const QString&) { return QString(); }
    PPDataSetCObject* getNextNeighborCol(PPDataSetCObject*) { return nullptr; }
    // The record index at the offset from the focused card, -1 outside the records.
    int getRelativeRec(int offset);
    void AlwaysExpandGroup(bool on) { AlwaysExpanded = on; }
    void ChangeFullExpand(bool expand) { FullExpanded = expand; }
    void SetMenu(bool on);
    void AddFilterMenu();
    void CreateEditMenu();
    void SetEditMenuStatus(bool on);
    void EventEditMenuPopup(const QPoint& globalPos);
    void EventRestoreDefaultView();
    void EventSaveDefaultView();
    void EventRestoreView();
    void EventSaveView();
    void EventInsertRow();
    void EventAppendRow();
    // Refused with "记录不允许删除" when a selected card fails the delete condition.
    void EventDeleteRow();
    void DisplayReocrdMessage();
    QString RecordMessage();

    // Keys as Windows key codes: the service hears them first (the object's, when there is one);
    // then Enter, Shift+Enter, Down, Insert and Delete as the class comment says. 0: consumed.
    using PPDataSetCFormat::EventColKeyDown;
    void EventColKeyDown(PPDataSetCObject* object, unsigned short& key, Qt::KeyboardModifiers shift) override;
    void EventViewKeyDown(unsigned short& key, Qt::KeyboardModifiers shift);
    void EventViewKeyUp(unsigned short& key, Qt::KeyboardModifiers shift);
    void EventViewClicked(int recordIndex, PPDataSetCObject* object, bool twice);
    // The colours of a cell as the card paints it: a record's colour counts only above 0.
    void OnDrawCell(int recordIndex, const CardViewRow& row, QColor& back, QColor& font) const;

    // The view's rows, in format order; the row that has the focus (null: none).
    const std::vector<std::unique_ptr<CardViewRow>>& ViewRows() const { return rows_; }
    CardViewRow* FocusedRow() const;
    // The view's rows in the order they show (places in ViewRows).
    QVector<int> RowOrder() const { return rowOrder_; }
    void SetRowOrder(const QVector<int>& order);
    // A card row's setting changed: the cards in sight show it.
    void RowsChanged();
    // The view, once a host was given (null before): a scroll area whose viewport holds the cards
    // in sight.
    QAbstractScrollArea* GetCardView() const { return view_.get(); }
    // The card of a record index while it is in sight (else null), and the editor of a row on it.
    QWidget* CardWidget(int recordIndex) const;
    QWidget* CardEditor(int recordIndex, const QString& code) const;
    // The card's place in the viewport, in sight or not.
    QRect CardRect(int recordIndex) const;
    // The focused card's record index (-1: none) and the selection, in selection order.
    int FocusedRecord() const;
    QVector<int> SelectedRecords() const { return selected_; }
    bool MultiSelect() const { return GetReadOnly(); }
    // The record count that the cards show.
    int RecordCount() const { return rows_count_; }
    // The text a card shows for a row on a record.
    QString CellText(int recordIndex, const CardViewRow& row);
    QVField* CellField(int recordIndex, const CardViewRow& row);
    bool SetCellText(int recordIndex, const CardViewRow& row, const QString& text);
    bool EditableRow(const CardViewRow& row) const;
    PPDataSetColumnEQCardRow* RowObject(const CardViewRow& row) const;
    // The view's choice of focus: the record and the row.
    void FocusCell(int recordIndex, int rowPlace, bool select, bool extend);

    std::unique_ptr<QMenu> GridPopupMenu;
    std::unique_ptr<QMenu> EditMenu;
    QAction* DeleteRowItem = nullptr;
    QAction* AppendRowItem = nullptr;
    QAction* InsertRowItem = nullptr;
    bool EditMenuWanted = true;
    bool KeepViewOnEdit = false;
    bool FullExpanded = false;
    bool AlwaysExpanded = false;
    bool ColumnFiltering = true;
    bool CellAutoHeight = false;
    bool HeaderAutoHeight = false;
    bool ColAutoWidth = false;
    bool LayoutVertical = false;
    int CardWidth = 0;
    bool CardAutoWidth = true;
    QString CollapseCaption;
    QString ExpandCaption;
    static QString fXHCaption;
    static QString fCaptionRow;
    static QString fCaptionSelect;
    static QString fCaptionTotal;

private:
    QVTable* table() const;
    bool tableOpen() const;
    bool rowsChangedUnder();
    void reload();
    void readLayout();
    int addRow(int index);
    void deleteSelectedRows();
    QString selectedTexts(const QString& fieldName);
    int rowPlaceOf(const QString& code) const;

    std::vector<std::unique_ptr<CardViewRow>> rows_; // the view's rows, in format order
    QVector<int> rowOrder_;
    PPOwned<QAbstractScrollArea> view_; // a CardView
    CardView* cardView() const;
    QVTable reader_; // the cards' reading cursor over the data set's rows
    int rows_count_ = 0;
    int focusedRow_ = -1; // place in rows_
    QVector<int> selected_;
    int disabled_ = 0;
    bool pending_ = false;
    bool following_ = false;
    bool loading_ = false;
    bool deleteEnabled_ = true;
    bool insertEnabled_ = true;
    bool editEnabled_ = false;
};
