#pragma once
// The grid format: the rows of a data-set service in a table view placed in the host widget. The
// view reads the rows as it paints them, through a cursor of its own over the data set's rows in
// the data set's order (the service's cursor does not move for it), and a sorting proxy maps the
// rows shown to record indexes. Columns come from the format text's OBJECTs of TYPE "COL" (CODE,
// LABEL, WIDTH); a column whose field the data set lacks stays hidden. Keys (as Windows key codes),
// clicks, double clicks on titles and records, the focus leaving the view and selection changes
// are reported to the service; Insert and Down past the last row add rows, Delete (with or
// without Control) deletes the selected rows while the format is editable. A filter of one
// column's value hides the other rows in the proxy, so whatever counts the rows shown (the
// selection, printing) sees only those that pass.
#include "client/base/formats/PPDataSetCFormat.h"
#include "client/base/kernel/PPOwned.h"
#include "platform/QVTable.h"

#include <QHash>
#include <QPointer>
#include <QVector>

#include <memory>
#include <vector>

class PPDataSetColumnEQ;
class QAbstractItemModel;
class QAction;
class QMenu;
class QPoint;
class QItemSelection;
class QModelIndex;
class QTableView;
class QTransposeProxyModel;

class PPDataSetCFormatEQGrid : public PPDataSetCFormat {
    Q_OBJECT

public:
    explicit PPDataSetCFormatEQGrid(PPDomainDataSetSvr* service);
    // Takes the view out of its host first: the view never outlives the rows it reads.
    ~PPDataSetCFormatEQGrid() override;

    int GetKindCode() override { return 3; }
    bool IsGridFormat() override { return true; }

    void SetFormatStr(const QString& text) override;
    // The first host gets the view; a later one takes it over. None unbinds the handlers only.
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
    // Hold back (and then catch up with) the view's following of the rows; they nest.
    void DisableControls() override;
    void EnableControls() override;
    // Whether the view offers a filter per column; the verb "BrsColumnFiltering" toggles it.
    void SetColumnFiltering(bool on) { columnFiltering_ = on; }
    bool GetColumnFiltering() const { return columnFiltering_; }
    QString GetSelectedIDs() override;
    QString GetSelectedValues(const QString& code) override;
    QString GetSelectedRecNo() override;
    void SetSelectedRecNo(const QString& recNos) override;
    void ScrollToRec(int recNo) override;
    // Items of a column code, "=" and its width in pixels, in the order shown.
    QString getVisibleColumns() override;
    // Drops the view's own sorting: the rows show in the data set's new order.
    void DataSetSort(const QString& sortText) override;
    // "code=value": only the rows whose value of that column equals the value show, replacing
    // any earlier filter; the empty text shows every row again. A text of another form, or a
    // code of no column of the format, raises the error of the condition.
    void SetFilter(const QString& filter) override;
    // The search of a lookup: only the rows whose column holds the text (case ignored) show,
    // or, on a numeric column, whose value equals the text as a number (0 when it is none). It
    // replaces any earlier filter; an empty code or text shows every row again.
    void SetSearch(const QString& code, const QString& text) override;
    void setRowSelection(bool on) override;
    void SetEnableDelete(bool on) override;
    void SetEnableInert(bool on) override;
    void SetEnableEdit(bool on) override;
    QVector<int> GetViewRecordIndexes() override;

    // The column object of one OBJECT, by its TYPE and the DATATYPE of its field: DL a value
    // list, LOOKUP a lookup, a date field (11) a date, CBX a check box, DT a date, COLOR, IMG,
    // MEMO and RICH their editors, any other TYPE a text. Before a host is bound it raises
    // "必须首先设置控件才能创建列"; a field that the data-set definition names without a DATATYPE
    // raises "(*必须指定列的数据类型*)" with the service's ERI, " : " and the code. A field the
    // definition does not name at all makes a text column, hidden while the rows lack it.
    PPDataSetCObject* CreateObjectByType(const QString& type, const XMLNode& node) override;
    // Nothing without a host: the columns are made once one is bound. Reads the view's settings
    // CELLAUTOHEIGHT, HEADERAUTOHEIGHT, COLAUTOWIDTH, DATAROWHEIGHT and SORTABLE.
    void LoadFormat() override;
    // A field's change colours the current record again; a move to another record (no field)
    // only colours a record that holds no colours yet, so scrolling evaluates nothing.
    void updateCellColor(QVField* field) override;
    // The format text with the stored view: a GRID element under FORMAT (added once, updated
    // afterwards) holding the view's layout (column order, widths, shown columns, sorting, the
    // filter) as Base64 text, and COLFILTER, ALWAYSEXPAND and EXPENDALL. Before a host is bound
    // the text as set.
    QString GetFormatStr() override;
    // The layout of the GRID element of a format text; none or a blank one changes nothing. A
    // layout that cannot be read is reported ("恢复格式错误") and the grid goes on; a text that is
    // no XML raises the parser's error.
    void RestoreView(const QString& text) override;
    // The formula's value on every selected record, "~"-joined; the cursor goes back after.
    QString GetSelectedExpValues(const QString& formula);
    void AlwaysExpandGroup(bool on);
    void ChangeFullExpand(bool expand);
    // Groups the rows by the column of the code (the header's menu 按此列分组): one group row per
    // text of the column, ordered by its value, its rows under it while it is expanded; the empty
    // code (取消分组) shows the rows without groups. A code of no column changes nothing.
    void SetGroupColumn(const QString& code);
    QString GetGroupColumn() const;
    // Rows of the view (counted from 0): whether one is a group row, its text ("状态 : 审 (2)"),
    // and expanding or collapsing its group (a click on the group row does the same).
    bool IsGroupRow(int viewRow) const;
    QString GetGroupText(int viewRow) const;
    void ToggleGroup(int viewRow);
    // Toggles meant for menu items: column filtering, keeping groups expanded, and expanding or
    // collapsing every group by the item's caption (ExpandCaption or CollapseCaption + "(&E)").
    void EventFilterMenuClicked(QAction* item);
    void EventAlwaysExpandGroup(QAction* item);
    void EventChangeFullExpand(QAction* item);
    // The header's menu with the format submenu (while the service has a format path) and, while
    // wanted, the edit menu of the rows; false frees both.
    void SetMenu(bool on);
    void AddFilterMenu();
    void CreateEditMenu();
    // true: a fresh edit menu for the rows (only once the header's menu exists); false frees it.
    void SetEditMenuStatus(bool on);
    // The edit menu at the screen position, its items enabled by the service's flags; nothing
    // while the format is read-only.
    void EventEditMenuPopup(const QPoint& globalPos);
    void EventRestoreDefaultView();
    void EventSaveDefaultView();
    void EventRestoreView();
    void EventSaveView();
    void EventInsertRow();
    void EventAppendRow();
    // Refused with "记录不允许删除" when a selected record fails the delete condition.
    void EventDeleteRow();
    // Status line panel 1: row, "/", total and the selected rows ("5行/共120行   选择1").
    void DisplayReocrdMessage();
    // The text of the status line as DisplayReocrdMessage writes it.
    QString RecordMessage();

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
    int DataRowHeight = 0;
    QString CollapseCaption;
    QString ExpandCaption;
    static QString fXHCaption;
    static QString fCaptionRow;
    static QString fCaptionSelect;
    static QString fCaptionTotal;

    // The view, once a host was given (null before).
    QTableView* GetGridView() const;
    // The footer strip under the view: the sums of the columns with a SUMARY over the rows shown,
    // each under its column; shown only while a column has one (null before a host was given).
    QWidget* GetFooter() const;
    // The footer's text under the column of the code: its sum by its SUMFORMAT (else the OBJECT's
    // display format, else the plain number); empty for a column without a sum.
    QString GetFooterText(const QString& code);
    bool GetSortable() const { return sortable_; }

    // The key routine of the view: the service hears the key first; then Enter and Shift+Enter
    // move between the editable columns, Down past the last row and Insert add a row, Delete
    // removes the selected rows. A key set to 0 is consumed.
    using PPDataSetCFormat::EventColKeyDown;
    using PPDataSetCFormat::EventColKeyUp;
    void EventColKeyDown(const QString& column, unsigned short& key, Qt::KeyboardModifiers shift);
    void EventColKeyUp(const QString& column, unsigned short& key, Qt::KeyboardModifiers shift);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A column of the view: the field it shows, its title and width (0: the view's default).
    struct GridColumn {
        QString code;
        QString caption;
        int width = 0;
        bool editable = true;
        PPDataSetColumnEQ* object = nullptr; // the column object; none for made columns
    };
    // The columns of the format text, in order.
    virtual QVector<GridColumn> formatColumns();
    // Cards: records as columns of the view, fields as its rows.
    void setTransposed(bool on) { transposed_ = on; }
    // The format text as set, without the stored view.
    QString formatText() { return PPDataSetCFormat::GetFormatStr(); }

private:
    class Model;
    class Proxy;
    class View;
    class Footer;
    class Groups;
    class Indicator;
    class Titles;
    struct SearchValues;
    friend class Model;
    friend class Proxy;
    friend class View;
    friend class Footer;
    friend class Groups;
    friend class Indicator;
    friend class Titles;

    struct Column {
        GridColumn layout;
        int field = -1;          // index in the data set's fields, -1: the data set lacks it
        bool expression = false; // shown through a formula over its record
        bool numeric = false;
        bool dayOnly = false; // a date and time without a display format shows its day
        bool status = false;  // ESTATUS or XSTATUS: shown by the service's status names
    };

    QVTable* table() const;
    bool tableOpen() const;
    // Whether the rows, their order or their filter changed since the reading cursor was set up.
    bool rowsChanged();
    // Resets the model over the data set's rows as they are now.
    void reload();
    void rebuildColumns();
    void fillEditableList(const QVector<GridColumn>& columns);
    void applyColumns();
    void followCurrentRecord();
    void applyReadOnly();
    // The layout of the view as the stored view's JSON text, and back.
    QString viewLayout();
    // The formula's value on each selected record (the current one without a selection).
    QString selectedFormulaValues(const QString& formula);
    void applyViewLayout(const QString& json);
    // The view's row heights and column widths by the format's settings.
    void applyViewSettings();
    // Answers of the model.
    int recordCount() const { return rows_; }
    QString cellText(int row, int column);
    void computeFormulaTexts(int row);
    QVariant cellSortValue(int row, int column);
    // Whether the record passes the filter (every record does without one).
    bool rowPasses(int row);
    // Whether a value of the filter's column passes it.
    bool valuePasses(QVField* field);
    // Which records pass the search, from the searched column's values read once per version of
    // the rows (read again when the rows, their order or the column changed).
    const std::vector<char>& searchPasses(int field);
    // Narrows the view to the filter as it is now: the proxy maps its rows once, and the
    // selected rows and the current row that still show stay so.
    void sift();
    bool filterActive() const { return filterColumn_ >= 0; }
    // The filter's column among the columns shown (-1: none or not among them) and the rows
    // sifted again.
    void resolveFilterColumn();
    // Whether the view shows every record in record order: no own sorting, no filter.
    bool inRecordOrder() const;
    bool cellEditable(int column) const;
    bool setCellText(int row, int column, const QString& text);
    // Check boxes, per-record colours and hints of a cell, from the column object.
    QVariant cellLook(int row, int column, int role);
    bool isCheckColumn(int column) const;
    bool setCellCheck(int row, int column, Qt::CheckState state);
    PPDataSetColumnEQ* columnObject(int column) const;
    // The field of a column at a row, read through the reading cursor (or the edited record).
    QVField* cellField(int row, int column);
    // Rows, indexes and selections of the view in the proxy's rows.
    QAbstractItemModel* viewModel() const;
    int proxyRowOf(const QModelIndex& viewIndex) const;
    int columnOf(const QModelIndex& viewIndex) const;
    QModelIndex viewIndex(int proxyRow, int column) const;
    int recordOfProxyRow(int proxyRow) const;
    int proxyRowOfRecord(int record) const;
    QVector<int> selectedProxyRows() const;
    QItemSelection selectionOf(QVector<int> proxyRows) const;
    QVector<int> selectedRecords() const;
    QString selectedTexts(const QString& fieldName);
    int columnIndex(const QString& code) const;
    QString columnCodeAt(const QModelIndex& viewIndex) const;
    QVField* tableField(const QString& code) const;
    // What the view reports.
    bool viewKeyPress(int qtKey, Qt::KeyboardModifiers modifiers);
    void viewKeyRelease(int qtKey, Qt::KeyboardModifiers modifiers);
    bool viewTabOut(bool forward);
    void viewClicked(const QModelIndex& index, bool twice);
    void viewTitleDoubleClicked(int section);
    void viewCurrentChanged(const QModelIndex& current);
    // The header menu's items that group the rows.
    void addGroupMenu();
    // The footer's sums, added up again when next asked for.
    void sumsChanged();
    const QVector<double>& footerSums();
    QString footerText(int column);
    bool hasSums() const;
    // Row operations through the service.
    int addRow(int index);
    void deleteSelectedRows();
    QString nextEditableColumn(const QString& code, bool forward);

    std::unique_ptr<Model> model_;
    std::unique_ptr<Proxy> proxy_;
    std::unique_ptr<Groups> groups_; // over the proxy: the rows the view shows
    QString groupCode_;              // the group column's code, empty without groups
    int menuColumn_ = -1;            // the column whose title opened the header's menu
    QAction* groupItem_ = nullptr;   // the header menu's grouping items
    QAction* ungroupItem_ = nullptr;
    QAction* expandItem_ = nullptr;
    QAction* alwaysExpandItem_ = nullptr;
    std::unique_ptr<QTransposeProxyModel> transpose_; // cards only
    PPOwned<View> view_;                              // on the host widget; goes with the format or with the host
    PPOwned<Footer> footer_;                          // under the view, on the same host
    QVector<double> sums_;                            // by column; the columns without a sum hold 0
    bool sumsValid_ = false;
    QVector<Column> columns_;
    QVTable reader_; // the reading cursor over the data set's rows, in its order
    int rows_ = 0;
    QHash<qint64, QString> formulaTexts_; // texts of formula columns by row and column
    QString filterCode_;                  // the filter's column code, empty without a filter
    QString filterValue_;
    bool filterContains_ = false; // the filter is a search: "contains" on texts
    int filterColumn_ = -1;       // index in columns_ while the filter acts
    std::unique_ptr<SearchValues> search_;
    int disabled_ = 0;
    bool pending_ = false;
    bool walking_ = false;   // the format itself moves the data set's cursor
    bool following_ = false; // the view follows the data set's cursor
    bool transposed_ = false;
    bool sortable_ = true;
    bool rowSelection_ = true;
    bool deleteEnabled_ = true;
    bool insertEnabled_ = true;
    bool editEnabled_ = false;
    bool columnFiltering_ = false;
};
