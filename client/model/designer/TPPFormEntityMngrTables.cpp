// The entity's tables (TABLES / TABLE / COL) and their references (TABLE / REFS / REF / COL): the
// table panel and the reference panel of the wizard's first tab. Table descriptions come from the
// server's catalogue.
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "client/model/designer/TPPFormEntityMngr.h"
#include "core/base/PCStringList.h"
#include "core/base/PCXML.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRegularExpression>

namespace {

const QString kCaption = QStringLiteral("系统信息");

bool named(const XMLNode& node, const char* name) {
    return node.IsElement() && qv::upTrim(node.NodeName()) == QLatin1String(name);
}

// Codes that differ only in case or outer spaces count as the same. The combo lookups with
// Qt::MatchFixedString ignore case too, so definition and list agree on what a match is.
bool sameText(const QString& a, const QString& b) {
    return qv::upTrim(a) == qv::upTrim(b);
}

bool isTrue(const QString& value) {
    return qv::upTrim(value) == QLatin1String("TRUE");
}

// A name the wizard later writes into SQL: a plain identifier.
bool isIdentifier(const QString& text) {
    // The same pattern as in checkName of the SQL generator. Keep both alike, or the wizard stores
    // names that the generator later refuses.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$#]*$"));
    return re.match(text).hasMatch();
}

// The first child REFS (named exactly so); null when none.
XMLNode refsOf(const XMLNode& table) {
    return table ? table.FindNode(QStringLiteral("REFS")) : XMLNode();
}

// The list passed to the constructor takes the item in and owns it. The check state must be set,
// since an item without one shows no box even when it is checkable.
void fillCheckList(QListWidget* list, const QString& text, bool checked) {
    auto* item = new QListWidgetItem(text, list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

} // namespace

// Reads the edit text rather than the selected entry, so it can name a table that is not in the
// list yet; ShowOrCreateTable relies on this.
QString TPPFormEntityMngr::currentTable() const {
    return qv::trimStr(db_TableName->currentText());
}

// Returns the first TABLE whose code matches, or a null node, which callers test before use. The
// node stands for the element inside defs_, so attributes set through it change the working
// definition.
XMLNode TPPFormEntityMngr::GetTableNode(const QString& tableCode) {
    const XMLNode tables = defs_->GetNodeByPath(QStringLiteral("TABLES"));
    for (XMLNode table = tables.FirstChild(); table; table = table.NextSibling())
        if (named(table, "TABLE") && sameText(table.Attributes(QStringLiteral("CODE")), tableCode))
            return table;
    return XMLNode();
}

// With create false this is a pure lookup and leaves the definition untouched. With create true a
// missing REFS and REF are added, the new REF carrying its ALIAS alone, and the caller fills in
// the rest. An empty or unknown table gives a null node in both modes, so callers make sure of the
// table first.
XMLNode TPPFormEntityMngr::GetRefNode(const QString& tableCode, const QString& alias, bool create) {
    if (qv::trimStr(tableCode).isEmpty())
        return XMLNode();
    const XMLNode table = GetTableNode(tableCode);
    if (!table)
        return XMLNode();
    XMLNode refs = refsOf(table);
    if (!refs) {
        if (!create)
            return XMLNode();
        refs = table.AddChild(QStringLiteral("REFS"));
    }
    for (XMLNode ref = refs.FirstChild(); ref; ref = ref.NextSibling())
        if (named(ref, "REF") && sameText(ref.Attributes(QStringLiteral("ALIAS")), alias))
            return ref;
    if (!create)
        return XMLNode();
    const XMLNode ref = refs.AddChild(QStringLiteral("REF"));
    ref.SetAttribute(QStringLiteral("ALIAS"), alias);
    return ref;
}

// Gives the pairs of table code and identity column in the form that GenerateSelectSQL takes. They
// follow the order of the TABLE elements, not that of db_TableName, which cxButton2Click can
// change on its own.
QString TPPFormEntityMngr::GetTableIDCols() {
    const XMLNode tables = defs_->GetSubNode(QStringLiteral("TABLES"));
    if (!tables)
        return QString();
    PCStringList list;
    for (XMLNode table = tables.FirstChild(); table; table = table.NextSibling())
        if (named(table, "TABLE"))
            list.SetValue(table.Attributes(QStringLiteral("CODE")), table.Attributes(QStringLiteral("IDCOL")));
    return list.GetSeparatorString();
}

void TPPFormEntityMngr::AddTable(const QString& tableCode) {
    // Only a table of the database's list is asked for; its TABLE is appended once the
    // description has arrived, so a failing server leaves no empty one behind.
    const PCStringList names(server().GetTableListOfDB());
    bool listed = false;
    for (int i = 0; i < names.Count() && !listed; ++i)
        listed = sameText(names.Strings(i), tableCode);
    if (!listed)
        throw Exception(QStringLiteral("不存在表定义") + tableCode);
    const QString description = server().GetTableInfo(tableCode);
    { const PCXML check(description); }
    // A TABLE that already exists is filled anew instead of getting a twin, since GetTableNode
    // would only ever find the first of two.
    XMLNode table = GetTableNode(tableCode);
    if (!table)
        table = defs_->GetNodeByPath(QStringLiteral("TABLES")).AddChild(QStringLiteral("TABLE"));
    PCXML::ReplaceNode(table, description);
    // The new code goes to the end of the list. Place matters there: 0 and 1 feed the main and sub
    // table statements, and from 2 on a table can have its own data set shown.
    db_TableName->addItem(tableCode);
}

// Fills the table panel and then the reference panel from the definition. tableCode must be the
// table named in db_TableName, because db_RefAliasPropertiesChange, called below, reads the table
// from that combo and not from this parameter.
void TPPFormEntityMngr::ShowTable(const QString& tableCode) {
    const XMLNode table = GetTableNode(tableCode);
    if (!table)
        throw Exception(QStringLiteral("不存在表定义"));
    db_IDCol->clear();
    db_IDCol->setEditText(table.Attributes(QStringLiteral("IDCOL")));
    ed_dsname->setText(table.Attributes(QStringLiteral("DSCODE")));
    cbl_TableCols->clear();
    for (XMLNode col = table.FirstChild(); col; col = col.NextSibling()) {
        if (!named(col, "COL"))
            continue;
        const QString code = col.Attributes(QStringLiteral("CODE"));
        fillCheckList(cbl_TableCols, code, isTrue(col.Attributes(QStringLiteral("SELECTED"))));
        db_IDCol->addItem(code);
    }
    // An IDCOL that is not among the columns gives index -1, which empties the edit text. The text
    // is therefore set once more below, so a stored value stays visible even without a matching
    // column.
    db_IDCol->setCurrentIndex(
        db_IDCol->findText(table.Attributes(QStringLiteral("IDCOL")), Qt::MatchFixedString | Qt::MatchCaseSensitive));
    db_IDCol->setEditText(table.Attributes(QStringLiteral("IDCOL")));

    const XMLNode refs = refsOf(table);
    db_AttColList->clear();
    {
        // The aliases are listed before one is chosen, which shows its reference.
        const QSignalBlocker quiet(db_RefAlias);
        db_RefAlias->clear();
    }
    db_AttColList->setEditText(QString());
    db_AttRefTableList->clear();
    db_AttRefColList->clear();
    clb_RefCols->clear();
    if (refs) {
        QStringList aliases;
        for (XMLNode ref = refs.FirstChild(); ref; ref = ref.NextSibling())
            if (named(ref, "REF"))
                aliases << ref.Attributes(QStringLiteral("ALIAS"));
        {
            // Filling an empty combo selects its first entry. With signals held back and the index
            // put back to -1, the choice of entry 0 below is a real change.
            const QSignalBlocker quiet(db_RefAlias);
            db_RefAlias->addItems(aliases);
            db_RefAlias->setCurrentIndex(-1);
            db_RefAlias->setEditText(QString());
        }
        if (!aliases.isEmpty())
            db_RefAlias->setCurrentIndex(0);
    }
    // Called directly so that the panel is right without a signal too: for a table without
    // references the alias is blank, no REF is found and the panel stays cleared.
    db_RefAliasPropertiesChange();

    const int place = db_TableName->findText(tableCode, Qt::MatchFixedString);
    const QString dsCode = qv::trimStr(table.Attributes(QStringLiteral("DSCODE")));
    // Only tables from the third place on show their data set here. The grid gets the COLUMNS and
    // the memo the SQL stored under the element that DSCODE names.
    if (place >= 2 && !dsCode.isEmpty()) {
        ColumnsToGrid(defs_->GetNodeByPath(dsCode + QStringLiteral(".COLUMNS")), sg_ds);
        setMemoText(mem_sql, defs_->GetNodeByPath(dsCode + QStringLiteral(".SQL")).Text());
    }
}

// Copies the table panel back into the TABLE element. Both refusals come before the first
// attribute is written, so a refused save changes nothing. References are not touched; they have
// their own buttons.
void TPPFormEntityMngr::SaveTableDefinition(const QString& tableCode) {
    const XMLNode table = GetTableNode(tableCode);
    if (!table)
        throw Exception(QStringLiteral("没发现表定义"));
    const QString dsCode = qv::trimStr(ed_dsname->text());
    // The code names an element and a data set: it must be a plain name.
    if (!dsCode.isEmpty() && !isIdentifier(dsCode))
        throw Exception(QStringLiteral("输入不完全"));
    // Stored without a name check; GenerateSelectSQL tests it when a statement is made.
    table.SetAttribute(QStringLiteral("IDCOL"), qv::trimStr(db_IDCol->currentText()));
    // An empty code leaves a DSCODE stored earlier as it is.
    if (!dsCode.isEmpty()) {
        table.SetAttribute(QStringLiteral("DSCODE"), dsCode);
        addDataSetChoice(dsCode);
    }
    for (int i = 0; i < cbl_TableCols->count(); ++i) {
        const QListWidgetItem* item = cbl_TableCols->item(i);
        // Columns are matched by code, not by place, because the TABLE's children also include
        // REFS and so do not line up with the list.
        for (XMLNode col = table.FirstChild(); col; col = col.NextSibling())
            if (named(col, "COL") && sameText(col.Attributes(QStringLiteral("CODE")), item->text())) {
                col.SetAttribute(QStringLiteral("SELECTED"),
                                 item->checkState() == Qt::Checked ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
                break;
            }
    }
}

// Removing the TABLE element takes its REFS along. The list entry goes too, which moves later
// tables up: the one at place 2 becomes place 1 and with it the sub table of the SQL buttons.
void TPPFormEntityMngr::DeleteTableDefinition(const QString& tableCode) {
    const XMLNode table = GetTableNode(tableCode);
    if (!table)
        throw Exception(QStringLiteral("没发现表定义"));
    table.ParentNode().RemoveChild(table);
    const int place = db_TableName->findText(tableCode, Qt::MatchFixedString);
    if (place >= 0)
        db_TableName->removeItem(place);
    // Removing an entry can make the combo pick a neighbour, so the choice and the text are
    // emptied to keep the panel from naming a table that it does not show.
    db_TableName->setCurrentIndex(-1);
    db_TableName->setEditText(QString());
    db_IDCol->setEditText(QString());
    cbl_TableCols->clear();
    db_AttColList->clear();
    db_AttColList->setEditText(QString());
    db_AttRefTableList->clear();
    db_AttRefColList->clear();
    clb_RefCols->clear();
}

// A known table is shown and an unknown one is created after a question. AddTable must run before
// ShowTable, which throws without a TABLE element. Declining leaves the definition and the panels
// as they were.
void TPPFormEntityMngr::ShowOrCreateTable() {
    const QString table = currentTable();
    if (GetTableNode(table)) {
        ShowTable(table);
        return;
    }
    if (!confirmed(QStringLiteral("是否创建表定义"), QStringLiteral("表定义")))
        return;
    AddTable(table);
    ShowTable(table);
}

void TPPFormEntityMngr::cb_PromptForTableClick() {
    const QString choice =
        qv::trimStr(Marketplace->PromptForSelect(QStringLiteral("请选择表"), server().GetTableListOfDB(), false));
    if (choice.isEmpty())
        return;
    // ShowOrCreateTable takes the name from the combo, so the choice has to be written there
    // first.
    db_TableName->setEditText(choice);
    ShowOrCreateTable();
}

void TPPFormEntityMngr::db_TableNamePropertiesValidate() {
    ShowOrCreateTable();
}

// Moves the table one place up in the combo by swapping two texts; the TABLE elements keep their
// order. The move can change its role: from place 1 to 0 it becomes the main table of the
// generated statements.
void TPPFormEntityMngr::cxButton2Click() {
    const QString table = currentTable();
    if (!GetTableNode(table))
        throw Exception(QStringLiteral("没发现表定义"));
    const int place = db_TableName->findText(table, Qt::MatchFixedString);
    // Covers both the first entry, which cannot go higher, and a name that is not in the list
    // (-1).
    if (place < 1)
        return;
    const QString before = db_TableName->itemText(place - 1);
    db_TableName->setItemText(place - 1, db_TableName->itemText(place));
    db_TableName->setItemText(place, before);
    db_TableName->setCurrentIndex(place - 1);
}

void TPPFormEntityMngr::cb_SaveTableDefClick() {
    const QString table = currentTable();
    if (!GetTableNode(table))
        throw Exception(QStringLiteral("没发现表定义"));
    SaveTableDefinition(table);
}

void TPPFormEntityMngr::cb_DeleteTableClick() {
    const QString table = currentTable();
    if (!GetTableNode(table))
        throw Exception(QStringLiteral("没发现表定义"));
    DeleteTableDefinition(table);
}

// Ticks the boxes only; the definition changes when SaveTableDefinition copies them.
void TPPFormEntityMngr::cxButton21Click() {
    for (int i = 0; i < cbl_TableCols->count(); ++i)
        cbl_TableCols->item(i)->setCheckState(Qt::Checked);
}

void TPPFormEntityMngr::cxButton27Click() {
    for (int i = 0; i < cbl_TableCols->count(); ++i)
        cbl_TableCols->item(i)->setCheckState(Qt::Unchecked);
}

// Leaves the alias and the foreign key column alone: db_RefAliasPropertiesChange runs this while
// the alias is the very text being looked up.
void TPPFormEntityMngr::clearReferencePanel() {
    db_AttRefTableList->clear();
    db_AttRefColList->clear();
    cbx_RefLeftJoin->setChecked(false);
    clb_RefCols->clear();
}

// Shows the reference that the alias names. The lookup never creates, so an alias not yet known
// adds nothing to the definition and leaves a cleared panel, in which a new reference can be
// entered.
void TPPFormEntityMngr::db_RefAliasPropertiesChange() {
    const QString table = currentTable();
    const QString alias = qv::trimStr(db_RefAlias->currentText());
    if (table.isEmpty())
        return;
    clearReferencePanel();
    const XMLNode ref = GetRefNode(table, alias, false);
    if (!ref)
        return;
    db_AttRefTableList->setText(ref.Attributes(QStringLiteral("TABLE")));
    db_AttRefColList->setText(ref.Attributes(QStringLiteral("PK")));
    db_AttColList->setEditText(ref.Attributes(QStringLiteral("FK")));
    cbx_RefLeftJoin->setChecked(qv::upTrim(ref.Attributes(QStringLiteral("JOIN"))) == QLatin1String("LEFT"));
    for (XMLNode col = ref.FirstChild(); col; col = col.NextSibling())
        if (named(col, "COL"))
            fillCheckList(clb_RefCols,
                          col.Attributes(QStringLiteral("CODE")) + QLatin1Char('(') +
                              col.Attributes(QStringLiteral("NAME")) + QLatin1Char(')'),
                          isTrue(col.Attributes(QStringLiteral("SELECTED"))));
}

// Adds a new reference to the current table. Everything that can refuse or fail, from the name
// checks to the server call and the parsing, comes before GetRefNode is asked to create, so a
// failed attempt leaves no half-filled REF.
void TPPFormEntityMngr::cxButton30Click() {
    if (!confirmed(QStringLiteral("是否添加参照关系"), kCaption))
        return;
    const QString table = currentTable();
    const QString refTable = qv::trimStr(db_AttRefTableList->text());
    const QString alias = qv::trimStr(db_RefAlias->currentText());
    const QString column = qv::trimStr(db_AttColList->currentText());
    const QString refColumn = qv::trimStr(db_AttRefColList->text());
    // An empty table name passes this test but is refused as an identifier further down.
    if (!table.isEmpty() && !GetTableNode(table))
        throw Exception(QStringLiteral("没发现表定义"));
    if (GetRefNode(table, alias, false))
        throw Exception(QStringLiteral("参照关系列已经指定"));
    // Each of them goes into the generated SQL as a name; a referenced column may stay empty.
    if (!isIdentifier(alias) || !isIdentifier(table) || !isIdentifier(refTable) || !isIdentifier(column) ||
        (!refColumn.isEmpty() && !isIdentifier(refColumn)))
        throw Exception(QStringLiteral("输入不完全"));
    const QString description = server().GetTableInfo(refTable);
    // No description from the server ends the action quietly, with nothing added.
    if (qv::trimStr(description).isEmpty())
        return;
    const PCXML info(description);
    const XMLNode ref = GetRefNode(table, alias, true);
    ref.SetAttribute(QStringLiteral("FK"), column);
    ref.SetAttribute(QStringLiteral("PK"), refColumn);
    ref.SetAttribute(QStringLiteral("TABLE"), refTable);
    ref.SetAttribute(QStringLiteral("JOIN"),
                     cbx_RefLeftJoin->isChecked() ? QStringLiteral("LEFT") : QStringLiteral("INNER"));
    // Takes over only CODE and NAME of the referenced table's columns; other attributes and
    // elements of the description are left out.
    for (XMLNode source = info.DocumentElement().FirstChild(); source; source = source.NextSibling()) {
        if (!named(source, "COL"))
            continue;
        const QString code = source.Attributes(QStringLiteral("CODE"));
        const XMLNode col = ref.AddChild(QStringLiteral("COL"));
        col.SetAttribute(QStringLiteral("CODE"), code);
        col.SetAttribute(QStringLiteral("NAME"), source.Attributes(QStringLiteral("NAME")));
        // ECODE and ENAME start out selected and so appear in the SQL at once, for example as
        // C.ECODE as C_ECODE for alias C. All other columns wait for a tick and an update.
        const QString upper = qv::upTrim(code);
        col.SetAttribute(QStringLiteral("SELECTED"), upper == QLatin1String("ECODE") || upper == QLatin1String("ENAME")
                                                         ? QStringLiteral("TRUE")
                                                         : QStringLiteral("FALSE"));
    }
    {
        // Adding and choosing the entry could each run the change handler; with signals held back,
        // the panel is loaded once by the call below.
        const QSignalBlocker quiet(db_RefAlias);
        db_RefAlias->addItem(alias);
        db_RefAlias->setCurrentIndex(db_RefAlias->count() - 1);
    }
    db_RefAliasPropertiesChange();
}

void TPPFormEntityMngr::cb_RefUpdateClick() {
    const QString table = currentTable();
    const QString alias = db_RefAlias->currentText();
    if (!GetTableNode(table))
        throw Exception(QStringLiteral("没发现表定义"));
    const QString refTable = db_AttRefTableList->text();
    const QString refColumn = db_AttRefColList->text();
    const QString column = qv::trimStr(db_AttColList->currentText());
    // Tested before GetRefNode is called with create true, so refused input adds no REF. The
    // referenced column may be empty here as well.
    if (!isIdentifier(qv::trimStr(alias)) || !isIdentifier(qv::trimStr(refTable)) || !isIdentifier(column) ||
        (!qv::trimStr(refColumn).isEmpty() && !isIdentifier(qv::trimStr(refColumn))))
        throw Exception(QStringLiteral("输入不完全"));
    const XMLNode ref = GetRefNode(table, alias, true);
    ref.SetAttribute(QStringLiteral("TABLE"), refTable);
    ref.SetAttribute(QStringLiteral("PK"), refColumn);
    ref.SetAttribute(QStringLiteral("FK"), column);
    ref.SetAttribute(QStringLiteral("JOIN"),
                     cbx_RefLeftJoin->isChecked() ? QStringLiteral("LEFT") : QStringLiteral("INNER"));
    for (int i = 0; i < clb_RefCols->count(); ++i) {
        const QListWidgetItem* item = clb_RefCols->item(i);
        // Turns ECODE(Code) back into ECODE. A plain identifier holds no bracket, so the first one
        // marks the end of the code.
        const QString code = item->text().section(QLatin1Char('('), 0, 0);
        for (XMLNode col = ref.FirstChild(); col; col = col.NextSibling())
            if (named(col, "COL") && sameText(col.Attributes(QStringLiteral("CODE")), code))
                col.SetAttribute(QStringLiteral("SELECTED"),
                                 item->checkState() == Qt::Checked ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    }
}

void TPPFormEntityMngr::cb_RefDeleteClick() {
    const QString table = currentTable();
    const QString alias = qv::trimStr(db_RefAlias->currentText());
    // Looked up before the question, so the user is not asked about a reference that does not
    // exist.
    const XMLNode ref = GetRefNode(table, alias, false);
    if (!ref)
        return;
    if (!confirmed(QStringLiteral("是否删除引用关系"), kCaption))
        return;
    ref.ParentNode().RemoveChild(ref);
    clearReferencePanel();
    // From here on signals are held back until the method ends: removing the entry may select a
    // neighbour, whose reference would otherwise be loaded into the panel just cleared.
    const QSignalBlocker quiet(db_RefAlias);
    const int place = db_RefAlias->findText(alias, Qt::MatchFixedString);
    if (place >= 0)
        db_RefAlias->removeItem(place);
    db_RefAlias->setCurrentIndex(-1);
    db_RefAlias->setEditText(QString());
    db_AttColList->setEditText(QString());
}

// Moves a reference one place up, in the definition and in the combo. The order matters because
// the generator writes joins in REF order, and a key qualified by another alias needs that alias
// joined before it.
void TPPFormEntityMngr::cxButton3Click() {
    const QString table = currentTable();
    const QString alias = qv::trimStr(db_RefAlias->currentText());
    if (table.isEmpty() || alias.isEmpty())
        throw Exception(QStringLiteral("输入不完全"));
    if (!GetTableNode(table))
        throw Exception(QStringLiteral("没发现表定义"));
    const XMLNode ref = GetRefNode(table, alias, false);
    if (!ref)
        throw Exception(QStringLiteral("没有更新参照设置"));
    const int place = db_RefAlias->findText(alias, Qt::MatchFixedString);
    if (place < 1)
        return;
    // The combo place is used as the element's position. This holds because ShowTable lists the
    // aliases in REF order and new ones are appended to both, so the swap below must stay paired
    // with this move.
    PCXML::MoveNodeTo(place - 1, ref);
    // The swap briefly shows one alias twice, and the handler must not run on that. The same
    // reference is chosen afterwards, so the panel needs no reload.
    const QSignalBlocker quiet(db_RefAlias);
    const QString before = db_RefAlias->itemText(place - 1);
    db_RefAlias->setItemText(place - 1, db_RefAlias->itemText(place));
    db_RefAlias->setItemText(place, before);
    db_RefAlias->setCurrentIndex(place - 1);
}
