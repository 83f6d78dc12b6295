// 解析(&A) and 保存(&S) of the part tabs: the server analyses a part's statement and the part node
// is rebuilt from its answer (statement, pre-statement, tables, column records); saving keeps the
// memo and the grid as they stand and hands the captions back to the table's description.
#include "client/base/server/PPEnterpriseServer.h"
#include "client/model/designer/PPStringGrid.h"
#include "client/model/designer/TPPFormEntityMngr.h"
#include "core/base/PCStringList.h"
#include "core/base/PCXML.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>

namespace {

const QString kCaption = QStringLiteral("系统信息");
const QString kAskParse = QStringLiteral("是否解析SQL");

// The name to compare with must be passed in upper case, as just the node's own name is folded.
bool named(const XMLNode& node, const char* name) {
    return node.IsElement() && qv::upTrim(node.NodeName()) == QLatin1String(name);
}

bool sameText(const QString& a, const QString& b) {
    return qv::upTrim(a) == qv::upTrim(b);
}

} // namespace

// Rebuilds a part from the server's analysis: statement, pre-statement and table list are
// replaced, the old column settings are set aside, the COL records are recreated, and both go on
// to GenerateColumns. An empty statement throws before the server is asked.
void TPPFormEntityMngr::ParsePartSQL(const QString& sql, const QString& tableCode, const QString& preSQL,
                                     const QString& partCode) {
    if (sql.isEmpty())
        throw Exception(QStringLiteral("请输入SQL语句"));
    // Working copies go to ParseSQL, and what they hold after the call is what the part stores,
    // not the caller's text.
    QString statement = sql;
    QString pre = preSQL;
    // Nothing of the part changes before the server has answered.
    const PCXML analysis(server().ParseSQL(statement, pre, tableCode));
    const XMLNode root = analysis.DocumentElement();

    QStringList tables;
    if (const XMLNode listed = root.FindNode(QStringLiteral("TABLES")))
        for (XMLNode table = listed.FirstChild(); table; table = table.NextSibling())
            if (table.IsElement())
                tables << table.Attributes(QStringLiteral("CODE"));
    defs_->GetNodeByPath(partCode + QStringLiteral(".SQL")).SetText(statement);
    defs_->GetNodeByPath(partCode + QStringLiteral(".PRESQL")).SetText(pre);
    // The table codes are kept as one text, so tables A and B are stored as A~B.
    defs_->GetNodeByPath(partCode + QStringLiteral(".TABLES")).SetText(tables.join(QLatin1Char('~')));

    const XMLNode columns = defs_->GetNodeByPath(partCode + QStringLiteral(".COLUMNS"));
    // What the administrator gave each column before, by code; a later record of a code wins.
    PCStringList saved;
    for (XMLNode col = columns.FirstChild(); col; col = col.NextSibling()) {
        if (!named(col, "COL"))
            continue;
        // Each entry is attribute, dot, value, joined by ~, as in
        // NAME.Total~WIDTH.80~VISIBLE.TRUE~REQUIRED.FALSE~READONLY.FALSE, filed under the column's
        // code. GenerateColumns receives the list in this form, so a change of format has to be
        // made there too.
        QStringList entries;
        for (const char* attribute : {"NAME", "WIDTH", "VISIBLE", "REQUIRED", "READONLY"})
            entries << QLatin1String(attribute) + QLatin1Char('.') + col.Attributes(QLatin1String(attribute));
        saved.SetValue(col.Attributes(QStringLiteral("CODE")), entries.join(QLatin1Char('~')));
    }
    // Must come after the loop above, which reads the old settings from these same records. If the
    // answer has no COLS element, the part is left without records at this point.
    columns.ClearChildren();
    if (const XMLNode cols = root.FindNode(QStringLiteral("COLS")))
        for (XMLNode source = cols.FirstChild(); source; source = source.NextSibling()) {
            if (!source.IsElement())
                continue;
            const XMLNode col = columns.AddChild(QStringLiteral("COL"));
            col.SetAttribute(QStringLiteral("DBNAME"), source.Attributes(QStringLiteral("DBNAME")));
            col.SetAttribute(QStringLiteral("DATATYPE"), source.Attributes(QStringLiteral("DATATYPE")));
            // TYPE and EXPRESSION are set here for every column instead of being taken from the
            // answer; an expression held by the old record is not among the saved settings.
            col.SetAttribute(QStringLiteral("TYPE"), QStringLiteral("COL"));
            col.SetAttribute(QStringLiteral("EXPRESSION"), QString());
            col.SetAttribute(QStringLiteral("SIZE"), source.Attributes(QStringLiteral("SIZE")));
            col.SetAttribute(QStringLiteral("PRECISION"), source.Attributes(QStringLiteral("PRECISION")));
            col.SetAttribute(QStringLiteral("CODE"), source.Attributes(QStringLiteral("CODE")));
        }
    // The new records carry no NAME, WIDTH, VISIBLE, REQUIRED or READONLY yet; the earlier values
    // of these travel in saved.
    GenerateColumns(partCode, saved);
}

// Turns a position outside the list into an exception, so callers that do not check the count
// themselves stop here instead of working with an empty table code.
QString TPPFormEntityMngr::tableAt(int position) const {
    if (position < 0 || position >= db_TableName->count())
        throw ListIndexError(position);
    return db_TableName->itemText(position);
}

// Gives the part code for a table from the third list entry on. Positions 0 and 1 belong to the
// MAIN and SUB tabs and a text not in the list gives -1; all of these return an empty string,
// which the callers take as nothing to do. A bad code throws instead.
QString TPPFormEntityMngr::furtherPart() const {
    if (db_TableName->findText(currentTable(), Qt::MatchFixedString) < 2)
        return QString();
    // The code names the part's element and later a data set: a plain name, never empty.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    const QString code = qv::trimStr(ed_dsname->text());
    if (!re.match(code).hasMatch())
        throw Exception(QStringLiteral("输入不完全"));
    return code;
}

// The order matters: the grid and the memo are filled from what ParsePartSQL has just stored. If
// the parse throws, both still show what the user had, including the edited statement.
void TPPFormEntityMngr::parseTab(const QString& tableCode, const QString& partCode, QPlainTextEdit* memo,
                                 PPStringGrid* grid) {
    ParsePartSQL(memoText(memo), tableCode, QString(), partCode);
    ColumnsToGrid(defs_->GetSubNode(partCode + QStringLiteral(".COLUMNS")), grid);
    setMemoText(memo, defs_->GetNodeByPath(partCode + QStringLiteral(".SQL")).Text());
}

// Writes to the definitions in memory without asking the server; PRESQL and TABLES keep the values
// of the last parse.
void TPPFormEntityMngr::saveTab(const QString& partCode, QPlainTextEdit* memo, PPStringGrid* grid) {
    defs_->GetNodeByPath(partCode + QStringLiteral(".SQL")).SetText(memoText(memo));
    GridToColumns(defs_->GetSubNode(partCode + QStringLiteral(".COLUMNS")), grid);
}

void TPPFormEntityMngr::cxButton5Click() {
    // The question comes first and the count is tested after it, so with an empty list a confirmed
    // parse ends silently.
    if (!confirmed(kAskParse, kCaption) || db_TableName->count() < 1)
        return;
    parseTab(tableAt(0), QStringLiteral("MAIN"), mem_MainTable, sg_Main);
}

void TPPFormEntityMngr::cxButton22Click() {
    // The SUB part uses the second table, hence at least two entries.
    if (!confirmed(kAskParse, kCaption) || db_TableName->count() < 2)
        return;
    parseTab(tableAt(1), QStringLiteral("SUB"), mem_SubTable, sg_Sub);
}

void TPPFormEntityMngr::cxButton15Click() {
    if (!confirmed(kAskParse, kCaption))
        return;
    // The detail part is analysed against the first table, the same one as MAIN.
    parseTab(tableAt(0), QStringLiteral("DETAIL"), mem_Detail, sg_Detail);
}

void TPPFormEntityMngr::cxButton42Click() {
    if (!confirmed(kAskParse, kCaption))
        return;
    // Called before anything is parsed, so an invalid code throws with the part and the grid
    // unchanged.
    const QString part = furtherPart();
    if (part.isEmpty())
        return;
    parseTab(currentTable(), part, mem_sql, sg_ds);
}

void TPPFormEntityMngr::cxButton10Click() {
    saveTab(QStringLiteral("MAIN"), mem_MainTable, sg_Main);
    // Has to follow saveTab, because the captions are read from the records that saveTab has just
    // rebuilt from the grid.
    SaveColumnNamesToTable(tableAt(0), QStringLiteral("MAIN"));
}

void TPPFormEntityMngr::cxButton23Click() {
    saveTab(QStringLiteral("SUB"), mem_SubTable, sg_Sub);
    SaveColumnNamesToTable(tableAt(1), QStringLiteral("SUB"));
}

void TPPFormEntityMngr::cxButton24Click() {
    // Unlike the other save buttons, this one leaves the table's description alone.
    saveTab(QStringLiteral("DETAIL"), mem_Detail, sg_Detail);
}

void TPPFormEntityMngr::cxButton43Click() {
    const QString part = furtherPart();
    if (part.isEmpty())
        return;
    saveTab(part, mem_sql, sg_ds);
    SaveColumnNamesToTable(currentTable(), part);
}

// Copies caption and visibility of the part's columns to the table's description, matched by code
// without regard to case, then sends the description to the server. A column whose code the table
// lacks, such as a computed one, is passed over. If the table or the columns are missing it throws
// before changing anything.
void TPPFormEntityMngr::SaveColumnNamesToTable(const QString& tableCode, const QString& partCode) {
    const XMLNode table = GetTableNode(tableCode);
    const XMLNode columns = defs_->GetSubNode(partCode + QStringLiteral(".COLUMNS"));
    if (!table || !columns)
        throw Exception(QStringLiteral("错误定义内容"));
    for (XMLNode col = columns.FirstChild(); col; col = col.NextSibling()) {
        if (!named(col, "COL"))
            continue;
        const QString code = col.Attributes(QStringLiteral("CODE"));
        for (XMLNode described = table.FirstChild(); described; described = described.NextSibling())
            if (named(described, "COL") && sameText(described.Attributes(QStringLiteral("CODE")), code)) {
                described.SetAttribute(QStringLiteral("NAME"), col.Attributes(QStringLiteral("NAME")));
                // After a save, VISIBLE reflects the grid width, so narrowing a column to 15 or
                // less in a part also marks it hidden in the table's description.
                described.SetAttribute(QStringLiteral("VISIBLE"), col.Attributes(QStringLiteral("VISIBLE")));
                break;
            }
    }
    // Sent once after all columns are copied, even when none matched.
    StoreTableDescription(tableCode);
}

// Looks the table up again by code and sends its whole XML, so changes must already be in the node
// that GetTableNode returns.
void TPPFormEntityMngr::StoreTableDescription(const QString& tableCode) {
    const XMLNode table = GetTableNode(tableCode);
    if (!table)
        throw Exception(QStringLiteral("错误表定义"));
    server().SetTableInfo(tableCode, table.XML());
}
