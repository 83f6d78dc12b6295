// The entity wizard's posting definitions: each TRAN under TRANS names a core business (an entity
// whose DATA lists a title and a detail table and whose TRAN lists the key, quantity and further
// columns under PROCESS) and the expressions of this entity that feed them. From them come the
// title statement (one row per posting key) and the detail statement (the rows inserted into the
// core business's detail table), and the generated posting attributes that carry both to the
// server's posting service. Names taken from definitions into a statement are checked to be plain
// identifiers; the value and business-date expressions are the administrator's and stay as typed.
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/model/designer/PPDomainModelItem.h"
#include "client/model/designer/PPDomainModelSvr.h"
#include "client/model/designer/TPPFormEntityMngr.h"
#include "client/model/designer/TPPFormEntityMngrNames.h"
#include "core/base/PCStringList.h"
#include "core/base/PCXML.h"
#include "core/meta/PCAttributeDef.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

using wizardnames::checkName;
using wizardnames::replaced;

// Title of the confirmation boxes that the create, delete and generate handlers raise.
const QString kCaption = QStringLiteral("系统信息");
const QString kIncomplete = QStringLiteral("输入不完全");
// Thrown with the posting's CODE appended where one definition is at fault, and bare where the
// core business's own definition lacks what is needed.
const QString kBadDefinition = QStringLiteral("错误定义内容");
const QString kNoTables = QStringLiteral("没有定义表");

// The node's name is trimmed and upper-cased before the comparison, but the argument is not, so
// callers must pass it in capitals. The element test comes first, which passes over text and
// comment nodes between the children.
bool named(const XMLNode& node, const char* name) {
    return node.IsElement() && qv::upTrim(node.NodeName()) == QLatin1String(name);
}

QString attr(const XMLNode& node, const char* name) {
    return node.Attributes(QLatin1String(name));
}

// The first child element of that name (trimmed, any case), or null.
XMLNode childNamed(const XMLNode& parent, const char* name) {
    // A null parent gives a null first child, so the loop is skipped and the answer is null;
    // callers may chain lookups without testing the parent.
    for (XMLNode c = parent ? parent.FirstChild() : XMLNode(); c; c = c.NextSibling())
        if (named(c, name))
            return c;
    return XMLNode();
}

// Reuses the element when it exists, so making the statements again overwrites the one SQL and
// SUBSQL child instead of adding a second pair. The parent must not be null.
XMLNode childOrNew(const XMLNode& parent, const char* name) {
    const XMLNode found = childNamed(parent, name);
    return found ? found : parent.AddChild(QLatin1String(name));
}

// The key and quantity lists: two columns, row 0 the title row, a row per column below it.
QTableWidget* valueList(QWidget* parent, const char* name, const QString& key, const QString& value) {
    // The table starts with its title row alone. As that row is an ordinary table row, loops over
    // the data start at 1 and the double-click handlers refuse row 0.
    auto* list = new QTableWidget(1, 2, parent);
    list->setObjectName(QLatin1String(name));
    list->horizontalHeader()->hide();
    list->verticalHeader()->hide();
    list->horizontalHeader()->setStretchLastSection(true);
    // Cells can't be typed into; values change through the column prompt on a double click, or
    // when ShowPosting refills the list.
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int c = 0; c < 2; ++c) {
        auto* title = new QTableWidgetItem(c == 0 ? key : value);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        // Enabled without being selectable or editable, so the title row can't be picked like a
        // data row.
        title->setFlags(Qt::ItemIsEnabled);
        list->setItem(0, c, title);
    }
    return list;
}

// Shrinking to one row drops the data rows together with their items and keeps the title row,
// which valueList makes just once.
void clearList(QTableWidget* list) {
    list->setRowCount(1);
}

// A cell that never got an item returns null from the table, which reads here as an empty string.
QString cell(const QTableWidget* list, int row, int column) {
    const QTableWidgetItem* item = list->item(row, column);
    return item ? item->text() : QString();
}

// The row of the key set to the value; a new key adds a row.
void setListValue(QTableWidget* list, const QString& key, const QString& value) {
    // Keys are compared exactly as stored, starting below the title row. A key that comes twice
    // keeps one row, which shows the later value.
    int row = 1;
    while (row < list->rowCount() && cell(list, row, 0) != key)
        ++row;
    // The search ran off the end, so the key is new. The row count has to grow first: the table
    // ignores an item set outside its range.
    if (row == list->rowCount()) {
        list->setRowCount(row + 1);
        list->setItem(row, 0, new QTableWidgetItem(key));
    }
    // The table owns its items and deletes the one being replaced, so nothing is left to free
    // here.
    list->setItem(row, 1, new QTableWidgetItem(value));
}

// Each data row's value into the first child of the kind whose COL is the row's key.
void listToChildren(const QTableWidget* list, const XMLNode& tran, const char* kind) {
    // Only VALUE is written back. A row without a matching child is passed over, and children that
    // the list doesn't show keep what they had.
    for (int row = 1; row < list->rowCount(); ++row) {
        const QString key = qv::upTrim(cell(list, row, 0));
        for (XMLNode c = tran.FirstChild(); c; c = c.NextSibling())
            if (named(c, kind) && qv::upTrim(attr(c, "COL")) == key) {
                c.SetAttribute(QStringLiteral("VALUE"), cell(list, row, 1));
                break;
            }
    }
}

// The two statements of one posting definition, made in full before either is written.
struct PostingTexts {
    // The node the statements belong to, kept so that GeneratePostingSQL can write them back once
    // the whole list has been made.
    XMLNode tran;
    QString title;
    QString detail;
};

// Builds both statements from one TRAN without writing to it. The tables list holds this entity's
// tables in join order as name=id column, and must have at least one entry whose names the caller
// has already checked. The children are walked twice: first the KEY elements for the title
// statement, then YWL, ADD and KEY for the detail statement.
PostingTexts postingTexts(const XMLNode& tran, const PCStringList& tables) {
    const QString code = attr(tran, "CODE");
    const QString mainTable = qv::trimStr(attr(tran, "MAINTABLE"));
    const QString idColumn = qv::trimStr(attr(tran, "IDCOL"));
    const QString subTable = qv::trimStr(attr(tran, "SUBTABLE"));
    if (mainTable.isEmpty() || subTable.isEmpty())
        throw Exception(kNoTables + code);
    checkName(mainTable);
    checkName(idColumn);
    checkName(subTable);
    const bool summed = qv::upTrim(attr(tran, "SUMARY")) == QLatin1String("TRUE");
    const QString tranTime = attr(tran, "TRANTIME");
    // The first table supplies the document's id, the last one the detail row's id. With a single
    // table both are the same, so ywid and mxywid receive the same column.
    const QString t0 = tables.Names(0), id0 = tables.ValueFromIndex(0);
    const int last = tables.Count() - 1;
    const QString tn = tables.Names(last), idn = tables.ValueFromIndex(last);

    QStringList select, from, where, group, columns;
    bool keyed = false;
    for (XMLNode c = tran.FirstChild(); c; c = c.NextSibling()) {
        if (!named(c, "KEY"))
            continue;
        // Set by the mere presence of a KEY, whatever its value; the check after the loop relies
        // on it.
        keyed = true;
        const QString col = attr(c, "COL"), value = attr(c, "VALUE");
        checkName(qv::trimStr(col));
        // The key column becomes the alias of its expression. COL=KH with VALUE=D.KH gives
        // "KH=D.KH".
        select << col + QLatin1Char('=') + value;
        // A dot marks the value as a table column, which must be grouped because the statement
        // also selects a min(). A plain constant such as 1 has no dot and stays out of the
        // grouping.
        if (value.contains(QLatin1Char('.')))
            group << value;
    }
    // Without a key the detail rows would join every title row of the core business.
    if (!keyed)
        throw Exception(kBadDefinition + code);
    // Appends the first table and then one join per further table, linked by the id column of the
    // table before it. For M=MID and D=DID this gives "M" and "inner join D on M.MID = D.MID", so
    // a detail table must carry its master's id under the same name. It adds to whatever the list
    // holds, so the list must be empty before a call.
    const auto joins = [&](const QString& lead) {
        from << t0;
        for (int i = 1; i <= last; ++i)
            from << lead + QStringLiteral("inner join ") + tables.Names(i) + QStringLiteral(" on ") +
                        tables.Names(i - 1) + QLatin1Char('.') + tables.ValueFromIndex(i - 1) + QStringLiteral(" = ") +
                        tables.Names(i) + QLatin1Char('.') + tables.ValueFromIndex(i - 1);
    };
    joins(QStringLiteral("  "));
    // Several document rows can fall under one posting key; the earliest business date stands for
    // them, which keeps the title at one row per key.
    select << QStringLiteral("trantime=min(") + tranTime + QLatin1Char(')');
    where << QStringLiteral(":IDCON");
    PostingTexts out{tran, QString(), QString()};
    // Lines are parted by a carriage return and a tab. The marker :IDCON is left in the text of
    // both statements as the place of the document condition.
    out.title = QStringLiteral(" SELECT ") + select.join(QLatin1Char(',')) + QStringLiteral("\r\tFROM ") +
                from.join(QStringLiteral("\r\t")) + QStringLiteral("\r\tWHERE ") + where.join(QStringLiteral(" and "));
    // A grouping list without a column would leave the statement unrunnable.
    if (!group.isEmpty())
        out.title += QStringLiteral("\r\tGROUP BY ") + group.join(QLatin1Char(','));

    // The lists are reused for the detail statement. The table list still holds the title
    // statement's joins at this point and is emptied just before it is rebuilt.
    select.clear();
    where.clear();
    group.clear();
    // Column names and select expressions are appended in pairs here, since the INSERT matches
    // them by position alone. A KEY adds no column; it becomes a condition of the join to the core
    // business's title table.
    for (XMLNode c = tran.FirstChild(); c; c = c.NextSibling()) {
        const QString col = attr(c, "COL"), value = attr(c, "VALUE");
        if (named(c, "YWL")) {
            checkName(qv::trimStr(col));
            columns << col;
            // In a summed posting a quantity read from a column is added up, so D.SL becomes
            // sum(D.SL). A value without a dot, such as 1, goes in unchanged.
            select << (summed && value.contains(QLatin1Char('.')) ? QStringLiteral("sum(") + value + QLatin1Char(')')
                                                                  : value);
        } else if (named(c, "ADD")) {
            // Further columns are taken as they stand, even when the posting is summed.
            checkName(qv::trimStr(col));
            columns << col;
            select << value;
        } else if (named(c, "KEY")) {
            where << value + QStringLiteral(" = ") + attr(c, "COLFIELD");
        }
    }
    // These eight names pair one by one with the eight expressions appended next: entityid with
    // :entityid, xh with 0, trantime with the business date, and so on to the core id column. Add,
    // drop or move an entry in both lists together, or values land in the wrong columns.
    columns << QStringLiteral("entityid") << QStringLiteral("xh") << QStringLiteral("trantime")
            << QStringLiteral("ywid") << QStringLiteral("mxywid") << QStringLiteral("ecode")
            << QStringLiteral("tranmemo") << idColumn;
    // Needs the columns ecode and tranmemo in this entity's first table. The last expression takes
    // the id from the core business's title table, which ties the detail row to its title row.
    select << QStringLiteral(":entityid") << QStringLiteral("0") << tranTime << t0 + QLatin1Char('.') + id0
           << tn + QLatin1Char('.') + idn << t0 + QStringLiteral(".ecode") << t0 + QStringLiteral(".tranmemo")
           << mainTable + QLatin1Char('.') + idColumn;
    // Without this the joins of the title statement would stand in front of the new ones and name
    // the same tables twice.
    from.clear();
    joins(QStringLiteral(" "));
    // The title row is found through the posting keys. The condition can't be empty, as a
    // definition without a KEY was refused above. Being an inner join, it yields no detail row
    // where no title row matches.
    from << QStringLiteral(" inner join  ") + mainTable + QStringLiteral(" on ") + where.join(QStringLiteral(" and "));
    out.detail = QStringLiteral(" INSERT INTO ") + subTable + QStringLiteral(" (") + columns.join(QLatin1Char(',')) +
                 QStringLiteral(" ) ") + QStringLiteral(" \rSELECT ") + select.join(QLatin1Char(',')) +
                 QStringLiteral("\r\tFROM ") + from.join(QStringLiteral("\r\t")) + QStringLiteral(" \r\tWHERE ") +
                 QStringLiteral(":IDCON");
    if (summed)
        out.detail += QStringLiteral(" \r\tGROUP BY ") + t0 + QStringLiteral(".trantime,") + t0 + QLatin1Char('.') +
                      id0 + QLatin1Char(',') + t0 + QStringLiteral(".ecode,") + t0 + QStringLiteral(".tranmemo,") +
                      mainTable + QLatin1Char('.') + idColumn;
    return out;
}

// The node that holds an attribute item's settings, such as TYPE and SVRERI.
XMLNode attributeDef(PPDomainModelItem* item) {
    return item->XML->GetNodeByPath(QStringLiteral("DEF.ATTRIBUTE"));
}

} // namespace

// ---- the tab ----

QWidget* TPPFormEntityMngr::buildTranTab() {
    // Creates the tab without a parent, so the caller has to place it. The signals are connected
    // at the very end, when the controls their handlers read and fill exist.
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);
    auto* band = new QGridLayout;
    int row = 0, col = 0;
    // Lays the controls out four to a row, each taking a label column and a control column. The
    // fifth one placed, cxButton32, therefore goes to row 1, column 1, and column 0 stays blank
    // because a button has no label.
    const auto place = [&](QWidget* w, const QString& label) {
        if (!label.isEmpty())
            band->addWidget(new QLabel(label, tab), row, col * 2);
        band->addWidget(w, row, col * 2 + 1);
        if (++col == 4) {
            ++row;
            col = 0;
        }
    };
    // The returned edit is already placed, so the order of the calls below is the order on the
    // screen.
    const auto edit = [&](const char* name, const QString& label, bool upper, bool readOnly) {
        auto* e = new QLineEdit(tab);
        e->setObjectName(QLatin1String(name));
        e->setReadOnly(readOnly);
        // textEdited comes from the user's typing and not from setText, so rewriting the text
        // inside the slot doesn't call it again.
        if (upper)
            connect(e, &QLineEdit::textEdited, e, [e](const QString& text) {
                // setText moves the cursor to the end; without restoring it, typing in the middle
                // of a code would jump there after one letter.
                const int at = e->cursorPosition();
                e->setText(text.toUpper());
                e->setCursorPosition(at);
            });
        place(e, label);
        return e;
    };
    const auto button = [&](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, tab);
        b->setObjectName(QLatin1String(name));
        place(b, QString());
        return b;
    };
    db_TranAttCode = new QComboBox(tab);
    db_TranAttCode->setObjectName(QStringLiteral("db_TranAttCode"));
    // Editable, because a new posting is started by typing a code that isn't in the list.
    db_TranAttCode->setEditable(true);
    // Pressing Enter must not put the typed text into the list: a code joins it when its
    // definition is created or loaded.
    db_TranAttCode->setInsertPolicy(QComboBox::NoInsert);
    QLineEdit* codeLine = db_TranAttCode->lineEdit();
    // The same capitals rule as in the edit helper, applied to the line edit inside the combo box.
    connect(codeLine, &QLineEdit::textEdited, codeLine, [codeLine](const QString& text) {
        const int at = codeLine->cursorPosition();
        codeLine->setText(text.toUpper());
        codeLine->setCursorPosition(at);
    });
    place(db_TranAttCode, QStringLiteral("生成属性代码"));
    cxButton33 = button("cxButton33", QStringLiteral("刷新"));
    ed_TranAttName = edit("ed_TranAttName", QStringLiteral("生成属性名"), false, false);
    ed_CoreTranCode = edit("ed_CoreTranCode", QStringLiteral("核心业务代码"), true, false);
    cxButton32 = button("cxButton32", QStringLiteral("查询"));
    ed_CoreTranName = edit("ed_CoreTranName", QStringLiteral("核心业务名称"), false, true);
    cbx_TranSumary = new QCheckBox(QStringLiteral("汇总"), tab);
    cbx_TranSumary->setObjectName(QStringLiteral("cbx_TranSumary"));
    cbx_TranSumary->setEnabled(false);
    place(cbx_TranSumary, QString());
    cxButton19 = button("cxButton19", QStringLiteral("更新(&U)"));
    cxButton20 = button("cxButton20", QStringLiteral("删除(&D)"));
    cxButton36 = button("cxButton36", QStringLiteral("生成SQL"));
    cxButton7 = button("cxButton7", QStringLiteral("仅生成记账"));
    layout->addLayout(band);

    // A splitter takes in widgets created with it as parent, in order of creation. The left pane
    // must thus be created before the memos for the sizes 300 and 560 to fall on the right ones.
    auto* panes = new QSplitter(Qt::Horizontal, tab);
    auto* left = new QWidget(panes);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(new QLabel(QStringLiteral("业务日期"), left));
    ed_Trantime = new QLineEdit(left);
    ed_Trantime->setObjectName(QStringLiteral("ed_Trantime"));
    // Filled by the column prompt behind cxButton11 or by ShowPosting, not by typing.
    ed_Trantime->setReadOnly(true);
    dateRow->addWidget(ed_Trantime, 1);
    cxButton11 = new QPushButton(QStringLiteral("..."), left);
    cxButton11->setObjectName(QStringLiteral("cxButton11"));
    dateRow->addWidget(cxButton11);
    leftLayout->addLayout(dateRow);
    auto* lists = new QSplitter(Qt::Vertical, left);
    vl_Key = valueList(lists, "vl_Key", QStringLiteral("主键"), QStringLiteral("对应值"));
    vl_ywl = valueList(lists, "vl_ywl", QStringLiteral("业务量字段"), QStringLiteral("对应取值"));
    leftLayout->addWidget(lists, 1);
    auto* memos = new QSplitter(Qt::Vertical, panes);
    mem_TranMain = new QPlainTextEdit(memos);
    mem_TranMain->setObjectName(QStringLiteral("mem_TranMain"));
    mem_TranSub = new QPlainTextEdit(memos);
    mem_TranSub->setObjectName(QStringLiteral("mem_TranSub"));
    for (QPlainTextEdit* m : {mem_TranMain, mem_TranSub})
        m->setLineWrapMode(QPlainTextEdit::NoWrap);
    panes->setSizes({300, 560});
    layout->addWidget(panes, 1);

    // This signal also fires when code changes the text, which is why the methods that fill or
    // empty the box block its signals while doing so.
    onAction(db_TranAttCode, &QComboBox::currentTextChanged, [this] { db_TranAttCodePropertiesChange(); });
    const struct {
        QPushButton* button;
        void (TPPFormEntityMngr::*handler)();
    } clicks[] = {
        {cxButton32, &TPPFormEntityMngr::cxButton32Click}, {cxButton33, &TPPFormEntityMngr::cxButton33Click},
        {cxButton19, &TPPFormEntityMngr::cxButton19Click}, {cxButton20, &TPPFormEntityMngr::cxButton20Click},
        {cxButton36, &TPPFormEntityMngr::cxButton36Click}, {cxButton11, &TPPFormEntityMngr::cxButton11Click},
        {cxButton7, &TPPFormEntityMngr::cxButton7Click},
    };
    for (const auto& c : clicks) {
        // Copied into a local so that the lambda holds the pointer by value; the array is gone
        // once this method returns, long before a click.
        const auto handler = c.handler;
        onAction(c.button, &QPushButton::clicked, [this, handler] { (this->*handler)(); });
    }
    onAction(vl_Key, &QTableWidget::cellDoubleClicked, [this](int r, int) { vl_KeyDblClick(r); });
    onAction(vl_ywl, &QTableWidget::cellDoubleClicked, [this](int r, int) { vl_ywlDblClick(r); });
    return tab;
}

// ---- columns ----

QString TPPFormEntityMngr::GetPartColumnDBNames(const QString& partCode) {
    // Gives the DBNAME of the part's columns as one string parted by '~', the form that the
    // selection prompt is handed and that FindColumnDBName splits again. A part without COLUMNS is
    // an error; COLUMNS without a COL gives an empty string.
    const XMLNode columns = defs_->GetSubNode(partCode + QStringLiteral(".COLUMNS"));
    if (!columns)
        throw Exception(QStringLiteral("没有定义查询SQL"));
    QStringList names;
    for (XMLNode c = columns.FirstChild(); c; c = c.NextSibling())
        if (named(c, "COL"))
            names << attr(c, "DBNAME");
    return names.join(QLatin1Char('~'));
}

// Shared by the business date and both value lists. An empty result means that nothing was chosen,
// and the callers then keep the old value.
QString TPPFormEntityMngr::PromptForPostingColumn() {
    const PCStringList tables(GetTableIDCols());
    if (tables.Count() == 0)
        return QString();
    QString choices = GetPartColumnDBNames(QStringLiteral("MAIN"));
    // The detail part's columns are offered when the entity has exactly two tables; with one
    // table, asking for SUB could fail on a missing definition.
    if (tables.Count() == 2)
        choices += QLatin1Char('~') + GetPartColumnDBNames(QStringLiteral("SUB"));
    return Marketplace->PromptForSelect(QStringLiteral("选择列"), choices, false);
}

// Looks a bare column name up among the entity's qualified names and returns the whole name:
// "trantime" finds "M.TRANTIME". Case and outer blanks don't matter. The first match wins, so a
// master column goes before a detail column of the same name, and no match gives an empty string.
QString TPPFormEntityMngr::FindColumnDBName(const QString& columnCode) {
    QString names = GetPartColumnDBNames(QStringLiteral("MAIN"));
    if (db_TableName->count() >= 2)
        names += QLatin1Char('~') + GetPartColumnDBNames(QStringLiteral("SUB"));
    const QString wanted = qv::upTrim(columnCode);
    for (const QString& item : names.split(QLatin1Char('~'))) {
        QString table, column;
        PCTools::SeparateStr(item, QLatin1Char('.'), table, column);
        if (qv::upTrim(column) == wanted)
            return item;
    }
    return QString();
}

// ---- posting definitions ----

XMLNode TPPFormEntityMngr::GetPostingNode(const QString& code, bool create) {
    // Codes are matched trimmed and without regard to case, and the first match is returned.
    // Without the create flag a missing code gives null, which the callers must test.
    const XMLNode trans = defs_->GetNodeByPath(QStringLiteral("TRANS"));
    const QString wanted = qv::upTrim(code);
    for (XMLNode c = trans.FirstChild(); c; c = c.NextSibling())
        if (named(c, "TRAN") && qv::upTrim(attr(c, "CODE")) == wanted)
            return c;
    if (!create)
        return XMLNode();
    // The new element has nothing but its CODE, stored as passed in; the caller adds the rest.
    const XMLNode tran = trans.AddChild(QStringLiteral("TRAN"));
    tran.SetAttribute(QStringLiteral("CODE"), code);
    return tran;
}

// Makes a new definition from the controls and the core business's own DATA and TRAN. The caller
// must have made sure that the code is not yet defined: an existing element would be returned and
// given a second set of copied children.
void TPPFormEntityMngr::AddPostingFromCore() {
    const QString coreCode = qv::trimStr(ed_CoreTranCode->text());
    const QString code = qv::trimStr(db_TranAttCode->currentText());
    const QString name = qv::trimStr(ed_TranAttName->text());
    const bool summed = cbx_TranSumary->isChecked();
    if (coreCode.isEmpty() || code.isEmpty() || name.isEmpty())
        throw Exception(kIncomplete);
    // Everything is read before the definition is made, so a failing lookup leaves none behind.
    const QString tranTime = FindColumnDBName(QStringLiteral("trantime"));
    // An empty part addresses the entity as a whole; .DATA and .TRAN are then appended to its
    // address to reach the two attributes.
    const QString coreERI = PCTools::GetERIFromPart(enterpriseCode_, coreCode, QString());
    const QString entityERI = PCTools::EntityERI(coreERI);
    PPEntity* core = Marketplace->GetEntityByERI(coreERI);
    if (!core)
        throw Exception(QStringLiteral("无法获得表现端元数据定义") + coreERI);
    const PCAttributeDef* data = core->GetAttDefByCode(entityERI + QStringLiteral(".DATA"));
    const PCAttributeDef* tranDef = core->GetAttDefByCode(entityERI + QStringLiteral(".TRAN"));
    const XMLNode tables = data->getSubDefNode(QStringLiteral("TABLES"));
    // Position decides the role: the first table element is the title table and the second the
    // detail table. Later ones are not used, and fewer than two are refused below.
    QList<XMLNode> coreTables;
    for (XMLNode t = tables ? tables.FirstChild() : XMLNode(); t; t = t.NextSibling())
        if (t.IsElement())
            coreTables << t;
    const XMLNode process = tranDef->getSubDefNode(QStringLiteral("PROCESS"));
    if (coreTables.size() < 2 || !process)
        throw Exception(kBadDefinition);
    // One child of PROCESS to be copied, with the value found for it. The flag tells a value to be
    // filled in from one to be left alone, which an empty string could not do, as a lookup may
    // find nothing.
    struct Copy {
        XMLNode source;
        QString value;
        bool defaulted;
    };
    QList<Copy> copies;
    for (XMLNode c = process.FirstChild(); c; c = c.NextSibling()) {
        if (!c.IsElement())
            continue;
        // Just keys and quantities without a value get a proposal: the entity's column of the same
        // name, so COL=KH becomes M.KH if the master has it. Other elements, and values the core
        // business sets itself, are copied unchanged.
        const bool measured = named(c, "KEY") || named(c, "YWL");
        const bool blank = measured && qv::trimStr(attr(c, "VALUE")).isEmpty();
        copies.append({c, blank ? FindColumnDBName(attr(c, "COL")) : QString(), blank});
    }

    // From here on the definition is written; the checks and lookups are behind.
    const XMLNode tran = GetPostingNode(code, true);
    tran.SetAttribute(QStringLiteral("ERI"), qv::upTrim(coreCode));
    tran.SetAttribute(QStringLiteral("NAME"), name);
    // Stored as the word TRUE or FALSE, which postingTexts and ShowPosting compare against.
    tran.SetAttribute(QStringLiteral("SUMARY"), summed ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    tran.SetAttribute(QStringLiteral("TRANTIME"), tranTime);
    tran.SetAttribute(QStringLiteral("MAINTABLE"), attr(coreTables[0], "CODE"));
    tran.SetAttribute(QStringLiteral("IDCOL"), attr(coreTables[0], "IDCOL"));
    tran.SetAttribute(QStringLiteral("SUBTABLE"), attr(coreTables[1], "CODE"));
    for (const Copy& c : copies) {
        const XMLNode copy = tran.AppendCopy(c.source);
        // Set on the copy, so the core business's own definition stays as it is.
        if (c.defaulted)
            copy.SetAttribute(QStringLiteral("VALUE"), c.value);
    }
    // Comes last because adding to an empty combo box selects the new item, which can run
    // ShowPosting; by now the definition it reads is complete.
    db_TranAttCode->addItem(code);
}

// Fills the controls from the stored definition and writes nothing to it, so values changed on the
// tab but not stored are replaced.
void TPPFormEntityMngr::ShowPosting(const QString& code) {
    if (qv::trimStr(code).isEmpty())
        return;
    // This runs while a code is being typed. Leaving the controls alone for an unknown code keeps
    // the core code and name already entered, which AddPostingFromCore needs for a new posting.
    const XMLNode tran = GetPostingNode(code, false);
    if (!tran)
        return;
    const QString dataERI = PCTools::GetERIFromPart(enterpriseCode_, attr(tran, "ERI"), QStringLiteral("DATA"));
    ed_CoreTranCode->setText(PCTools::ERIEntityCode(dataERI));
    {
        // Setting the text would otherwise signal a change and bring control back into this
        // method.
        const QSignalBlocker quiet(db_TranAttCode);
        db_TranAttCode->setEditText(code);
    }
    ed_TranAttName->setText(attr(tran, "NAME"));
    cbx_TranSumary->setChecked(qv::upTrim(attr(tran, "SUMARY")) == QLatin1String("TRUE"));
    ed_Trantime->setText(attr(tran, "TRANTIME"));
    // A core business that can't be found leaves its name blank and is no error here, so the
    // definition can still be shown.
    ed_CoreTranName->setText(Marketplace && Marketplace->AttDefExists(dataERI)
                                 ? Marketplace->GetEntityByERI(dataERI)->GetAttDefByCode(dataERI)->GetEntityName()
                                 : QString());
    // setListValue adds to what is there, so the rows of the posting shown before must go first.
    clearList(vl_Key);
    clearList(vl_ywl);
    // ADD elements have no list on the tab; they keep the values copied from the core business.
    for (XMLNode c = tran.FirstChild(); c; c = c.NextSibling()) {
        if (named(c, "KEY"))
            setListValue(vl_Key, attr(c, "COL"), attr(c, "VALUE"));
        else if (named(c, "YWL"))
            setListValue(vl_ywl, attr(c, "COL"), attr(c, "VALUE"));
    }
    // Looked up without creating them: before the statements are first made the memos are simply
    // empty, and showing a posting doesn't alter it.
    const XMLNode sql = childNamed(tran, "SQL");
    const XMLNode sub = childNamed(tran, "SUBSQL");
    setMemoText(mem_TranMain, sql ? sql.Text() : QString());
    setMemoText(mem_TranSub, sub ? sub.Text() : QString());
}

void TPPFormEntityMngr::LoadPostingList() {
    {
        // Keeps clearing and filling from showing one posting after another. The inner block ends
        // the blocking before the first entry is selected.
        const QSignalBlocker quiet(db_TranAttCode);
        db_TranAttCode->clear();
        const XMLNode trans = defs_->GetSubNode(QStringLiteral("TRANS"));
        for (XMLNode c = trans ? trans.FirstChild() : XMLNode(); c; c = c.NextSibling())
            if (named(c, "TRAN"))
                db_TranAttCode->addItem(attr(c, "CODE"));
        // Adding the first entry had already selected it silently. Clearing the selection lets the
        // choice of index 0 below count as a change.
        db_TranAttCode->setCurrentIndex(-1);
    }
    if (db_TranAttCode->count() > 0) {
        db_TranAttCode->setCurrentIndex(0);
        db_TranAttCodePropertiesChange();
    }
}

// Makes the statements of the whole posting list, not just of the one on the tab. They replace the
// stored SQL and SUBSQL, including text edited by hand.
void TPPFormEntityMngr::GeneratePostingSQL() {
    const PCStringList tables(GetTableIDCols());
    const XMLNode trans = defs_->GetSubNode(QStringLiteral("TRANS"));
    if (!trans)
        throw Exception(QStringLiteral("没有定义记账属性"));
    if (tables.Count() == 0)
        throw Exception(kNoTables);
    // postingTexts puts these names into its statements without checking them again, so they must
    // pass here before it is called.
    for (int i = 0; i < tables.Count(); ++i) {
        checkName(tables.Names(i));
        checkName(tables.ValueFromIndex(i));
    }
    // Every definition is made before one is written, so a refused one changes none.
    QList<PostingTexts> texts;
    for (XMLNode c = trans.FirstChild(); c; c = c.NextSibling())
        if (named(c, "TRAN"))
            texts.append(postingTexts(c, tables));
    // Reached only when no definition was refused. If the second of two lacks a KEY, the exception
    // comes in the loop above and the first keeps its old statements.
    for (const PostingTexts& t : texts) {
        childOrNew(t.tran, "SQL").SetText(t.title);
        childOrNew(t.tran, "SUBSQL").SetText(t.detail);
    }
}

// ---- handlers ----

void TPPFormEntityMngr::db_TranAttCodePropertiesChange() {
    ShowPosting(qv::trimStr(db_TranAttCode->currentText()));
}

// Looks up the core business's name and proposes it as the posting's name too, replacing what
// stood there. It changes the controls alone, not a definition.
void TPPFormEntityMngr::cxButton32Click() {
    const QString coreCode = qv::trimStr(ed_CoreTranCode->text());
    if (coreCode.isEmpty())
        return;
    const QString eri = PCTools::GetERIFromPart(enterpriseCode_, coreCode, QStringLiteral("DATA"));
    if (!Marketplace->AttDefExists(eri)) {
        // An unknown code clears the core name, so that the name of an earlier lookup doesn't
        // stand beside it.
        ed_CoreTranName->clear();
        return;
    }
    const QString name = Marketplace->GetEntityByERI(eri)->GetAttDefByCode(eri)->GetEntityName();
    ed_CoreTranName->setText(name);
    ed_TranAttName->setText(name);
}

void TPPFormEntityMngr::cxButton33Click() {
    LoadPostingList();
}

// One button for two cases: a code not yet defined is created from the core business after a
// question, a known one gets the values on the tab.
void TPPFormEntityMngr::cxButton19Click() {
    const QString coreCode = qv::trimStr(ed_CoreTranCode->text());
    const QString code = qv::trimStr(db_TranAttCode->currentText());
    const QString name = qv::trimStr(ed_TranAttName->text());
    const bool summed = cbx_TranSumary->isChecked();
    // Resolved before the lookup but used only when updating; ERIEntityCode below takes the entity
    // code back out of it.
    const QString coreERI = PCTools::GetERIFromPart(enterpriseCode_, coreCode, QString());
    if (code.isEmpty())
        return;
    const XMLNode tran = GetPostingNode(code, false);
    if (!tran) {
        if (!confirmed(QStringLiteral("是否创建记账属性"), kCaption))
            return;
        AddPostingFromCore();
        // Shows what was copied and proposed, so the keys and quantities can be adjusted and
        // stored with a further press.
        ShowPosting(code);
        return;
    }
    tran.SetAttribute(QStringLiteral("ERI"), PCTools::ERIEntityCode(coreERI));
    tran.SetAttribute(QStringLiteral("NAME"), name);
    tran.SetAttribute(QStringLiteral("SUMARY"), summed ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    tran.SetAttribute(QStringLiteral("TRANTIME"), qv::trimStr(ed_Trantime->text()));
    // Puts the picked values back into the KEY and YWL children; the child elements themselves are
    // neither added nor removed.
    listToChildren(vl_Key, tran, "KEY");
    listToChildren(vl_ywl, tran, "YWL");
    // Edited statements are stored only where generation has already made the elements. They last
    // until GeneratePostingSQL next runs.
    if (const XMLNode sql = childNamed(tran, "SQL"))
        sql.SetText(memoText(mem_TranMain));
    if (const XMLNode sub = childNamed(tran, "SUBSQL"))
        sub.SetText(memoText(mem_TranSub));
}

void TPPFormEntityMngr::cxButton20Click() {
    const QString code = qv::trimStr(db_TranAttCode->currentText());
    if (code.isEmpty())
        return;
    if (!confirmed(QStringLiteral("是否删除业务定义"), kCaption))
        return;
    const XMLNode tran = GetPostingNode(code, false);
    if (!tran)
        throw Exception(QStringLiteral("业务不存在"));
    tran.ParentNode().RemoveChild(tran);
    // Blocks until the method returns, so that removing the entry and emptying the text don't show
    // a neighbouring posting in between.
    const QSignalBlocker quiet(db_TranAttCode);
    // Runs from the end, as removing an entry moves up the ones after it and a forward loop would
    // skip one.
    for (int i = db_TranAttCode->count() - 1; i >= 0; --i)
        if (db_TranAttCode->itemText(i) == code)
            db_TranAttCode->removeItem(i);
    // Removing the current entry may make another one current; the selection and the text are both
    // cleared so the box names no posting.
    db_TranAttCode->setCurrentIndex(-1);
    db_TranAttCode->setEditText(QString());
    clearList(vl_Key);
    clearList(vl_ywl);
    ed_Trantime->clear();
    ed_TranAttName->clear();
    ed_CoreTranCode->clear();
}

// Works from the stored definitions. Values changed on the tab must first be stored through
// cxButton19Click: they have no part in the statements, and ShowPosting then overwrites them.
void TPPFormEntityMngr::cxButton36Click() {
    GeneratePostingSQL();
    ShowPosting(qv::trimStr(db_TranAttCode->currentText()));
}

void TPPFormEntityMngr::cxButton11Click() {
    const QString pick = PromptForPostingColumn();
    if (!pick.isEmpty())
        ed_Trantime->setText(pick);
}

// Row 0 holds the titles and is refused. The picked column goes into the list alone and reaches
// the definition when cxButton19Click stores it.
void TPPFormEntityMngr::vl_KeyDblClick(int row) {
    if (row <= 0 || row >= vl_Key->rowCount())
        return;
    const QString pick = PromptForPostingColumn();
    if (!pick.isEmpty())
        vl_Key->setItem(row, 1, new QTableWidgetItem(pick));
}

// The same rule as for the keys, applied to the quantity list.
void TPPFormEntityMngr::vl_ywlDblClick(int row) {
    if (row <= 0 || row >= vl_ywl->rowCount())
        return;
    const QString pick = PromptForPostingColumn();
    if (!pick.isEmpty())
        vl_ywl->setItem(row, 1, new QTableWidgetItem(pick));
}

// ---- the posting attributes ----

void TPPFormEntityMngr::GeneratePostingAttribute(const QString& entityName) {
    // The tick box governs both ways in, so cxButton7Click also does nothing after its question
    // while the box is clear.
    if (!cbx_GenerateTran->isChecked())
        return;
    // The statements are made and every posting definition checked before the stored TRANPP
    // goes, so a refused run keeps the entity's posting attributes as they were.
    GeneratePostingSQL();
    ShowPosting(qv::trimStr(db_TranAttCode->currentText()));
    QList<XMLNode> trans;
    // Can't be null here, as GeneratePostingSQL has already thrown if TRANS is missing.
    const XMLNode transNode = defs_->GetSubNode(QStringLiteral("TRANS"));
    for (XMLNode c = transNode.FirstChild(); c; c = c.NextSibling())
        if (named(c, "TRAN")) {
            // The code becomes the code of an attribute item and part of the address in TRANREQ,
            // so it must be usable as an XML name.
            if (!XMLNode::isValidName(qv::trimStr(attr(c, "CODE"))))
                throw Exception(kBadDefinition + attr(c, "CODE"));
            // Collected once, so the two loops below work on the same checked definitions in the
            // same order.
            trans << c;
        }

    PPDomainModelItem* posting =
        replaced(entityItem_, QStringLiteral("TRANPP"), mitAttribute, QStringLiteral("单据记账"));
    const XMLNode postingDef = attributeDef(posting);
    postingDef.SetAttribute(QStringLiteral("TYPE"), QStringLiteral("PR"));
    postingDef.SetAttribute(QStringLiteral("PROGID"), QStringLiteral("PPDomainTranReqJZ"));
    postingDef.SetAttribute(QStringLiteral("SVRERI"), QStringLiteral("_PP.TRN.SVRTRN"));
    postingDef.SetAttribute(QStringLiteral("RELEASE"), QStringLiteral("0~0~0"));
    postingDef.SetAttribute(QStringLiteral("USERVERSION"), QStringLiteral("1"));
    posting->FormatAndSave();

    // Made under the posting attribute after that has been saved; the same order is kept for the
    // other attributes and their actions.
    PPDomainModelItem* postingAction = replaced(posting, QStringLiteral("DEFAULT"), mitAction, entityName);
    // The captions are set through the document, so a name with quotes or brackets arrives as typed.
    PCXML action(QStringLiteral("<ACTION/>"));
    const XMLNode root = action.DocumentElement();
    root.SetAttribute(QStringLiteral("DISABLECMDS"), QString());
    root.SetAttribute(QStringLiteral("RIGHT"), QStringLiteral("TRUE"));
    const struct {
        const char* element;
        QString verb;
    } steps[] = {{"PROCESS", QStringLiteral("记账")}, {"UNPROCESS", QStringLiteral("撤销记账")}};
    // For an entity named X the first step gets the title X记账 and the result caption X记账结果, the
    // second X撤销记账 and X撤销记账结果.
    for (const auto& s : steps) {
        const XMLNode step = root.AddChild(QLatin1String(s.element));
        step.SetAttribute(QStringLiteral("TITLE"), entityName + s.verb);
        step.SetAttribute(QStringLiteral("CAPTION"), entityName + s.verb);
        step.SetAttribute(QStringLiteral("MSGCAPTION"), entityName + s.verb + QStringLiteral("结果"));
    }
    const XMLNode manager = root.AddChild(QStringLiteral("TRANMNGR"));
    // Refers to the attribute TRNMNGR that is made further down on the same entity, together with
    // its DEFAULT action. The names must be changed in both places.
    manager.SetAttribute(QStringLiteral("ERI"), QStringLiteral("..TRNMNGR"));
    manager.SetAttribute(QStringLiteral("ACTION"), QStringLiteral("DEFAULT"));
    // The finished document takes the place of the item's whole ACTION element, so settings made
    // on that element earlier would be lost.
    PCXML::ReplaceNode(postingAction->XML->GetNodeByPath(QStringLiteral("DEF.ACTION")), root.XML());
    postingAction->FormatAndSave();

    PPDomainModelItem* mngr =
        replaced(entityItem_, QStringLiteral("TRNMNGR"), mitAttribute, QStringLiteral("记账管理服务"));
    const XMLNode mngrDef = attributeDef(mngr);
    mngrDef.SetAttribute(QStringLiteral("TYPE"), QStringLiteral("LR"));
    mngrDef.SetAttribute(QStringLiteral("SVRERI"), QStringLiteral(".TRNMNGR.TRNJZ"));
    const XMLNode requests = mngr->XML->GetNodeByPath(QStringLiteral("DEF.ATTRIBUTE.TRANREQS"));
    // Lists the posting requests for the manager. A posting with CODE AB1 is entered as ..AB1,
    // which is the attribute that the last loop creates under that code.
    for (const XMLNode& tran : trans) {
        const XMLNode request = requests.AddChild(QStringLiteral("TRANREQ"));
        request.SetAttribute(QStringLiteral("ERI"), QStringLiteral("..") + attr(tran, "CODE"));
        request.SetAttribute(QStringLiteral("ACTION"), QStringLiteral("DEFAULT"));
    }
    mngr->FormatAndSave();
    replaced(mngr, QStringLiteral("DEFAULT"), mitAction, entityName)->FormatAndSave();

    // One attribute per posting definition, carrying its two statements.
    for (const XMLNode& tran : trans) {
        PPDomainModelItem* request = replaced(entityItem_, attr(tran, "CODE"), mitAttribute, attr(tran, "NAME"));
        const XMLNode def = attributeDef(request);
        def.SetAttribute(QStringLiteral("TYPE"), QStringLiteral("LR"));
        def.SetAttribute(QStringLiteral("PROGID"), QStringLiteral("ASDomainTranJZReq"));
        // Points at the TRAN attribute of the core business: a stored ERI of CORE gives
        // .CORE.TRAN.
        def.SetAttribute(QStringLiteral("SVRERI"), QLatin1Char('.') + attr(tran, "ERI") + QStringLiteral(".TRAN"));
        // The SQL and SUBSQL children are certain to exist, because GeneratePostingSQL wrote them
        // for each TRAN at the start of this method.
        request->XML->GetNodeByPath(QStringLiteral("DEF.ATTRIBUTE.PROCESS.SQLMAIN"))
            .SetText(childNamed(tran, "SQL").Text());
        request->XML->GetNodeByPath(QStringLiteral("DEF.ATTRIBUTE.PROCESS.SQLSUB"))
            .SetText(childNamed(tran, "SUBSQL").Text());
        request->FormatAndSave();
        replaced(request, QStringLiteral("DEFAULT"), mitAction, QStringLiteral("DEFAULT"))->FormatAndSave();
    }
    // Comes last, when the TRANPP attribute the link refers to and the items behind it have been
    // saved.
    AddGlobalMenuLink(QStringLiteral("_PP.TRN.GMTB"), QStringLiteral("DEFAULT"), QStringLiteral("..TRANPP"));
}

// Generates the posting attributes alone. The entity name is taken from its edit box and becomes
// part of the captions, so an empty one is refused before anything is replaced.
void TPPFormEntityMngr::cxButton7Click() {
    if (!confirmed(QStringLiteral("是否是否生成记账属性"), kCaption))
        return;
    const QString name = qv::trimStr(ed_EntityName->text());
    if (name.isEmpty())
        throw Exception(kIncomplete);
    GeneratePostingAttribute(name);
}
