/*
 * Shows and edits the definition of one data set item: its SQL, update settings, columns and
 * parameters, and its display formats. The state is shared through the item's XML document, which
 * the methods reach by dotted paths with node(), while grids, lists and boxes hold only copies.
 * SetBaseInfo and SetFormatInfo copy from the XML to the widgets. The update buttons copy back,
 * and the methods that call markModified flag the change on the document of Memo_DefContent.
 * Formats are addressed by the code typed in ed_FormatCode, and edits made in the grids or column
 * lists reach the XML only when a button stores them.
 */
#include "client/model/designer/TPPFrameDomainModelViewItemDataSet.h"

#include "client/base/documents/PPDocOperator_FomulaOneNoFormatCell.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "client/model/designer/PPDomainModelItemDataSet.h"
#include "core/base/PCStringList.h"
#include "core/base/PCXML.h"
#include "core/gui/QVUserInteraction.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

#include <QEvent>
#include <QFileInfo>
#include <QTextDocument>

#include <algorithm>

namespace {

// These dotted paths start at the root element DEF and are handed to node(), often with a further
// part such as .SQL or .PARAMS appended.
const QString kRetrieve = QStringLiteral("DEF.ATTRIBUTE.RETRIEVE");
const QString kColumns = QStringLiteral("DEF.ATTRIBUTE.RETRIEVE.COLUMNS");
const QString kFormats = QStringLiteral("DEF.ATTRIBUTE.FORMATS");

QString att(const XMLNode& node, const char* name) {
    return node.Attributes(QLatin1String(name));
}

// The node is const because it is only a handle: the write goes through it into the document it
// belongs to, so a node found by a lookup can be changed in place.
void setAtt(const XMLNode& node, const char* name, const QString& value) {
    node.SetAttribute(QLatin1String(name), value);
}

// Returns a list made before the caller's loop begins, so the loop body may add children to the
// same parent without disturbing the walk. Text nodes and comments are left out, so an index in
// the list counts elements only.
QList<XMLNode> elements(const XMLNode& parent) {
    QList<XMLNode> out;
    for (XMLNode c = parent.FirstChild(); c; c = c.NextSibling())
        if (c.IsElement())
            out << c;
    return out;
}

// Goes through PCStringList because bt_GenerateClick writes the TABLES attribute with the same
// class, so both directions follow one set of separator rules.
QStringList splitTilde(const QString& text) {
    PCStringList list;
    list.SetSeparatorString(text);
    QStringList out;
    for (int i = 0; i < list.Count(); ++i)
        out << list.Strings(i);
    return out;
}

// A whole number as the definitions and edits hold it: blanks around are allowed, anything
// else is an error that stops the operation.
int integerOf(const QString& text) {
    // toInt also reports failure for empty text, for a fraction such as 6.5 and for a number
    // outside the range of int, so all of these end in the exception; " 60 " gives 60.
    bool ok = false;
    const int value = qv::trimStr(text).toInt(&ok);
    if (!ok)
        throw Exception(QStringLiteral("'") + text + QStringLiteral("' 不是有效的整数"));
    return value;
}

// Ends the handlers that catch their own errors: the message is logged first and then shown.
// Without a Marketplace there is nowhere to show it, so the error is thrown on to the caller.
void showError(const Exception& error) {
    if (!Marketplace)
        throw error;
    Marketplace->LogException(error);
    Exception shown(error.message());
    Marketplace->ShowSysMessage(shown);
}

// The column grid of "基本信息": header, definition attribute shown and width (0: the grid's).
const struct {
    // The position in this table is the grid column. Columns 0 to 8 pair with kColumnAtts by
    // index; column 9 has no attribute of its own and is read from and written to the CONCOLS text
    // of the parameters. Moving an entry means changing both tables and the fixed indexes 4 and 9
    // in bt_UpdateDefBaseInfoClick.
    const char* header;
    int width;
} kColumnGrid[] = {{"数据库列名", 180}, {"数据类型", 0},  {"长度", 0},      {"精度", 0},    {"代码", 180},
                   {"汉字名", 110},     {"显示格式", 90}, {"编辑格式", 90}, {"默认值", 90}, {"条件列", 0}};
// The COL attributes of the grid's columns 0 to 8, in that order.
const char* const kColumnAtts[] = {"DBNAME", "DATATYPE", "SIZE", "PRECISION",   "CODE",
                                   "NAME",   "FORMAT",   "MASK", "DEFAULTVALUE"};

// Names given to the columns a parse finds, by their code trimmed and upper-cased.
const struct {
    // Codes here have to be upper case without outer blanks, because bt_GenerateClick compares
    // them with a code that has gone through upTrim.
    const char* code;
    const char* name;
} kKnownCodes[] = {{"ECODE", "代码"},          {"ENAME", "名称"},      {"CREATEBY", "创建人"},
                   {"CREATETIME", "创建时间"}, {"MODIFYBY", "修改人"}, {"MODIFYTIME", "修改时间"}};

// The panel grid's headers and the OBJECT attributes of its columns.
const char* const kPanelHeaders[] = {"代码", "类型", "标签",       "X位置",  "Y位置",
                                     "宽度", "高度", "Resize比例", "只读否", "可见否"};
// The index is the column of the panel grid, and other methods rely on it by number: column 0 is
// the key ed_FormatUpdateClick finds an object by, and columns 3 to 7, X to SIZERATIO, are the
// ones bt_ModifyPositionClick fills. A new order has to be carried into both.
const char* const kPanelAtts[] = {"CODE",  "TYPE",   "LABEL",     "X",        "Y",
                                  "WIDTH", "HEIGHT", "SIZERATIO", "READONLY", "VISIBLE"};

// Element names are compared without regard to case or outer blanks, unlike the codes of formats,
// which formatExactly takes as they stand.
bool isFormat(const XMLNode& node) {
    return qv::upTrim(node.NodeName()) == QLatin1String("FORMAT");
}

bool isObject(const XMLNode& node) {
    return qv::upTrim(node.NodeName()) == QLatin1String("OBJECT");
}

} // namespace

// The item is kept as a plain pointer and used without a null check in node() and elsewhere, so it
// has to be valid for as long as this tab is used.
TPPFrameDomainModelViewItemDataSet::TPPFrameDomainModelViewItemDataSet(PPDomainModelItemDataSet* item, QWidget* parent)
    : PPWindow(parent), item_(item) {
    // Has to come first, since the lines below already use the widgets of the form.
    openForm(this);
    StringGridColumn->SetDefaultColWidth(30);
    StringGridColumn->SetDefaultRowHeight(20);
    StringGridColumn->SetRowMoving(true);
    StringGrid_FormatPanel->SetDefaultColWidth(120);
    StringGrid_FormatPanel->SetDefaultRowHeight(22);
    StringGrid_FormatDBGrid->SetDefaultRowHeight(22);
    Panel3->setMaximumWidth(250);
    Panel7->setMaximumHeight(110);
    StringGrid_FormatPanel->SetColCount(10);
    StringGrid_FormatPanel->SetRowCount(2);
    StringGrid_FormatPanel->SetRowMoving(true);
    StringGrid_FormatDBGrid->SetColCount(2);
    StringGrid_FormatDBGrid->SetRowCount(2);
    StringGrid_FormatDBGrid->SetColMoving(true);
    Memo_PreSQL->setMinimumWidth(232);
    Splitter1->setSizes({232, 600});
    Splitter2->setSizes({249, 400});

    onAction(Button3, &QPushButton::clicked, [this] { Button3Click(); });
    onAction(bt_Generate, &QPushButton::clicked, [this] { bt_GenerateClick(); });
    onAction(bt_UpdateDefBaseInfo, &QPushButton::clicked, [this] { bt_UpdateDefBaseInfoClick(); });
    onAction(Button1, &QPushButton::clicked, [this] { Button1Click(); });
    onAction(bt_FormatGenerate, &QPushButton::clicked, [this] { bt_FormatGenerateClick(); });
    // A code typed or picked from the list, not one the tab shows itself.
    onAction(ed_FormatCode->lineEdit(), &QLineEdit::textEdited, [this] { ed_FormatCodeChange(); });
    onAction(ed_FormatCode, &QComboBox::activated, [this] { ed_FormatCodeChange(); });
    onAction(Button2, &QPushButton::clicked, [this] { Button2Click(); });
    onAction(ed_FormatUpdate, &QPushButton::clicked, [this] { ed_FormatUpdateClick(); });
    onAction(Button4, &QPushButton::clicked, [this] { Button4Click(); });
    // A double click runs the same handler as the button, so it moves the whole selection of the
    // list and not just the item under the mouse.
    onAction(lb_Columns1, &QListWidget::itemDoubleClicked, [this] { Button4Click(); });
    onAction(Button5, &QPushButton::clicked, [this] { Button5Click(); });
    onAction(lb_Columns2, &QListWidget::itemDoubleClicked, [this] { Button5Click(); });
    onAction(Button7, &QPushButton::clicked, [this] { Button7Click(); });
    onAction(bt_ModifyPosition, &QPushButton::clicked, [this] { bt_ModifyPositionClick(); });
    onAction(Button6, &QPushButton::clicked, [this] { Button6Click(); });
    onAction(Button8, &QPushButton::clicked, [this] { Button8Click(); });
    onAction(Button9, &QPushButton::clicked, [this] { Button9Click(); });
    onAction(TrackBar1, &QSlider::valueChanged, [this] { TrackBar1Change(); });
    // The ruler follows the width the track bar gets as the frame is laid out.
    TrackBar1->installEventFilter(this);
    // Called after valueChanged is connected, so that the value set here already reaches Edit1
    // through TrackBar1Change.
    FrameResize();
}

// Qt has already given the widget its new size when the resize event arrives, so FrameResize reads
// the new width. The event is passed on to the base class and is not swallowed, so the track bar
// still handles it itself.
bool TPPFrameDomainModelViewItemDataSet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == TrackBar1 && event->type() == QEvent::Resize)
        FrameResize();
    return PPWindow::eventFilter(watched, event);
}

// Turns a missing node into an exception naming the path, which lets callers use the result
// without testing it. Nothing is created here: a definition has to bring along nodes such as
// .PRESQL or .PARAMS before the tab can read or write them.
XMLNode TPPFrameDomainModelViewItemDataSet::node(const QString& path) const {
    const XMLNode found = item_->XML->GetSubNode(path);
    if (!found)
        throw Exception(QStringLiteral("数据集定义缺少节点:") + path);
    return found;
}

// The typed code is trimmed and upper-cased, so " main " becomes MAIN. Button2Click stores new
// formats under this form, and formatExactly is asked for this form.
QString TPPFrameDomainModelViewItemDataSet::codeTyped() const {
    return qv::upTrim(ed_FormatCode->currentText());
}

// Upper case is needed here because the style is compared with literals such as PANEL and is also
// stored as returned.
QString TPPFrameDomainModelViewItemDataSet::styleTyped() const {
    return qv::upTrim(cb_FormatType->currentText());
}

// The modified flag of this memo's document serves as the change mark of the tab, even when the
// change was made in the XML and not by typing in the memo.
void TPPFrameDomainModelViewItemDataSet::markModified() {
    Memo_DefContent->document()->setModified(true);
}

// ---- base information ----

void TPPFrameDomainModelViewItemDataSet::SetBaseInfo() {
    // The widgets are filled one after the other, so a missing node stops the filling at that
    // point: what was set before it stays, the rest keeps its old content, and the error goes to
    // showError.
    try {
        cb_dsType->setEditText(att(node(kRetrieve), "TYPE"));
        const XMLNode sql = node(kRetrieve + QStringLiteral(".SQL"));
        Memo_SQL->setPlainText(sql.Text());
        Memo_PreSQL->setPlainText(node(kRetrieve + QStringLiteral(".PRESQL")).Text());
        // The list is emptied before the items are added and the edit text is set last, because
        // clearing a combo box and adding to it also change its current text.
        cb_UpdateTable->clear();
        cb_UpdateTable->addItems(splitTilde(att(sql, "TABLES")));
        cb_UpdateTable->setEditText(att(node(kRetrieve + QStringLiteral(".UPDATE")), "TABLE"));
        const XMLNode columns = node(kColumns);
        cb_KeyColumn->clear();
        for (const XMLNode& col : elements(columns))
            if (qv::upTrim(col.NodeName()) == QLatin1String("COL"))
                cb_KeyColumn->addItem(att(col, "CODE"));
        cb_KeyColumn->setEditText(qv::trimStr(node(kRetrieve + QStringLiteral(".IDCOLS")).Text()));
        cb_ReadCOM->setEditText(qv::trimStr(node(kRetrieve + QStringLiteral(".PROGID.READER")).Text()));
        cb_WriteCOM->setEditText(qv::trimStr(node(kRetrieve + QStringLiteral(".PROGID.WRITER")).Text()));
        const XMLNode params = node(kRetrieve + QStringLiteral(".PARAMS"));
        cb_Params->clear();
        for (const XMLNode& param : elements(params))
            if (qv::upTrim(param.NodeName()) == QLatin1String("PARAM"))
                cb_Params->addItem(att(param, "CODE"));

        PPStringGrid* grid = StringGridColumn;
        // The size is set before the fixed part and the titles, so that a grid left by an earlier
        // call starts from ten columns, a title row and one body row. The five fixed columns are
        // those from DBNAME to CODE.
        grid->SetColCount(10);
        grid->SetRowCount(2);
        grid->SetFixedCols(5);
        grid->SetFixedRows(1);
        for (int c = 0; c < 10; ++c) {
            grid->SetCells(c, 0, QString::fromUtf8(kColumnGrid[c].header));
            // A width of 0 in the table stands for the default of the grid, which the constructor
            // sets to 30.
            grid->SetColWidths(c, kColumnGrid[c].width ? kColumnGrid[c].width : grid->DefaultColWidth());
        }
        // CONCOLS holds the codes of the condition columns in one text, as
        // bt_UpdateDefBaseInfoClick joins them. With "ECODE~ENAME" the rows of these two codes
        // show 1 in column 9 and the others 0, whatever the case of the letters.
        const QStringList conditions =
            splitTilde(qv::trimStr(node(kRetrieve + QStringLiteral(".PARAMS.CONCOLS")).Text()));
        const QList<XMLNode> cols = elements(columns);
        for (int k = 0; k < cols.size(); ++k) {
            const XMLNode col = cols.at(k);
            // Row 0 holds the titles, so the element at index k goes to row k + 1 and the grid
            // needs k + 2 rows: for the third element, k = 2, that is row 3 of 4.
            grid->SetRowCount(k + 2);
            const int row = k + 1;
            for (int c = 0; c < 9; ++c)
                grid->SetCells(c, row, att(col, kColumnAtts[c]));
            grid->SetCells(9, row,
                           conditions.contains(att(col, "CODE"), Qt::CaseInsensitive) ? QStringLiteral("1")
                                                                                      : QStringLiteral("0"));
        }
        // The body row a grid with a header keeps when there is no column shows nothing.
        if (cols.isEmpty())
            for (int c = 0; c < 10; ++c)
                grid->SetCells(c, 1, QString());
    } catch (const Exception& error) {
        showError(error);
    }
}

void TPPFrameDomainModelViewItemDataSet::bt_GenerateClick() {
    // Parsing replaces the column definitions, names and masks included, so it goes ahead only
    // when the answer is 6. Without a Marketplace nobody can be asked and nothing happens.
    if (!Marketplace || Marketplace->MessageBoxA(QStringLiteral("是否解析SQL"), 4) != 6)
        return;
    try {
        QString sql = qv::trimStr(Memo_SQL->toPlainText());
        QString preSQL = qv::trimStr(Memo_PreSQL->toPlainText());
        const QString updateTable = qv::trimStr(cb_UpdateTable->currentText());
        const QString key = qv::upTrim(cb_KeyColumn->currentText());
        if (sql.isEmpty())
            throw Exception(QStringLiteral("请输入SQL语句"));
        // The server parses before a node of the definition is touched, so an exception from the
        // call or from reading its result leaves the definition as it was.
        const PCXML result(PPEnterpriseServer::of(item_->EnterpriseCode()).ParseSQL(sql, preSQL, updateTable));
        const XMLNode root = result.DocumentElement();
        const XMLNode resultCols = root.FindNode(QStringLiteral("COLS"));
        const XMLNode resultTables = root.FindNode(QStringLiteral("TABLES"));
        PCStringList tables;
        if (resultTables)
            for (const XMLNode& table : elements(resultTables))
                tables.Add(att(table, "CODE"));

        const XMLNode sqlNode = node(kRetrieve + QStringLiteral(".SQL"));
        const XMLNode columns = node(kColumns);
        sqlNode.SetText(sql);
        // The stored table list is replaced only when the parse named at least one table;
        // otherwise TABLES keeps its former value.
        if (tables.Count() > 0)
            setAtt(sqlNode, "TABLES", tables.GetSeparatorString());
        columns.ClearChildren();
        if (!resultCols)
            return;
        for (const XMLNode& field : elements(resultCols)) {
            const XMLNode col = columns.AddChild(QStringLiteral("COL"));
            const QString dataType = att(field, "DATATYPE");
            setAtt(col, "DBNAME", att(field, "DBNAME"));
            setAtt(col, "DATATYPE", dataType);
            // Data types 3, 7 and 8 get ALIGNMENT 1, others 0. The value is compared as text, so
            // it has to come from the server without blanks or leading zeros.
            const bool right =
                dataType == QLatin1String("3") || dataType == QLatin1String("7") || dataType == QLatin1String("8");
            setAtt(col, "ALIGNMENT", right ? QStringLiteral("1") : QStringLiteral("0"));
            setAtt(col, "TYPE", QStringLiteral("FIELD"));
            setAtt(col, "EXPRESSION", QString());
            setAtt(col, "SIZE", att(field, "SIZE"));
            setAtt(col, "PRECISION", att(field, "PRECISION"));
            setAtt(col, "CODE", att(field, "CODE"));
            // Only the comparison uses the trimmed upper-case code; the CODE attribute keeps the
            // spelling of the server. A field "ecode" is stored as "ecode", still gets its name
            // from kKnownCodes, and gets GENERATED when the key box says ecode in any case.
            const QString code = qv::upTrim(att(field, "CODE"));
            for (const auto& known : kKnownCodes)
                if (code == QLatin1String(known.code))
                    setAtt(col, "NAME", QString::fromUtf8(known.name));
            if (code == key)
                setAtt(col, "GENERATED", QStringLiteral("TRUE"));
            // These tests run after the general attributes are set, so they may overwrite them:
            // ESTATUS, for example, turns TYPE from FIELD into LOOKUP and fills the EXPRESSION
            // that was left empty. A code that matches no test and no known code gets no NAME
            // here.
            if (code == QLatin1String("TRANTIME")) {
                setAtt(col, "NAME", QStringLiteral("业务日期"));
                setAtt(col, "DEFAULTVALUE", QStringLiteral("[_HOSTTIME]"));
            }
            if (code == QLatin1String("S_EMPLOYEE_ECODE")) {
                setAtt(col, "NAME", QStringLiteral("业务员代码"));
                setAtt(col, "DEFAULTVALUE", QStringLiteral("[_USERCODE]"));
            }
            if (code == QLatin1String("S_EMPLOYEE_ENAME"))
                setAtt(col, "NAME", QStringLiteral("业务员姓名"));
            if (code == QLatin1String("ESTATUS")) {
                setAtt(col, "NAME", QStringLiteral("状态"));
                setAtt(col, "TYPE", QStringLiteral("LOOKUP"));
                setAtt(col, "EXPRESSION", QStringLiteral("1=启用~2=停用~3=执行"));
            }
            // Display format and edit mask follow from the data type alone, so they are given to
            // columns of type 11 and 8 whatever their code is.
            if (att(col, "DATATYPE") == QLatin1String("11")) {
                setAtt(col, "FORMAT", QStringLiteral("YYYY/MM/DD"));
                setAtt(col, "MASK", QStringLiteral("9999/99/99;1; "));
            }
            if (att(col, "DATATYPE") == QLatin1String("8")) {
                setAtt(col, "FORMAT", QStringLiteral("#,##0.00"));
                setAtt(col, "MASK", QStringLiteral("#,##0.00"));
            }
        }
    } catch (const Exception& error) {
        showError(error);
    }
}

// Carries the base information back from the widgets to the XML, the counterpart of SetBaseInfo.
// Texts are trimmed on the way, and WHERECOL is written as UPD each time, since no widget shows
// it.
void TPPFrameDomainModelViewItemDataSet::bt_UpdateDefBaseInfoClick() {
    node(kRetrieve + QStringLiteral(".PRESQL")).SetText(qv::trimStr(Memo_PreSQL->toPlainText()));
    node(kRetrieve + QStringLiteral(".SQL")).SetText(qv::trimStr(Memo_SQL->toPlainText()));
    setAtt(node(kRetrieve), "TYPE", qv::upTrim(cb_dsType->currentText()));
    const XMLNode update = node(kRetrieve + QStringLiteral(".UPDATE"));
    setAtt(update, "TABLE", qv::trimStr(cb_UpdateTable->currentText()));
    setAtt(update, "WHERECOL", QStringLiteral("UPD"));
    node(kRetrieve + QStringLiteral(".IDCOLS")).SetText(qv::trimStr(cb_KeyColumn->currentText()));
    node(kRetrieve + QStringLiteral(".PROGID.READER")).SetText(qv::trimStr(cb_ReadCOM->currentText()));
    node(kRetrieve + QStringLiteral(".PROGID.WRITER")).SetText(qv::trimStr(cb_WriteCOM->currentText()));

    const XMLNode columns = node(kColumns);
    PPStringGrid* grid = StringGridColumn;
    QStringList conditions;
    for (int row = 1; row < grid->RowCount(); ++row) {
        // Column 4 is CODE, by which a row finds its COL node; the comparison is exact. The column
        // is fixed in the grid because a changed code would match no node and so add a new one.
        const QString code = grid->Cells(4, row);
        XMLNode col;
        // The children are listed anew for each row, so a node added for an earlier row is found
        // too: two rows with the same code write to one COL, and the later row wins.
        for (const XMLNode& c : elements(columns))
            if (att(c, "CODE") == code) {
                col = c;
                break;
            }
        if (!col)
            col = columns.AddChild(QStringLiteral("COL"));
        for (int c = 0; c < 9; ++c)
            setAtt(col, kColumnAtts[c], grid->Cells(c, row));
        if (qv::trimStr(grid->Cells(9, row)) == QLatin1String("1"))
            conditions << code;
    }
    // Rebuilt from the rows marked 1 on each update, in row order, so clearing the last mark
    // leaves an empty text.
    node(kRetrieve + QStringLiteral(".PARAMS.CONCOLS")).SetText(conditions.join(QLatin1Char('~')));

    const XMLNode params = node(kRetrieve + QStringLiteral(".PARAMS"));
    // Only entries without a PARAM node are added, with TYPE INSQL, REQUIRED TRUE and the
    // remaining attributes empty. A parameter that exists is recognised without regard to case and
    // keeps its attributes, and one that is not in the list stays in the XML.
    for (int i = 0; i < cb_Params->count(); ++i) {
        const QString entry = cb_Params->itemText(i);
        bool found = false;
        for (const XMLNode& p : elements(params))
            if (qv::upTrim(p.NodeName()) == QLatin1String("PARAM") && qv::upTrim(att(p, "CODE")) == qv::upTrim(entry)) {
                found = true;
                break;
            }
        if (found)
            continue;
        const XMLNode param = params.AddChild(QStringLiteral("PARAM"));
        setAtt(param, "TYPE", QStringLiteral("INSQL"));
        setAtt(param, "CODE", entry);
        setAtt(param, "REQUIRED", QStringLiteral("TRUE"));
        for (const char* name : {"NAME", "DBNAME", "DATATYPE", "FORMAT", "DEFAULTVALUE", "PRECISION", "MASK"})
            setAtt(param, name, QString());
    }
    FormatXML();
    // Marked after FormatXML, so the flag is set whatever that call does to the memo.
    markModified();
}

void TPPFrameDomainModelViewItemDataSet::FormatXML() {
    item_->FormatXML();
}

void TPPFrameDomainModelViewItemDataSet::Button1Click() {
    // The flag is read before the refresh and put back after it, because filling a text document
    // anew resets its modified flag. Looking at the current XML therefore neither marks the tab as
    // changed nor hides a change that is still unsaved.
    const bool modified = Memo_DefContent->document()->isModified();
    item_->FreshView();
    Memo_DefContent->document()->setModified(modified);
}

// ---- display formats ----

XMLNode TPPFrameDomainModelViewItemDataSet::formatExactly(const QString& code) const {
    // The stored code is compared as it stands, case and blanks included. Callers pass
    // codeTyped(), so the formats found are those stored in upper case without outer blanks, as
    // Button2Click creates them. An empty node means not found; it tests as false.
    for (const XMLNode& f : elements(node(kFormats)))
        if (isFormat(f) && att(f, "CODE") == code)
            return f;
    return {};
}

void TPPFrameDomainModelViewItemDataSet::bt_FormatGenerateClick() {
    // Clearing the list would empty the code box too: the code being typed stays.
    const QString typed = ed_FormatCode->currentText();
    ed_FormatCode->clear();
    for (const XMLNode& f : elements(node(kFormats)))
        if (isFormat(f))
            ed_FormatCode->addItem(att(f, "CODE"));
    ed_FormatCode->setEditText(typed);
    // Blanks alone name no format, so in that case just the list of codes is refreshed.
    if (!qv::trimStr(typed).isEmpty())
        SetFormatInfo(typed);
}

// Shows one format: its attributes in the boxes, its objects on the page that suits its style, and
// its columns split between the two lists. The code is compared without regard to case, more
// loosely than in formatExactly. When no format matches, the widgets stay as they are.
void TPPFrameDomainModelViewItemDataSet::SetFormatInfo(const QString& code) {
    XMLNode format;
    for (const XMLNode& f : elements(node(kFormats)))
        if (isFormat(f) && qv::upTrim(att(f, "CODE")) == qv::upTrim(code)) {
            format = f;
            break;
        }
    if (!format)
        return;
    // Setting the text from code does not emit textEdited, so this does not lead back into
    // ed_FormatCodeChange.
    ed_FormatCode->setEditText(att(format, "CODE"));
    ed_FormatName->setText(att(format, "NAME"));
    cb_FormatType->setEditText(att(format, "STYLE"));
    ed_FormatWidth->setText(att(format, "WIDTH"));
    ed_FormatHeight->setText(att(format, "HEIGHT"));
    lb_Columns1->clear();
    lb_Columns2->clear();
    const QString style = qv::upTrim(att(format, "STYLE"));
    // These styles are edited as text and have no grid of objects here, so the method ends early
    // and both column lists stay empty.
    if (style == QLatin1String("FORMULA") || style == QLatin1String("EXCEL")) {
        Memo_Format->setPlainText(format.XML());
        PageControl2->setCurrentWidget(TabSheet6);
        Memo_FormatContent->setPlainText(format.XML());
        return;
    }
    const QList<XMLNode> objects = [&] {
        QList<XMLNode> out;
        for (const XMLNode& o : elements(format))
            if (isObject(o))
                out << o;
        return out;
    }();
    if (style == QLatin1String("PANEL")) {
        PPStringGrid* grid = StringGrid_FormatPanel;
        grid->SetRowCount(2);
        grid->SetColCount(10);
        grid->SetFixedRows(1);
        grid->SetFixedCols(1);
        // One row for each object plus the title row, but at least two, since the title row is
        // fixed and a body row has to remain: three objects give 4 rows, none gives 2.
        grid->SetRowCount(std::max(2, int(objects.size()) + 1));
        for (int c = 0; c < 10; ++c) {
            grid->SetCells(c, 0, QString::fromUtf8(kPanelHeaders[c]));
            if (objects.isEmpty())
                grid->SetCells(c, 1, QString());
        }
        for (int i = 0; i < objects.size(); ++i)
            for (int c = 0; c < 10; ++c)
                grid->SetCells(c, i + 1, att(objects.at(i), kPanelAtts[c]));
        PageControl2->setCurrentWidget(TabSheet4);
    } else if (style == QLatin1String("DBGRID") || style == QLatin1String("STRINGGRID")) {
        // This grid lies on its side compared with the panel: each object is a column, starting at
        // 1, and column 0 holds the row titles. Moving columns therefore changes the order in
        // which ed_FormatUpdateClick writes the objects.
        PPStringGrid* grid = StringGrid_FormatDBGrid;
        grid->SetRowCount(5);
        grid->SetColCount(2);
        grid->SetFixedRows(1);
        grid->SetFixedCols(1);
        grid->SetCells(0, 0, QStringLiteral("代码"));
        grid->SetCells(0, 1, QStringLiteral("标签"));
        grid->SetCells(0, 2, QStringLiteral("只读否"));
        for (int r = 0; r < 5; ++r)
            grid->SetCells(1, r, QString());
        for (int i = 0; i < objects.size(); ++i) {
            const int c = i + 1;
            if (c >= grid->ColCount())
                grid->SetColCount(c + 1);
            const XMLNode o = objects.at(i);
            grid->SetCells(c, 0, att(o, "CODE"));
            grid->SetCells(c, 1, att(o, "LABEL"));
            grid->SetCells(c, 2, att(o, "READONLY"));
            const QString width = att(o, "WIDTH");
            // A blank WIDTH falls back to the default width, while text that is not a whole number
            // raises the exception of integerOf.
            grid->SetColWidths(c, qv::trimStr(width).isEmpty() ? grid->DefaultColWidth() : integerOf(width));
        }
        PageControl2->setCurrentWidget(TabSheet5);
    }
    for (const XMLNode& col : elements(node(kColumns))) {
        if (col.NodeName().toUpper() != QLatin1String("COL"))
            continue;
        // A column goes to the right-hand list when the format has an object of TYPE COL with
        // exactly its code. The TEXT labels of a panel do not count, so each column is listed once
        // even though a panel holds two objects for it.
        bool shown = false;
        for (const XMLNode& o : objects)
            if (att(o, "TYPE").toUpper() == QLatin1String("COL") && att(o, "CODE") == att(col, "CODE")) {
                shown = true;
                break;
            }
        (shown ? lb_Columns2 : lb_Columns1)->addItem(att(col, "CODE"));
    }
    Memo_FormatContent->setPlainText(format.XML());
}

// Prepares the tab for a code that no format has yet. The code box is left alone because the user
// is typing in it.
void TPPFrameDomainModelViewItemDataSet::ClearFormatInfo() {
    ed_FormatName->clear();
    cb_FormatType->setEditText(QString());
    ed_FormatWidth->clear();
    ed_FormatHeight->clear();
    // Body rows go, the header row keeps its titles.
    StringGrid_FormatDBGrid->SetRowCount(1);
    StringGrid_FormatDBGrid->SetRowCount(2);
    StringGrid_FormatDBGrid->SetFixedRows(1);
    for (int c = 0; c < StringGrid_FormatDBGrid->ColCount(); ++c)
        StringGrid_FormatDBGrid->SetCells(c, 1, QString());
    StringGrid_FormatPanel->SetRowCount(1);
    StringGrid_FormatPanel->SetRowCount(3);
    StringGrid_FormatPanel->SetFixedRows(2);
    for (int c = 0; c < StringGrid_FormatPanel->ColCount(); ++c)
        for (int r = 1; r < 3; ++r)
            StringGrid_FormatPanel->SetCells(c, r, QString());
    Memo_Format->clear();
    lb_Columns1->clear();
    lb_Columns2->clear();
    // A new format shows no column yet, so all COL codes go to the left-hand list, from which
    // Button4Click moves the wanted ones.
    for (const XMLNode& col : elements(node(kColumns)))
        if (col.NodeName().toUpper() == QLatin1String("COL"))
            lb_Columns1->addItem(att(col, "CODE"));
}

// Runs on every keystroke, so the tab follows the text: while MAI matches nothing the boxes are
// empty, and with MAIN they show that format.
void TPPFrameDomainModelViewItemDataSet::ed_FormatCodeChange() {
    if (formatExactly(codeTyped()))
        SetFormatInfo(codeTyped());
    else
        ClearFormatInfo();
}

void TPPFrameDomainModelViewItemDataSet::Button2Click() {
    const QString code = codeTyped();
    const QString name = qv::trimStr(ed_FormatName->text());
    const QString style = styleTyped();
    if (code.isEmpty() || name.isEmpty() || style.isEmpty())
        throw Exception(QStringLiteral("格式代码,名称和类型不能为空"));
    if (formatExactly(code))
        throw Exception(QStringLiteral("格式已经存在,请删除后创建"));
    // Each group of styles starts from a template that brings the attributes it needs beyond the
    // common ones. STYLE is overwritten below with the typed style, so a format created as EXCEL
    // is stored as EXCEL although its template says FORMULA.
    QString element;
    if (style == QLatin1String("PANEL"))
        element = QStringLiteral(R"(<FORMAT STYLE="PANEL" CODE="" NAME="" WIDTH="" HEIGHT=""/>)");
    else if (style == QLatin1String("DBGRID") || style == QLatin1String("STRINGGRID"))
        element = QStringLiteral(R"(<FORMAT STYLE="" CODE="" NAME="" WIDTH="" HEIGHT="" SHOWHEADER="TRUE" )"
                                 R"(SHOWRECNO="TRUE" FIXEDCOLS="0"/>)");
    else if (style == QLatin1String("FORMULA") || style == QLatin1String("EXCEL"))
        element = QStringLiteral(R"(<FORMAT STYLE="FORMULA" CODE="" NAME="" FILENAME=""><PAGE GROUPBY="" )"
                                 R"(WIDTH="A1,J1" TITLE="4,4" FOOTER="6,6" HEADER="0,0" SUMARY="0,0" COLUMNS="1" )"
                                 R"(COVER="0,0"><DETAIL RANGE="5,5"/></PAGE></FORMAT>)");
    else
        throw Exception(QStringLiteral("错误格式类型"));
    const XMLNode format = PCXML::AddNode(node(kFormats), element);
    setAtt(format, "CODE", code);
    setAtt(format, "NAME", name);
    setAtt(format, "STYLE", style);
    setAtt(format, "WIDTH", qv::trimStr(ed_FormatWidth->text()));
    setAtt(format, "HEIGHT", qv::trimStr(ed_FormatHeight->text()));
    // UpdateCols has to run before SetFormatInfo: it reads the chosen columns from lb_Columns2,
    // which SetFormatInfo clears and fills again from the objects of the format.
    UpdateCols(format);
    SetFormatInfo(code);
    markModified();
}

// Creates the objects that are missing for the columns in lb_Columns2. It reads STYLE from the
// node, so callers that change the style set it first. Objects that exist are neither changed nor
// removed, which makes repeated calls harmless; styles other than PANEL, DBGRID and STRINGGRID get
// no objects.
void TPPFrameDomainModelViewItemDataSet::UpdateCols(const XMLNode& format) {
    const QString style = att(format, "STYLE").toUpper();
    const QList<XMLNode> columns = elements(node(kColumns));
    for (int i = 0; i < lb_Columns2->count(); ++i) {
        const QString entry = qv::upTrim(lb_Columns2->item(i)->text());
        bool shown = false;
        for (const XMLNode& o : elements(format))
            if (o.NodeName().toUpper() == QLatin1String("OBJECT") && att(o, "TYPE").toUpper() == QLatin1String("COL") &&
                att(o, "CODE").toUpper() == entry) {
                shown = true;
                break;
            }
        if (shown)
            continue;
        XMLNode col;
        for (const XMLNode& c : columns)
            if (qv::upTrim(c.NodeName()) == QLatin1String("COL") && att(c, "CODE").toUpper() == entry) {
                col = c;
                break;
            }
        // A list entry for which the definition has no COL, for example after a new parse, is
        // passed over without an error.
        if (!col)
            continue;
        const QString code = att(col, "CODE");
        const QString name = att(col, "NAME");
        // The flags decide whether an attribute is written at all, not its value: with readOnly
        // set the object gets READONLY="FALSE", and without it there is no READONLY attribute.
        auto object = [&](const char* type, const QString& objectCode, const char* height, bool readOnly,
                          bool labelled) {
            const XMLNode o = format.AddChild(QStringLiteral("OBJECT"));
            setAtt(o, "TYPE", QLatin1String(type));
            setAtt(o, "CODE", objectCode);
            setAtt(o, "X", QStringLiteral("0"));
            setAtt(o, "Y", QStringLiteral("0"));
            setAtt(o, "WIDTH", QStringLiteral("60"));
            setAtt(o, "HEIGHT", QLatin1String(height));
            setAtt(o, "SIZERATIO", QStringLiteral("0,0"));
            if (readOnly)
                setAtt(o, "READONLY", QStringLiteral("FALSE"));
            if (labelled)
                setAtt(o, "LABEL", name);
            setAtt(o, "VISIBLE", QStringLiteral("TRUE"));
        };
        if (style == QLatin1String("PANEL")) {
            // A panel gets two objects for each column, the label first and the field right after
            // it. Column ECODE gives a TEXT named t_ECODE that carries the name, then a COL named
            // ECODE. bt_ModifyPositionClick counts on this alternation.
            object("TEXT", QStringLiteral("t_") + code, "20", false, true);
            object("COL", code, "21", true, false);
        } else if (style == QLatin1String("DBGRID") || style == QLatin1String("STRINGGRID")) {
            object("COL", code, "20", true, true);
        }
    }
}

void TPPFrameDomainModelViewItemDataSet::ed_FormatUpdateClick() {
    const QString code = codeTyped();
    const QString name = qv::trimStr(ed_FormatName->text());
    const QString style = styleTyped();
    if (code.isEmpty() || name.isEmpty() || style.isEmpty())
        throw Exception(QStringLiteral("格式代码,名称和类型不能为空"));
    const XMLNode format = formatExactly(code);
    if (!format)
        throw Exception(QStringLiteral("格式不存在,请先建立之"));
    setAtt(format, "CODE", code);
    setAtt(format, "NAME", name);
    setAtt(format, "STYLE", style);
    setAtt(format, "WIDTH", qv::trimStr(ed_FormatWidth->text()));
    setAtt(format, "HEIGHT", qv::trimStr(ed_FormatHeight->text()));
    // Done before the copy is taken and after STYLE is set, on which the kind of object depends.
    UpdateCols(format);

    // The copy keeps every attribute of the format; its objects come from the grid, in its order.
    PCXML copy(format.XML());
    const XMLNode copyRoot = copy.DocumentElement();
    copyRoot.ClearChildren();
    // Looks among the objects of the live format, not in the copy, whose children have just been
    // cleared. The stored code is upper-cased and the grid's code is also trimmed, so spelling
    // differences in case do not matter.
    auto objectOf = [&](const QString& objectCode) {
        for (const XMLNode& o : elements(format))
            if (isObject(o) && att(o, "CODE").toUpper() == qv::upTrim(objectCode))
                return o;
        return XMLNode();
    };
    const XMLNode formats = format.ParentNode();
    // The position among the element children is kept because the handle belongs to the node that
    // is about to be replaced; the new node is found through it afterwards.
    const int place = int(elements(formats).indexOf(format));
    const bool panel = style == QLatin1String("PANEL");
    const bool grid = style == QLatin1String("DBGRID") || style == QLatin1String("STRINGGRID");
    if (panel) {
        PPStringGrid* rows = StringGrid_FormatPanel;
        for (int r = 1; r < rows->RowCount(); ++r) {
            // The body row an empty grid keeps names nothing.
            if (qv::trimStr(rows->Cells(0, r)).isEmpty())
                continue;
            const XMLNode o = objectOf(rows->Cells(0, r));
            if (!o)
                throw Exception(QStringLiteral("格式节点不存在"));
            // Starts at 1 because column 0 is the code the object was found by. The attributes are
            // set on the live object first and the object is then copied, so attributes without a
            // grid column are kept as well.
            for (int c = 1; c < 10; ++c)
                setAtt(o, kPanelAtts[c], rows->Cells(c, r));
            copyRoot.AppendCopy(o);
        }
    } else if (grid) {
        PPStringGrid* cols = StringGrid_FormatDBGrid;
        for (int c = 1; c < cols->ColCount(); ++c) {
            if (qv::trimStr(cols->Cells(c, 0)).isEmpty())
                continue;
            const XMLNode o = objectOf(cols->Cells(c, 0));
            if (!o)
                throw Exception(QStringLiteral("格式不存在,请先建立之"));
            setAtt(o, "LABEL", cols->Cells(c, 1));
            setAtt(o, "READONLY", cols->Cells(c, 2));
            const int width = cols->ColWidths(c);
            // The column width decides visibility: a column dragged to 4 is stored with VISIBLE
            // FALSE and WIDTH 10, one of 85 with TRUE and 85.
            setAtt(o, "VISIBLE", width >= 10 ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
            setAtt(o, "WIDTH", width >= 10 ? QString::number(width) : QStringLiteral("10"));
            copyRoot.AppendCopy(o);
        }
    }
    // For panels and grids the rebuilt copy becomes the format, so an object that the grid does
    // not name drops out. For other styles the text of Memo_Format is taken as the whole node.
    PCXML::ReplaceNode(format, panel || grid ? copyRoot.XML() : Memo_Format->toPlainText());
    FormatXML();
    const QList<XMLNode> now = elements(node(kFormats));
    // The position is -1 when the format was not among the children listed, and the list is read
    // anew after the replacement, so both ends are checked before it is used.
    if (place >= 0 && place < now.size())
        Memo_FormatContent->setPlainText(now.at(place).XML());
    markModified();
}

void TPPFrameDomainModelViewItemDataSet::Button4Click() {
    // Runs from the end because takeItem shifts the later items up, which would make a forward
    // loop skip one. Selected items are therefore appended in reverse: those at 1 and 3 arrive as
    // 3, then 1. The XML is not touched until a format is created or updated.
    for (int i = lb_Columns1->count() - 1; i >= 0; --i)
        if (lb_Columns1->item(i)->isSelected())
            lb_Columns2->addItem(lb_Columns1->takeItem(i)->text());
}

void TPPFrameDomainModelViewItemDataSet::Button5Click() {
    for (int i = lb_Columns2->count() - 1; i >= 0; --i)
        if (lb_Columns2->item(i)->isSelected())
            lb_Columns1->addItem(lb_Columns2->takeItem(i)->text());
}

// Adds objects for the chosen columns through UpdateCols without writing the attribute boxes or
// the grids into the format.
void TPPFrameDomainModelViewItemDataSet::Button7Click() {
    const QString code = codeTyped();
    if (code.isEmpty())
        throw Exception(QStringLiteral("格式代码,名称和类型不能为空"));
    const XMLNode format = formatExactly(code);
    if (!format)
        throw Exception(QStringLiteral("格式不存在,请先建立之"));
    UpdateCols(format);
}

// Lays out the panel rows as label and field pairs, perRow pairs on a line. It writes only to the
// grid and the boxes; ed_FormatUpdateClick stores the result. The rows have to alternate between
// label and field, as UpdateCols creates them.
void TPPFrameDomainModelViewItemDataSet::bt_ModifyPositionClick() {
    const int width = integerOf(ed_FormatWidth->text());
    const int perRow = integerOf(EditCol->text());
    // The count is a divisor in the lines below, so zero has to be stopped here.
    if (perRow < 1)
        throw Exception(QStringLiteral("每行列数必须大于0"));
    // All divisions drop the remainder. A width of 800 with 4 pairs on a line gives a margin of
    // 800 / 4 / 8 = 25, a cell width of (800 - 50) / 4 = 187 and 25 percent for each cell.
    const int margin = width / perRow / 8;
    const int cellWidth = (width - 2 * margin) / perRow;
    const int percent = 100 / perRow;
    PPStringGrid* grid = StringGrid_FormatPanel;
    for (int r = 1; r < grid->RowCount(); ++r) {
        const int k = r - 1;
        // Two rows form one pair. With 4 pairs on a line, row 11 has k = 10 and pair 5, so it is
        // the label in the second cell (q = 1) of the second line (line = 1), at x = 187 + 25 =
        // 212 and y = 30 + 20 = 50.
        const int pair = k / 2;
        const int q = pair % perRow;
        const int line = pair / perRow;
        const int x = q * cellWidth + margin;
        const int y = line * 30 + 20;
        if (k % 2 == 0) {
            grid->SetCells(3, r, QString::number(x));
            grid->SetCells(4, r, QString::number(y));
            grid->SetCells(5, r, QStringLiteral("70"));
            grid->SetCells(6, r, QStringLiteral("30"));
            grid->SetCells(7, r, QString::number(q * percent) + QStringLiteral(",0"));
        } else {
            grid->SetCells(3, r, QString::number(x + 70));
            grid->SetCells(4, r, QString::number(y));
            // The field starts 70 to the right of its label, directly after it, and ends 10 before
            // the next cell. With a cell width of 187 and x = 212 it runs from 282 over 107 to
            // 389, and the next cell starts at 399.
            grid->SetCells(5, r, QString::number(cellWidth - 80));
            grid->SetCells(6, r, QStringLiteral("30"));
            grid->SetCells(7, r, QString::number(q * percent) + QLatin1Char(',') + QString::number(percent));
        }
    }
    ed_FormatHeight->setText(QString::number((grid->RowCount() - 1) / 2 / perRow * 30 + 30));
    const int pairs = grid->RowCount() / 2;
    // Rounds up so that a last line that is only partly filled counts: 7 pairs with 3 on a line
    // give (7 + 2) / 3 = 3 lines.
    EditRow->setText(QString::number((pairs + perRow - 1) / perRow));
}

// Replaces a whole format by the text in Memo_FormatContent. The typed code selects the node to
// replace; the text is taken as it is, so a different CODE inside it becomes the code of the
// format.
void TPPFrameDomainModelViewItemDataSet::Button6Click() {
    const QString text = qv::trimStr(Memo_FormatContent->toPlainText());
    const QString code = codeTyped();
    if (text.isEmpty() || code.isEmpty())
        throw Exception(QStringLiteral("必须输入格式代码和内容"));
    XMLNode format;
    for (const XMLNode& f : elements(node(kFormats)))
        if (f.NodeName().toUpper() == QLatin1String("FORMAT") && att(f, "CODE").toUpper() == code) {
            format = f;
            break;
        }
    if (!format)
        throw Exception(QStringLiteral("没有发现指定节点"));
    PCXML::ReplaceNode(format, text);
    markModified();
}

// ---- format files ----

XMLNode TPPFrameDomainModelViewItemDataSet::formatForFiles() const {
    // Holds the conditions shared by both file buttons: a code must be typed and its format must
    // exist, otherwise an exception ends the click before a file is touched.
    const QString code = codeTyped();
    if (code.isEmpty())
        throw Exception(QStringLiteral("格式代码,名称和类型不能为空"));
    const XMLNode format = formatExactly(code);
    if (!format)
        throw Exception(QStringLiteral("格式不存在,请先建立之"));
    return format;
}

// Builds a starting spreadsheet from the columns of the data set and notes the file name in the
// format, so the format has to exist before the sheet is filled.
void TPPFrameDomainModelViewItemDataSet::Button8Click() {
    const XMLNode format = formatForFiles();
    const XMLNode columns = node(kColumns);
    // One sheet for this click; the stack frees it whatever the save does.
    PPDocOperator_FomulaOneNoFormatCell sheet(nullptr);
    int place = 0;
    for (XMLNode child = columns.FirstChild(); child; child = child.NextSibling(), ++place) {
        if (qv::upTrim(child.NodeName()) != QLatin1String("COL"))
            continue;
        // Rows 4 and 5 are the title row and the detail range a new spreadsheet format names.
        sheet.SetCells(place + 2, 4, att(child, "NAME"));
        // The field goes below its title as a placeholder, ~[ECODE] for the column ECODE. Counting
        // begins at 2, so the first child goes to spreadsheet column 2 and column 1 stays free.
        sheet.SetCells(place + 2, 5, QStringLiteral("~[") + att(child, "CODE") + QLatin1Char(']'));
    }
    QString name;
    sheet.SaveAs(name);
    // When the name is still blank after the save, the sheet is asked which file it wrote. If that
    // is blank too, FILENAME keeps its former value.
    if (qv::trimStr(name).isEmpty())
        name = sheet.WrittenFileName();
    name = qv::trimStr(name);
    // The definition memo shows it after "刷新"; the save that stores it is the user's.
    if (!name.isEmpty())
        setAtt(format, "FILENAME", name);
}

QString TPPFrameDomainModelViewItemDataSet::SaveDialog1Execute() const {
    const QString chosen = QVUserInteraction::current().saveFileName(QStringLiteral("保存Jasper格式文件"), QString(),
                                                                     QStringLiteral("Jasper格式文件(*.jrxml)"));
    // An empty result means the dialog was cancelled and is handed on as such, whereas a name of
    // blanks only is an error. A name without a suffix gets one, so "order" becomes "order.jrxml"
    // and "order.xml" stays.
    if (chosen.isEmpty())
        return QString();
    QString name = qv::trimStr(chosen);
    if (name.isEmpty())
        throw Exception(QStringLiteral("必须提供文件名"));
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".jrxml");
    return name;
}

void TPPFrameDomainModelViewItemDataSet::Button9Click() {
    // Called only for its checks; the node it returns is not needed. The file is then chosen
    // before the server is asked, so a cancelled dialog costs no call.
    formatForFiles();
    const QString fileName = SaveDialog1Execute();
    if (fileName.isEmpty() || !Marketplace)
        return;
    // The server gets the item as parent code, dot, item code, such as SALES.ORDER; without a
    // parent the text starts with the dot.
    const QString reference =
        (item_->Parent ? item_->Parent->GetCode() : QString()) + QLatin1Char('.') + item_->GetCode();
    const QString text = Marketplace->HttpCallSrpExportJasper(item_->EnterpriseCode(), reference, codeTyped());
    // A blank answer writes no file, so a file that already exists under the chosen name keeps its
    // content.
    if (qv::trimStr(text).isEmpty())
        return;
    // Parsed as every document is, without a DTD or entity expansion, and written only where the
    // user chose.
    PCXML report(text);
    report.SaveToFile(fileName);
}

void TPPFrameDomainModelViewItemDataSet::TrackBar1Change() {
    // One step of the track bar stands for ten units of width, matching the division by ten in
    // FrameResize.
    Edit1->setText(QString::number(TrackBar1->value() * 10));
}

void TPPFrameDomainModelViewItemDataSet::FrameResize() {
    TrackBar1->setMaximum(TrackBar1->width() / 10);
    // The slider limits the value to its maximum, set just above. At a track bar width of 600 the
    // maximum is 60, so the value becomes 60 and Edit1 shows 600. The maximum has to be set first,
    // or the value would be limited by the old one.
    TrackBar1->setValue(760);
}

// Switches off the four buttons that write the base information and existing formats, and locks
// the definition memo.
void TPPFrameDomainModelViewItemDataSet::setReadOnly(bool readOnly) {
    for (QWidget* writer : {static_cast<QWidget*>(ed_FormatUpdate), static_cast<QWidget*>(Button6),
                            static_cast<QWidget*>(bt_UpdateDefBaseInfo), static_cast<QWidget*>(bt_Generate)})
        writer->setEnabled(!readOnly);
    Memo_DefContent->setReadOnly(readOnly);
}

bool TPPFrameDomainModelViewItemDataSet::getReadOnly() const {
    // The read-only flag of the memo is the only record of the state, so setReadOnly has to keep
    // setting it.
    return Memo_DefContent->isReadOnly();
}
