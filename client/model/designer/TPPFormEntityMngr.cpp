/*
 * Builds a modal form for editing one entity's definition and moves that definition between the
 * controls and an XML document. The constructor lays out the controls, copies the DEF.ENTITY.DEFS
 * part of the entity item into the working document defs_ and then loads the controls from it.
 * Handlers change defs_ only; the entity item changes when SaveDefinition replaces its DEFS node
 * and stores it, on a save button or on closing. The controls must exist before the first load,
 * and defs_ must live as long as a handler can run.
 */
#include "client/model/designer/TPPFormEntityMngr.h"

#include "client/base/server/PPEnterpriseServer.h"
#include "client/model/designer/PPDomainModelItem.h"
#include "client/model/designer/PPStringGrid.h"
#include "core/base/PCXML.h"
#include "core/gui/QVUserInteraction.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <sstream>

namespace {

const QString kCaption = QStringLiteral("系统信息");
// These are the only two answers treated as a refusal; FormCloseQuery and confirmed take every
// other value as yes.
constexpr int kNo = 7;
constexpr int kCancel = 2;

// Only the word TRUE switches a flag on, so an empty or unknown value reads as off.
bool flagOf(const QString& value) {
    return qv::upTrim(value) == QLatin1String("TRUE");
}

// Both states are written out, so a cleared box is stored as FALSE and flagOf reads it back as
// off.
QString flagText(bool on) {
    return on ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

// A text field whose typing comes out in upper case, as the codes are kept.
void typeUpperCase(QLineEdit* edit) {
    // textEdited is emitted for the user's typing and not for setText, so the setText below does
    // not call this handler again. For the same reason a text loaded by code keeps its case.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        // setText moves the cursor to the end, so the position is kept and restored; otherwise
        // typing in the middle of a code would jump to its end after one letter.
        const int at = edit->cursorPosition();
        edit->setText(text.toUpper());
        edit->setCursorPosition(at);
    });
}

// The controls that the form names: each made with its name as objectName, labelled when it is a
// field, and laid out in rows of a grid from left to right.
class Rows {
public:
    // The helper is needed only while a panel is laid out. The grid and the controls belong to the
    // parent widget through Qt's ownership, so a Rows object may be a local variable.
    explicit Rows(QWidget* parent, int pairsPerRow = 3)
        : parent_(parent), layout_(new QGridLayout(parent)), per_(pairsPerRow) {}

    // Each pair takes two grid columns, the label at col_ * 2 and the control right after it. With
    // three pairs to a row, the third label is in column 4 and its control in column 5. Without a
    // label the first cell stays empty, so that controls still line up with those in other rows.
    template <typename W> W* field(const char* name, const QString& label, W* widget) {
        widget->setObjectName(QLatin1String(name));
        if (!label.isEmpty())
            layout_->addWidget(new QLabel(label, parent_), row_, col_ * 2);
        layout_->addWidget(widget, row_, col_ * 2 + 1);
        next();
        return widget;
    }
    QLineEdit* edit(const char* name, const QString& label, bool upper = false, bool readOnly = false) {
        auto* e = field(name, label, new QLineEdit(parent_));
        if (upper)
            typeUpperCase(e);
        // Read-only stops the user's typing alone; code can still fill the field with setText.
        e->setReadOnly(readOnly);
        return e;
    }
    QComboBox* combo(const char* name, const QString& label, bool editable = true) {
        auto* c = new QComboBox(parent_);
        c->setEditable(editable);
        // The width follows the minimum length set next and not the longest item, so long table or
        // column names do not widen the panel.
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(8);
        if (editable)
            c->setInsertPolicy(QComboBox::NoInsert);
        // The list changes only through code: with NoInsert, Enter on a typed text does not add it
        // as an item. LoadDefinition counts the items of db_TableName as tables and relies on
        // this.
        return field(name, label, c);
    }
    QCheckBox* check(const char* name, const QString& caption) {
        return field(name, QString(), new QCheckBox(caption, parent_));
    }
    QPushButton* button(const char* name, const QString& caption) {
        return field(name, QString(), new QPushButton(caption, parent_));
    }
    QSpinBox* spin(const char* name, const QString& label, int low, int high) {
        auto* s = new QSpinBox(parent_);
        // A new spin box holds 0 and setRange pulls the value into the range, so a field from 1 to
        // 100 starts at 1.
        s->setRange(low, high);
        return field(name, label, s);
    }
    // A widget across the whole width on a row of its own.
    template <typename W> W* wide(const char* name, W* widget, int stretch = 1) {
        // A started row is closed first. After a full row next() has already moved on and col_ is
        // 0, so no row is skipped.
        if (col_ > 0)
            newRow();
        widget->setObjectName(QLatin1String(name));
        // The span covers the label and control columns of a whole row: per_ is 4 on the report
        // tab, so the widget crosses 8 grid columns.
        layout_->addWidget(widget, row_, 0, 1, per_ * 2);
        layout_->setRowStretch(row_, stretch);
        newRow();
        return widget;
    }
    // This advances even from an empty row, so a call straight after wide() or a full row leaves a
    // row number unused.
    void newRow() {
        ++row_;
        col_ = 0;
    }
    QGridLayout* layout() const { return layout_; }

private:
    void next() {
        if (++col_ >= per_)
            newRow();
    }
    QWidget* parent_;
    QGridLayout* layout_;
    int per_;
    int row_ = 0;
    // Counts pairs, not grid columns, and stays below per_ between calls, because next() wraps as
    // soon as it reaches per_.
    int col_ = 0;
};

QListWidget* checkList(QWidget* parent, const char* name) {
    auto* list = new QListWidget(parent);
    list->setObjectName(QLatin1String(name));
    // With sorting on, an item goes to its sorted place when it is added or renamed, so a row
    // number says nothing about the order of insertion.
    list->setSortingEnabled(true);
    // Two columns: the items run down and wrap into the next column.
    list->setFlow(QListView::TopToBottom);
    list->setWrapping(true);
    // Lays the items out again when the list is resized; otherwise the wrapping would stay as it
    // was first computed.
    list->setResizeMode(QListView::Adjust);
    return list;
}

PPStringGrid* columnGrid(QWidget* parent, const char* name) {
    auto* grid = new PPStringGrid(parent);
    grid->setObjectName(QLatin1String(name));
    grid->SetColMoving(true);
    // Any trigger opens the cell editor, a change of the current cell included, so cells can be
    // filled one after another without a double click.
    grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    return grid;
}

QPlainTextEdit* memo(QWidget* parent, const char* name) {
    auto* m = new QPlainTextEdit(parent);
    m->setObjectName(QLatin1String(name));
    return m;
}

} // namespace

// The first argument is ignored and the window gets no parent. Without an entity item the form
// still opens, on an empty DEFS and with no enterprise code taken over.
TPPFormEntityMngr::TPPFormEntityMngr(QObject*, PPDomainModelItem* entityItem)
    : PPWindow(nullptr), entityItem_(entityItem) {
    setObjectName(QStringLiteral("TPPFormEntityMngr"));
    setWindowTitle(QStringLiteral("PPFormEntityMngr"));
    setModal(true);
    resize(898, 532);
    // Must come before FormCreate, which writes into the controls made here.
    buildForm();
    if (entityItem_)
        enterpriseCode_ = entityItem_->EnterpriseCode();
    // The entity's definition holds at least an empty DEFS from now on (in memory).
    const XMLNode stored = entityItem_ && entityItem_->XML
                               ? entityItem_->XML->GetNodeByPath(QStringLiteral("DEF.ENTITY.DEFS"))
                               : XMLNode();
    // The text is parsed into a document of its own, so edits to defs_ do not reach the entity
    // item until SaveDefinition copies them back.
    defs_ = std::make_unique<PCXML>(stored ? stored.XML() : QStringLiteral("<DEFS/>"));
    FormCreate();
}

TPPFormEntityMngr::~TPPFormEntityMngr() {
    FormDestroy();
}

// Needs both the controls and defs_, since LoadDefinition uses them without a check.
void TPPFormEntityMngr::FormCreate() {
    LoadDefinition();
    LoadPostingList();
    LoadReportDefinition();
}

// Runs from the destructor, before the base class deletes the child controls. defs_ is null
// afterwards, so nothing that reads the definition may be called any more.
void TPPFormEntityMngr::FormDestroy() {
    defs_.reset();
}

// Cancel keeps the window open, No closes it and drops what was not saved, and any other answer
// saves first. If the save throws, true is not returned and the caller does not close.
bool TPPFormEntityMngr::FormCloseQuery() {
    const int answer = QVUserInteraction::current().messageBox(QStringLiteral("是否保存实体定义"), kCaption, 3);
    if (answer == kCancel)
        return false;
    if (answer != kNo)
        SaveDefinition();
    return true;
}

bool TPPFormEntityMngr::confirmed(const QString& text, const QString& caption) {
    const int answer = QVUserInteraction::current().messageBox(text, caption, 4);
    return answer != kNo && answer != kCancel;
}

// Qt sends both Escape and the window's close button of a dialog through reject, so the question
// about saving is asked here for either way out.
void TPPFormEntityMngr::reject() {
    // Starts as false so that a save that fails inside the action leaves it false and the window
    // open.
    bool close = false;
    // A failing save is shown and keeps the window open.
    PPRunUserAction([&] { close = FormCloseQuery(); });
    // The base class's reject does the closing; calling the form's own would ask the question
    // again without end.
    if (close)
        QDialog::reject();
}

PPEnterpriseServer& TPPFormEntityMngr::server() const {
    return PPEnterpriseServer::of(enterpriseCode_);
}

// ---- the working definition ----

void TPPFormEntityMngr::writeHeader() {
    // Only the attributes of the root are written; tables, columns and statements in defs_ stay as
    // they are. The code is put in upper case again because a text set by LoadDefinition does not
    // pass through the handler that does so while typing.
    const XMLNode root = defs_->DocumentElement();
    root.SetAttribute(QStringLiteral("CODE"), qv::upTrim(ed_EntityCode->text()));
    root.SetAttribute(QStringLiteral("NAME"), qv::trimStr(ed_EntityName->text()));
    root.SetAttribute(QStringLiteral("TYPE"), qv::trimStr(ed_EntityType->text()));
    root.SetAttribute(QStringLiteral("DOUBLEEDIT"), flagText(cbx_DoubleEdit->isChecked()));
    root.SetAttribute(QStringLiteral("SHOWXSTATUS"), flagText(cbx_ShowXStatus->isChecked()));
    root.SetAttribute(QStringLiteral("TRAN"), flagText(cbx_GenerateTran->isChecked()));
}

// Skips an empty code and one already listed. The comparison respects case, so MAINDS is not added
// twice but mainds would be a separate entry. LoadDefinition does not empty this list, so repeated
// loads depend on the check.
void TPPFormEntityMngr::addDataSetChoice(const QString& code) {
    if (!code.isEmpty() && db_DataSet->findText(code, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0)
        db_DataSet->addItem(code);
}

// Reloads the controls from defs_, so header fields typed since the last writeHeader are replaced.
void TPPFormEntityMngr::LoadDefinition() {
    const XMLNode root = defs_->DocumentElement();
    ed_EntityCode->setText(root.Attributes(QStringLiteral("CODE")));
    ed_EntityName->setText(root.Attributes(QStringLiteral("NAME")));
    ed_EntityType->setText(root.Attributes(QStringLiteral("TYPE")));
    cbx_DoubleEdit->setChecked(flagOf(root.Attributes(QStringLiteral("DOUBLEEDIT"))));
    cbx_ShowXStatus->setChecked(flagOf(root.Attributes(QStringLiteral("SHOWXSTATUS"))));
    cbx_GenerateTran->setChecked(flagOf(root.Attributes(QStringLiteral("TRAN"))));
    // The list is emptied; the field keeps the table it names.
    const QString field = db_TableName->currentText();
    // clear() also wipes the text of an editable combo box, which is why the text was taken out
    // first.
    db_TableName->clear();
    // Restored here as well as after the loop, because a definition without TABLES returns before
    // the second restore.
    db_TableName->setEditText(field);
    const XMLNode tables = defs_->GetSubNode(QStringLiteral("TABLES"));
    if (!tables)
        return;
    // Text and comments between the elements are passed over, and the element name is compared
    // without regard to case.
    for (XMLNode table = tables.FirstChild(); table; table = table.NextSibling()) {
        if (!table.IsElement() || qv::upTrim(table.NodeName()) != QLatin1String("TABLE"))
            continue;
        db_TableName->addItem(table.Attributes(QStringLiteral("CODE")));
        // A table's own data set becomes a choice on the attendee tab, beside the fixed MAINDS and
        // SUBDS.
        addDataSetChoice(qv::trimStr(table.Attributes(QStringLiteral("DSCODE"))));
    }
    // Adding the first item to an empty combo box selects it and overwrites the text. This selects
    // the table that was named or, if it is no longer listed, passes -1, which clears the text;
    // the next line puts the name back in either case.
    db_TableName->setCurrentIndex(db_TableName->findText(field, Qt::MatchFixedString | Qt::MatchCaseSensitive));
    db_TableName->setEditText(field);
    ColumnsToGrid(defs_->GetSubNode(QStringLiteral("MAIN.COLUMNS")), sg_Main);
    setMemoText(mem_MainTable, defs_->GetNodeByPath(QStringLiteral("MAIN.SQL")).Text());
    ColumnsToGrid(defs_->GetSubNode(QStringLiteral("DETAIL.COLUMNS")), sg_Detail);
    setMemoText(mem_Detail, defs_->GetNodeByPath(QStringLiteral("DETAIL.SQL")).Text());
    // The list was emptied above, so its count is the number of TABLE elements. With one table the
    // sub-table grid and memo are left untouched; from two on they are loaded.
    if (db_TableName->count() >= 2) {
        ColumnsToGrid(defs_->GetSubNode(QStringLiteral("SUB.COLUMNS")), sg_Sub);
        setMemoText(mem_SubTable, defs_->GetNodeByPath(QStringLiteral("SUB.SQL")).Text());
    }
}

// The header fields go into defs_ first so that the text taken next contains them. Without an
// entity item, or without its XML, the method ends there and nothing is stored.
void TPPFormEntityMngr::SaveDefinition() {
    writeHeader();
    const QString text = defs_->documentText();
    if (!entityItem_ || !entityItem_->XML)
        return;
    // The whole DEFS node is exchanged for the text, so the item and defs_ remain separate
    // documents. The item's XML already holds the new definition when FormatAndSave runs, even if
    // that call then fails.
    PCXML::ReplaceNode(entityItem_->XML->GetNodeByPath(QStringLiteral("DEF.ENTITY.DEFS")), text);
    entityItem_->FormatAndSave();
}

// Takes the header fields into the working definition only; the entity item is not stored until a
// save.
void TPPFormEntityMngr::cxButton34Click() {
    writeHeader();
}

void TPPFormEntityMngr::cxButton35Click() {
    LoadDefinition();
}

// Also serves cxButton6 on the report tab, so saving there writes the header fields of the first
// tab too.
void TPPFormEntityMngr::cxButton9Click() {
    SaveDefinition();
}

void TPPFormEntityMngr::cb_FreshDefXMLClick() {
    // The declaration, then the document indented by two blanks a level, as it reads best; the
    // indentation is no content, so replacing the definition from this text keeps the document.
    std::ostringstream out;
    // Printing the root element alone leaves out the declaration, which is therefore taken from
    // documentText below. The bytes are written as UTF-8 and read back as such.
    defs_->DocumentElement().node().print(out, "  ", pugi::format_indent, pugi::encoding_utf8);
    const QString plain = defs_->documentText();
    // Keeps the first line with its line break. If the text has no line break, indexOf gives -1,
    // the length becomes 0 and nothing is put in front.
    setMemoText(mem_Def, plain.left(plain.indexOf(QLatin1Char('\n')) + 1) + QString::fromUtf8(out.str()));
}

void TPPFormEntityMngr::cxButton4Click() {
    if (!confirmed(QStringLiteral("是否更新所有定义"), kCaption))
        return;
    // Text that is not well-formed keeps the document as it was.
    PCXML check(qv::trimStr(mem_Def->toPlainText()));
    // The parsed copy's own text is loaded, not the typed one, so defs_ receives only what has
    // been parsed. The other tabs are not refreshed here; LoadDefinition does that for its
    // controls.
    defs_->LoadFromXML(check.documentText());
}

// Gives the lines with a lone carriage return between them, the form that setMemoText turns back:
// "a", CR, "b" is shown as two lines and read again as the same text.
QString TPPFormEntityMngr::memoText(const QPlainTextEdit* memo) {
    QString text = memo->toPlainText();
    text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    return text;
}

void TPPFormEntityMngr::setMemoText(QPlainTextEdit* memo, const QString& text) {
    QString shown = text;
    // The pair must be replaced before the single carriage return; in the other order a CR LF
    // would become two line breaks and show an empty line.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    memo->setPlainText(shown);
}

// ---- the form ----

void TPPFormEntityMngr::buildForm() {
    auto* layout = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    // The object name differs from the member's name, so a search by name has to use PageControl1.
    PageControl->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(PageControl);
    PageControl->addTab(buildBasicTab(), QStringLiteral("基本信息"));
    PageControl->addTab(buildAttendeeTab(), QStringLiteral("参与/计算"));
    PageControl->addTab(buildTranTab(), QStringLiteral("记账"));
    PageControl->addTab(buildReportTab(), QStringLiteral("报表实体"));
    PageControl->addTab(buildResultTab(), QStringLiteral("内容定义结果"));
    // Comes last because buildAttendeeTab connects no handlers itself and its controls have to
    // exist first.
    bindAttendeeTab();
}

// Makes the controls of the tab first and connects the handlers at the end, when the members they
// are connected through have been set.
QWidget* TPPFormEntityMngr::buildBasicTab() {
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);

    auto* head = new QGroupBox(QStringLiteral("实体信息"), tab);
    Rows h(head, 4);
    ed_EntityCode = h.edit("ed_EntityCode", QStringLiteral("实体代码"), true);
    ed_EntityName = h.edit("ed_EntityName", QStringLiteral("名称"));
    ed_EntityType = h.edit("ed_EntityType", QStringLiteral("类型"));
    h.newRow();
    cbx_DoubleEdit = h.check("cbx_DoubleEdit", QStringLiteral("双编辑"));
    cbx_ShowXStatus = h.check("cbx_ShowXStatus", QStringLiteral("ShowXStatus"));
    cbx_GenerateTran = h.check("cbx_GenerateTran", QStringLiteral("记账"));
    cbx_comment = h.check("cbx_comment", QStringLiteral("评"));
    // Starts checked and is neither loaded by LoadDefinition nor written by writeHeader, so the
    // choice is not kept with the definition's header.
    cbx_comment->setChecked(true);
    cxButton34 = h.button("cxButton34", QStringLiteral("更新"));
    cb_Generate = h.button("cb_Generate", QStringLiteral("生成(&G)"));
    cxButton35 = h.button("cxButton35", QStringLiteral("刷新"));
    cxButton9 = h.button("cxButton9", QStringLiteral("保存"));
    layout->addWidget(head);

    auto* split = new QSplitter(Qt::Horizontal, tab);
    // A widget created with the splitter as its parent becomes the next pane, so the order of
    // creation is the order from left to right.
    auto* tablePanel = new QGroupBox(QStringLiteral("表"), split);
    Rows t(tablePanel, 2);
    db_TableName = t.combo("db_TableName", QStringLiteral("表名称"));
    cb_PromptForTable = t.button("cb_PromptForTable", QStringLiteral("选表"));
    db_IDCol = t.combo("db_IDCol", QStringLiteral("标识列"));
    cxButton2 = t.button("cxButton2", QStringLiteral("上移"));
    ed_dsname = t.edit("ed_dsname", QStringLiteral("数据集代码"));
    cb_SaveTableDef = t.button("cb_SaveTableDef", QStringLiteral("更新(&S)"));
    cxButton21 = t.button("cxButton21", QStringLiteral("全选"));
    cb_DeleteTable = t.button("cb_DeleteTable", QStringLiteral("删除(&S)"));
    cxButton27 = t.button("cxButton27", QStringLiteral("全不选"));
    cbl_TableCols = t.wide("cbl_TableCols", checkList(tablePanel, "cbl_TableCols"));

    auto* refPanel = new QGroupBox(QStringLiteral("参照"), split);
    Rows r(refPanel, 2);
    db_RefAlias = r.combo("db_RefAlias", QStringLiteral("别名"));
    cxButton30 = r.button("cxButton30", QStringLiteral("添加"));
    db_AttColList = r.combo("db_AttColList", QStringLiteral("列"));
    cxButton3 = r.button("cxButton3", QStringLiteral("上移"));
    db_AttRefTableList = r.edit("db_AttRefTableList", QStringLiteral("表"));
    cbx_RefLeftJoin = r.check("cbx_RefLeftJoin", QStringLiteral("左外连接"));
    db_AttRefColList = r.edit("db_AttRefColList", QStringLiteral("引用列"));
    r.newRow();
    cb_RefUpdate = r.button("cb_RefUpdate", QStringLiteral("更新(&U)"));
    cb_RefDelete = r.button("cb_RefDelete", QStringLiteral("删除(&D)"));
    clb_RefCols = r.wide("clb_RefCols", checkList(refPanel, "clb_RefCols"));

    PartTabs = new QTabWidget(split);
    PartTabs->setObjectName(QStringLiteral("PageControl2"));
    // Each row gives the caption, the memo, the grid, then the buttons for generating, parsing,
    // saving and the "only" action with its caption. The row's index also picks the members in the
    // three arrays below, so a change of order has to be made in all of them.
    const PartNames parts[] = {
        {"主表", "mem_MainTable", "sg_Main", "cb_GeneratMainTableSQL", "cxButton5", "cxButton10", "cxButton38",
         "仅生成主/浏览"},
        {"子表", "mem_SubTable", "sg_Sub", "cxButton8", "cxButton22", "cxButton23", "cxButton39", "仅生成子"},
        {"明细", "mem_Detail", "sg_Detail", "cxButton12", "cxButton15", "cxButton24", "cxButton40", "仅生成明细"},
        {"其他数据集", "mem_sql", "sg_ds", "cxButton41", "cxButton42", "cxButton43", "cxButton44", "仅生成子"},
    };
    // Holds the addresses of the members, which buildPartTab fills through its reference
    // parameters; the members have no value yet at this point.
    QPlainTextEdit** memos[] = {&mem_MainTable, &mem_SubTable, &mem_Detail, &mem_sql};
    PPStringGrid** grids[] = {&sg_Main, &sg_Sub, &sg_Detail, &sg_ds};
    QPushButton** generators[] = {&cb_GeneratMainTableSQL, &cxButton8, &cxButton12, &cxButton41};
    for (int i = 0; i < 4; ++i)
        PartTabs->addTab(buildPartTab(parts[i], *memos[i], *grids[i], *generators[i]),
                         QString::fromUtf8(parts[i].caption));
    // Only the proportions at the start; the user can move the dividers.
    split->setSizes({240, 240, 420});
    layout->addWidget(split, 1);

    onAction(cxButton34, &QPushButton::clicked, [this] { cxButton34Click(); });
    onAction(cxButton35, &QPushButton::clicked, [this] { cxButton35Click(); });
    onAction(cxButton9, &QPushButton::clicked, [this] { cxButton9Click(); });
    onAction(cb_Generate, &QPushButton::clicked, [this] { cb_GenerateClick(); });
    onAction(cb_PromptForTable, &QPushButton::clicked, [this] { cb_PromptForTableClick(); });
    // The table field is confirmed by Enter (or by leaving it after an edit) and by a pick.
    onAction(db_TableName->lineEdit(), &QLineEdit::editingFinished, [this] {
        // editingFinished comes on Enter and on leaving the field. On Enter the field still has
        // the focus and the table is confirmed even if unchanged; on leaving, only a text the user
        // has typed counts, since setText clears the modified mark.
        QLineEdit* line = db_TableName->lineEdit();
        if (!line->hasFocus() && !line->isModified())
            return;
        // Cleared before the validation so that typing a name, pressing Enter and then leaving the
        // field confirms it once and not twice.
        line->setModified(false);
        db_TableNamePropertiesValidate();
    });
    // activated is emitted for the user's pick alone, so LoadDefinition can set the index without
    // starting a validation.
    onAction(db_TableName, &QComboBox::activated, [this] { db_TableNamePropertiesValidate(); });
    onAction(cxButton2, &QPushButton::clicked, [this] { cxButton2Click(); });
    onAction(cb_SaveTableDef, &QPushButton::clicked, [this] { cb_SaveTableDefClick(); });
    onAction(cb_DeleteTable, &QPushButton::clicked, [this] { cb_DeleteTableClick(); });
    onAction(cxButton21, &QPushButton::clicked, [this] { cxButton21Click(); });
    onAction(cxButton27, &QPushButton::clicked, [this] { cxButton27Click(); });
    // Unlike activated, this signal also follows a change made by code, so setting the alias there
    // runs the handler too.
    onAction(db_RefAlias, &QComboBox::currentTextChanged, [this] { db_RefAliasPropertiesChange(); });
    onAction(cxButton30, &QPushButton::clicked, [this] { cxButton30Click(); });
    onAction(cxButton3, &QPushButton::clicked, [this] { cxButton3Click(); });
    onAction(cb_RefUpdate, &QPushButton::clicked, [this] { cb_RefUpdateClick(); });
    onAction(cb_RefDelete, &QPushButton::clicked, [this] { cb_RefDeleteClick(); });
    onAction(cb_GeneratMainTableSQL, &QPushButton::clicked, [this] { cb_GeneratMainTableSQLClick(); });
    onAction(cxButton8, &QPushButton::clicked, [this] { cxButton8Click(); });
    onAction(cxButton12, &QPushButton::clicked, [this] { cxButton12Click(); });
    onAction(cxButton41, &QPushButton::clicked, [this] { cxButton41Click(); });
    // buildPartTab hands back only the generating button, so the other three of each page are
    // found by object name. A name here has to match one in parts exactly: findChild returns null
    // for an unknown one, and the connection needs a real button.
    const struct {
        const char* name;
        QPushButton** button;
        void (TPPFormEntityMngr::*handler)();
    } parseAndSave[] = {
        {"cxButton5", &cxButton5, &TPPFormEntityMngr::cxButton5Click},
        {"cxButton22", &cxButton22, &TPPFormEntityMngr::cxButton22Click},
        {"cxButton15", &cxButton15, &TPPFormEntityMngr::cxButton15Click},
        {"cxButton42", &cxButton42, &TPPFormEntityMngr::cxButton42Click},
        {"cxButton10", &cxButton10, &TPPFormEntityMngr::cxButton10Click},
        {"cxButton23", &cxButton23, &TPPFormEntityMngr::cxButton23Click},
        {"cxButton24", &cxButton24, &TPPFormEntityMngr::cxButton24Click},
        {"cxButton43", &cxButton43, &TPPFormEntityMngr::cxButton43Click},
        {"cxButton38", &cxButton38, &TPPFormEntityMngr::cxButton38Click},
        {"cxButton39", &cxButton39, &TPPFormEntityMngr::cxButton39Click},
        {"cxButton40", &cxButton40, &TPPFormEntityMngr::cxButton40Click},
        {"cxButton44", &cxButton44, &TPPFormEntityMngr::cxButton44Click},
    };
    for (const auto& b : parseAndSave) {
        *b.button = tab->findChild<QPushButton*>(QLatin1String(b.name));
        // Copied out because the table is a local array that is gone by the time a button is
        // clicked.
        const auto handler = b.handler;
        onAction(*b.button, &QPushButton::clicked, [this, handler] { (this->*handler)(); });
    }
    return tab;
}

// Fills the three reference parameters and returns a page without a parent; adding it to the tab
// widget passes on the ownership.
QWidget* TPPFormEntityMngr::buildPartTab(const PartNames& names, QPlainTextEdit*& sqlMemo, PPStringGrid*& grid,
                                         QPushButton*& generate) {
    // The statement over the whole width, its four buttons in a row below it, then the grid.
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);
    sqlMemo = memo(tab, names.memo);
    sqlMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(sqlMemo, 1);
    auto* buttons = new QHBoxLayout;
    auto addButton = [&](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, tab);
        b->setObjectName(QLatin1String(name));
        buttons->addWidget(b);
        return b;
    };
    generate = addButton(names.generate, QStringLiteral("生成(&T)"));
    addButton(names.parse, QStringLiteral("解析(&A)"));
    addButton(names.save, QStringLiteral("保存(&S)"));
    addButton(names.only, QString::fromUtf8(names.onlyCaption));
    layout->addLayout(buttons);
    grid = columnGrid(tab, names.grid);
    layout->addWidget(grid, 1);
    return tab;
}

QWidget* TPPFormEntityMngr::buildAttendeeTab() {
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);
    auto* attend = new QGroupBox(QStringLiteral("参与"), tab);
    Rows a(attend, 4);
    db_DataSet = a.combo("db_DataSet", QStringLiteral("数据集"), false);
    // These two are offered whatever the definition holds; further codes come from the tables
    // through addDataSetChoice.
    db_DataSet->addItems({QStringLiteral("MAINDS"), QStringLiteral("SUBDS")});
    a.combo("db_AttCol", QStringLiteral("列"));
    a.button("cxButton29", QStringLiteral("..."));
    a.edit("ed_Entity", QStringLiteral("实体"), true);
    a.edit("ed_AttEntityName", QStringLiteral("名称"), false, true);
    a.edit("ed_Attribute", QStringLiteral("属性"), true);
    a.button("cxButton18", QStringLiteral("查询"));
    a.edit("ed_AttAction", QStringLiteral("活动"));
    a.combo("cbx_AttValue", QStringLiteral("参与值"));
    a.button("cxButton14", QStringLiteral("..."));
    a.check("cbx_MutiSelect", QStringLiteral("多选"));
    a.check("cbx_Fresh", QStringLiteral("刷新"));
    a.button("cb_AttUpdate", QStringLiteral("更新(&U)"));
    a.button("cb_AttDelete", QStringLiteral("删除(&D)"));
    a.button("cxButton13", QStringLiteral("仅生成编辑"));
    a.newRow();
    // A stretch of 0 keeps the group at the height it needs. It gets a Rows of its own, so its
    // columns are independent of the grid around it.
    auto* refCols = a.wide("gb_RefCols", new QGroupBox(QStringLiteral("引用列"), attend), 0);
    Rows rc(refCols, 4);
    rc.combo("db_AttParamList", QStringLiteral("参数名称"));
    rc.button("cxButton28", QStringLiteral("..."));
    rc.spin("sp_AttCodeDSIndex", QStringLiteral("值来源"), 1, 100);
    rc.check("cbx_AttRequired", QStringLiteral("非空"));
    rc.edit("ed_AttCodeExp", QStringLiteral("值公式"));
    rc.button("cb_AttRefColUpdate", QStringLiteral("更新(&U)"));
    rc.button("cb_AttRefDelete", QStringLiteral("删除(&D)"));
    auto* fill = a.wide("gb_FillCols", new QGroupBox(QStringLiteral("填充列"), attend), 0);
    Rows f(fill, 4);
    f.combo("db_AttDataCol", QStringLiteral("填充列"));
    f.button("cxButton1", QStringLiteral("..."));
    f.spin("sp_AttDataDSIndex", QStringLiteral("值来源"), 1, 100);
    f.edit("ed_AttFillExp", QStringLiteral("值公式"));
    f.button("cb_AttFillUpdate", QStringLiteral("更新(&U)"));
    f.button("cb_AttFillDelete", QStringLiteral("删除(&D)"));
    layout->addWidget(attend);

    auto* calc = new QGroupBox(QStringLiteral("计算列"), tab);
    Rows c(calc, 4);
    c.combo("db_AttCalTarget", QStringLiteral("目标列"));
    c.button("cxButton25", QStringLiteral("..."));
    c.combo("db_AttCalSourceCol", QStringLiteral("来源列"));
    c.button("cxButton26", QStringLiteral("..."));
    // Accepts only 1 or 2, while the two source indexes above go up to 100.
    c.spin("sp_AttCalSourceDSIndex", QStringLiteral("值来源"), 1, 2);
    c.edit("ed_AttCalSourceExp", QStringLiteral("来源公式"));
    c.button("cxButton31", QStringLiteral("..."));
    c.edit("ed_CalExp", QStringLiteral("值公式"));
    c.button("cb_CalUpdate", QStringLiteral("更新(&U)"));
    c.button("cb_CalDelete", QStringLiteral("删除列(&D)"));
    c.button("cb_CalDeleteSource", QStringLiteral("删除源(&D)"));
    c.button("cxButton16", QStringLiteral("刷新"));
    c.button("cxButton17", QStringLiteral("更新"));
    c.wide("mem_AttCal", memo(calc, "mem_AttCal"));
    layout->addWidget(calc, 1);
    return tab;
}

QWidget* TPPFormEntityMngr::buildReportTab() {
    auto* tab = new QWidget;
    Rows t(tab, 4);
    // Each memo under its label, as the statement and what runs before it are told apart.
    const auto labelled = [&](const char* box, const char* name, const QString& label) {
        auto* group = new QGroupBox(label, tab);
        auto* inner = new QVBoxLayout(group);
        inner->setContentsMargins(4, 4, 4, 4);
        QPlainTextEdit* m = memo(group, name);
        inner->addWidget(m);
        // The group takes the box name and the memo inside keeps its own, so both can be found by
        // object name.
        t.wide(box, group);
        return m;
    };
    mem_RptPreSQL = labelled("gb_RptPreSQL", "mem_RptPreSQL", QStringLiteral("PreSQL"));
    cxButton37 = t.button("cxButton37", QStringLiteral("刷新"));
    cb_RptUpdate = t.button("cb_RptUpdate", QStringLiteral("更新(&U)"));
    t.newRow();
    mem_RptSQL = labelled("gb_RptSQL", "mem_RptSQL", QStringLiteral("SQL"));
    ed_rptEntityCode = t.edit("ed_rptEntityCode", QStringLiteral("代码"));
    ed_rptEntityName = t.edit("ed_rptEntityName", QStringLiteral("名称"));
    ed_rptTableName = t.edit("ed_rptTableName", QStringLiteral("表名"));
    ed_rptIDName = t.edit("ed_rptIDName", QStringLiteral("ID"));
    cb_RptParse = t.button("cb_RptParse", QStringLiteral("解析(&A)"));
    cb_RptGenerate = t.button("cb_RptGenerate", QStringLiteral("生成(&G)"));
    cxButton6 = t.button("cxButton6", QStringLiteral("保存"));
    // With stretch 2 against 1 for each memo row and none for the button rows, the grid gets two
    // quarters of the spare height and each memo one.
    sg_Rpt = t.wide("sg_Rpt", columnGrid(tab, "sg_Rpt"), 2);
    onAction(cxButton6, &QPushButton::clicked, [this] { cxButton9Click(); });
    onAction(cxButton37, &QPushButton::clicked, [this] { cxButton37Click(); });
    onAction(cb_RptUpdate, &QPushButton::clicked, [this] { cb_RptUpdateClick(); });
    onAction(cb_RptParse, &QPushButton::clicked, [this] { cb_RptParseClick(); });
    onAction(cb_RptGenerate, &QPushButton::clicked, [this] { cb_RptGenerateClick(); });
    return tab;
}

// The memo starts empty and shows the definition as it was at the last refresh. Edits in it reach
// defs_ only through cxButton4Click, and a refresh before that overwrites them.
QWidget* TPPFormEntityMngr::buildResultTab() {
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);
    mem_Def = memo(tab, "mem_Def");
    mem_Def->setLineWrapMode(QPlainTextEdit::NoWrap);
    mem_Def->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mem_Def->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(mem_Def, 1);
    auto* buttons = new QHBoxLayout;
    cb_FreshDefXML = new QPushButton(QStringLiteral("刷新"), tab);
    cb_FreshDefXML->setObjectName(QStringLiteral("cb_FreshDefXML"));
    cxButton4 = new QPushButton(QStringLiteral("用更改后的内容替换定义"), tab);
    cxButton4->setObjectName(QStringLiteral("cxButton4"));
    buttons->addWidget(cb_FreshDefXML);
    buttons->addWidget(cxButton4);
    // Takes up the spare width so that the two buttons stay together at the left.
    buttons->addStretch();
    layout->addLayout(buttons);
    onAction(cb_FreshDefXML, &QPushButton::clicked, [this] { cb_FreshDefXMLClick(); });
    onAction(cxButton4, &QPushButton::clicked, [this] { cxButton4Click(); });
    return tab;
}
