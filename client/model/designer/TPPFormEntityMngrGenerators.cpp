// The generators that turn the working definition into the entity's attributes: the data sets
// with their display and print formats (and the print template in the report folder), the data
// attribute with its actions, the global menu, the system view and its link in the enterprise's
// start view. Each item is replaced as a whole and stored at once; there is no transaction, so
// what was stored stays when a later step fails. Every input is checked before the old item is
// removed, so a refused generation leaves the stored item as it was.
#include "client/base/documents/PPDocOperator_FomulaOneNoFormatCell.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "client/model/designer/PPDomainModelItem.h"
#include "client/model/designer/PPDomainModelSvr.h"
#include "client/model/designer/TPPFormEntityMngr.h"
#include "client/model/designer/TPPFormEntityMngrNames.h"
#include "core/base/PCStringList.h"
#include "core/base/PCXML.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>

#include <functional>

namespace {

using wizardnames::checkName;
using wizardnames::checkTemplateName;
using wizardnames::replaced;

// Shared message for a part or child node that is missing, a definition without tables and a menu
// without its LINKS node.
const QString kBadDefinition = QStringLiteral("错误定义内容");

// The node's name is trimmed and upper-cased before the comparison, so the name passed in has to
// be upper case already. Text and comment nodes between the columns fail the element test and are
// passed over by the loops that use this.
bool named(const XMLNode& node, const char* name) {
    return node.IsElement() && qv::upTrim(node.NodeName()) == QLatin1String(name);
}

// Codes are compared without regard to case or surrounding blanks, so " RoomID " matches "roomid".
// Two blank texts count as equal.
bool sameText(const QString& a, const QString& b) {
    return qv::upTrim(a) == qv::upTrim(b);
}

// Anything other than TRUE in any case, an empty value included, counts as false.
bool isTrue(const QString& value) {
    return qv::upTrim(value) == QLatin1String("TRUE");
}

// The first child of that name; checked to be there.
XMLNode partChild(const XMLNode& part, const char* name) {
    const XMLNode child = part.FindNode(QLatin1String(name));
    if (!child)
        throw Exception(kBadDefinition);
    return child;
}

XMLNode definitionOf(PPDomainModelItem* item, const char* kind) {
    return item->XML->GetNodeByPath(QStringLiteral("DEF.") + QLatin1String(kind));
}

// The node is a handle, so even a const one changes the document behind it. The pairs are written
// in list order, and a name given twice would end with the later value.
void setAll(const XMLNode& node, const QList<QPair<const char*, QString>>& attributes) {
    for (const auto& a : attributes)
        node.SetAttribute(QLatin1String(a.first), a.second);
}

// An action below the item with RIGHT "TRUE", stored and handed to the administrator's role.
PPDomainModelItem* rightAction(PPDomainModelItem* parent, const QString& code, const QString& name,
                               const std::function<void(const XMLNode&)>& fill) {
    // The fill callback runs before the save, so whatever it puts on the ACTION node is stored
    // together with RIGHT. It may be empty, in which case the action carries RIGHT alone. The role
    // is given the action by the actionid read from the item after the save.
    PPDomainModelItem* action = replaced(parent, code, mitAction, name);
    const XMLNode def = definitionOf(action, "ACTION");
    def.SetAttribute(QStringLiteral("RIGHT"), QStringLiteral("TRUE"));
    if (fill)
        fill(def);
    action->FormatAndSave();
    action->Svr->AddActionToAdmin(action->RootAtt(QStringLiteral("actionid")));
    return action;
}

// The condition a browse data set adds when its parameter has a value, between runs of tabs.
QString addOn(const QString& condition) {
    return QStringLiteral("\t\t\t\t\t\t") + condition + QStringLiteral("\t\t\t\t\t");
}

} // namespace

// Builds one data set from a definition part: statement, columns, parameters, a display format
// and, if a template is named, a print format. An edit data set gets its key condition written
// into the SQL and one required parameter; a browse one keeps the part's SQL and gets optional
// add-on parameters instead. Style 0 makes a panel and 3 a grid; another value makes no display
// format, and style 2 also drops the add-ons. The returned item is already stored.
PPDomainModelItem* TPPFormEntityMngr::GenerateDataSetAttribute(const XMLNode& part, const QString& code,
                                                               const QString& name, const QString& keyColumn,
                                                               const QString& tableCode, const QString& formatCode,
                                                               int formatStyle, const QString& templateFile,
                                                               const QString& printFormat, bool editDataSet) {
    // The buttons for single data sets pass the looked-up part straight in, so a part that does
    // not exist is caught here, before the stored item is touched.
    if (!part)
        throw Exception(kBadDefinition);
    const XMLNode partSQL = partChild(part, "SQL");
    const XMLNode partPreSQL = partChild(part, "PRESQL");
    const XMLNode partTables = partChild(part, "TABLES");
    const XMLNode partColumns = partChild(part, "COLUMNS");
    // A key column can hold two names. "TID.LINEID" gives point 3, link column "TID" for the
    // condition and ID column "LINEID" for the rows' own key, which is how a sub table hangs on
    // its main table. Without a point, as in "TID", both names are the same.
    const int point = int(keyColumn.indexOf(QLatin1Char('.')));
    const QString linkColumn = point < 0 ? keyColumn : keyColumn.left(point);
    const QString idColumn = point < 0 ? keyColumn : keyColumn.mid(point + 1);
    const bool addOns = !editDataSet && formatStyle != 2;
    // In these two cases the names become part of SQL text below, either in the statement or in
    // the add-on conditions, and text put there cannot be bound as a parameter. An empty ID
    // column, as "TID." would give, is let through because the conditions use the link column.
    if (editDataSet || addOns) {
        checkName(tableCode);
        checkName(linkColumn);
        if (!idColumn.isEmpty())
            checkName(idColumn);
    }
    // No template file means no print format at all, so neither the file name nor the report
    // folder matters then.
    if (!templateFile.isEmpty()) {
        checkTemplateName(templateFile);
        // A report folder that cannot be made stops the generation before the old item goes.
        server().GetRptPath();
    }

    // The old data set is gone from here on, so a new check on the input belongs above this line.
    // The lookups that follow expect a fresh mitDataSet item to bring its RETRIEVE node with
    // IDCOLS, PRESQL, SQL, UPDATE, COLUMNS and PARAMS.
    PPDomainModelItem* item = replaced(entityItem_, code, mitDataSet, name);
    const XMLNode retrieve = item->XML->GetNodeByPath(QStringLiteral("DEF.ATTRIBUTE.RETRIEVE"));
    retrieve.FindNode(QStringLiteral("IDCOLS")).SetText(idColumn);
    retrieve.FindNode(QStringLiteral("PRESQL")).SetText(partPreSQL.Text());
    QString sql = partSQL.Text();
    // The key condition goes at the very end of the part's statement. With table TORDER and link
    // column TID, "SELECT * FROM TORDER" gains " WHERE ( TORDER.TID = :TID )"; if the text already
    // contains WHERE in any case, " and (" takes the place of " WHERE ( ".
    if (editDataSet)
        sql +=
            (sql.toUpper().contains(QLatin1String("WHERE")) ? QStringLiteral(" and (") : QStringLiteral(" WHERE ( ")) +
            tableCode + QLatin1Char('.') + linkColumn + QStringLiteral(" = :") + linkColumn + QStringLiteral(" )");
    const XMLNode sqlNode = retrieve.FindNode(QStringLiteral("SQL"));
    sqlNode.SetText(sql);
    sqlNode.SetAttribute(QStringLiteral("TABLES"), qv::trimStr(partTables.Text()));
    const XMLNode update = retrieve.FindNode(QStringLiteral("UPDATE"));
    update.SetAttribute(QStringLiteral("TABLE"), tableCode);
    update.SetAttribute(QStringLiteral("WHERECOL"), QStringLiteral("UPD"));
    // The columns come in as a copy made from the part's XML text, so the marks set below stay in
    // this item. That matters because MAIN feeds both EDITDS and BROWSEDS: the edit defaults must
    // not turn up in the browse data set. The node is looked up again afterwards because the
    // earlier one has been replaced.
    PCXML::ReplaceNode(retrieve.FindNode(QStringLiteral("COLUMNS")), partColumns.XML());
    const XMLNode columns = retrieve.FindNode(QStringLiteral("COLUMNS"));

    QStringList conditions;
    bool room = false;
    const QString entityType = defs_->DocumentElement().Attributes(QStringLiteral("TYPE"));
    // One pass marks the generated key, notes whether there is a roomid column, collects the
    // condition columns and sets the edit defaults. The order of the tests counts: the key mark
    // and the roomid test come before the NAME test, so they also work for a column without a
    // name.
    for (XMLNode col = columns.FirstChild(); col; col = col.NextSibling()) {
        if (!named(col, "COL"))
            continue;
        const QString colCode = col.Attributes(QStringLiteral("CODE"));
        // For a key such as "TID.LINEID" this marks LINEID; the link column TID is left unmarked,
        // since its value belongs to the main row.
        if (sameText(colCode, idColumn))
            col.SetAttribute(QStringLiteral("GENERATED"), QStringLiteral("TRUE"));
        if (sameText(colCode, QStringLiteral("roomid")))
            room = true;
        // A column without a NAME takes no part in the conditions and gets no default value.
        if (qv::trimStr(col.Attributes(QStringLiteral("NAME"))).isEmpty())
            continue;
        if (isTrue(col.Attributes(QStringLiteral("COND"))))
            conditions << colCode;
        // These two defaults go to edit data sets alone: trantime starts with HOSTDATE(), and
        // entitytype with the TYPE read from the root of the working definition.
        if (editDataSet && sameText(colCode, QStringLiteral("trantime")))
            col.SetAttribute(QStringLiteral("DEFAULTVALUE"), QStringLiteral("HOSTDATE()"));
        if (editDataSet && sameText(colCode, QStringLiteral("entitytype")))
            col.SetAttribute(QStringLiteral("DEFAULTVALUE"), entityType);
    }
    const XMLNode params = retrieve.FindNode(QStringLiteral("PARAMS"));
    // The codes are joined in column order, so columns A and C marked COND give "A~C". Without
    // such a column the text is set empty.
    params.FindNode(QStringLiteral("CONCOLS")).SetText(conditions.join(QLatin1Char('~')));
    if (editDataSet) {
        // The parameter's CODE has to be the same name as the placeholder after the colon in the
        // condition added to the SQL above; both come from the link column. It is required because
        // that condition is a fixed part of the statement.
        setAll(params.AddChild(QStringLiteral("PARAM")), {{"TYPE", QStringLiteral("INSQL")},
                                                          {"CODE", linkColumn},
                                                          {"REQUIRED", QStringLiteral("TRUE")},
                                                          {"NAME", QStringLiteral("实体主键参数")},
                                                          {"DBNAME", QString()},
                                                          {"DATATYPE", QStringLiteral("3")},
                                                          {"FORMAT", QString()},
                                                          {"DEFAULTVALUE", QString()},
                                                          {"PRECISION", QString()},
                                                          {"MASK", QString()}});
    } else if (addOns) {
        // Add-on parameters carry their condition as the text of the PARAM node, and the data
        // set's own SQL is left as it is. They are not required, so a browse can run without a
        // value for them.
        const auto addParam = [&](const QString& paramCode, const char* dataType, const QString& condition) {
            const XMLNode param = params.AddChild(QStringLiteral("PARAM"));
            setAll(param, {{"CODE", paramCode},
                           {"TYPE", QStringLiteral("ADDON")},
                           {"REQUIRED", QStringLiteral("FALSE")},
                           {"NAME", QString()},
                           {"DBNAME", QString()},
                           {"DATATYPE", QLatin1String(dataType)},
                           {"FORMAT", QString()},
                           {"DEFAULTVALUE", QString()},
                           {"PRECISION", QString()}});
            param.SetText(addOn(condition));
        };
        // For table TORDER and link column TID the first two conditions are "AND ( TORDER.ecode =
        // :ecode )" and "AND ( TORDER.TID in ( :TID) )". The first one is added whatever columns
        // the part lists, so the table needs an ecode column.
        addParam(QStringLiteral("ecode"), "1",
                 QStringLiteral("AND ( ") + tableCode + QStringLiteral(".ecode = :ecode )"));
        addParam(linkColumn, "3",
                 QStringLiteral("AND ( ") + tableCode + QLatin1Char('.') + linkColumn + QStringLiteral(" in ( :") +
                     linkColumn + QStringLiteral(") )"));
        // This condition names the roomid column of the table, so it is added just when the part
        // lists such a column; otherwise the statement could ask for a column the table lacks.
        if (room)
            addParam(QStringLiteral("roomid"), "3",
                     QStringLiteral("AND ( ") + tableCode + QStringLiteral(".roomid =:roomid) "));
    }

    const XMLNode formats = item->XML->GetNodeByPath(QStringLiteral("DEF.ATTRIBUTE.FORMATS"));
    // The format node has to be new and empty when it goes to the panel or grid method. The
    // panel's HEIGHT of 50 is a starting value that the layout overwrites as soon as there is one
    // field.
    if (formatStyle == 0) {
        const XMLNode format = formats.AddChild(QStringLiteral("FORMAT"));
        setAll(format, {{"STYLE", QStringLiteral("PANEL")},
                        {"CODE", formatCode},
                        {"NAME", formatCode},
                        {"WIDTH", QStringLiteral("640")},
                        {"HEIGHT", QStringLiteral("50")}});
        AddPanelFormatObjects(format, columns, editDataSet);
    } else if (formatStyle == 3) {
        const XMLNode format = formats.AddChild(QStringLiteral("FORMAT"));
        setAll(format, {{"STYLE", QStringLiteral("STRINGGRID")},
                        {"CODE", formatCode},
                        {"NAME", formatCode},
                        {"WIDTH", QStringLiteral("640")},
                        {"HEIGHT", QStringLiteral("640")},
                        {"SHOWHEADER", QStringLiteral("TRUE")},
                        {"SHOWRECNO", QStringLiteral("TRUE")},
                        {"FIXEDCOLS", QStringLiteral("0")}});
        AddGridFormatObjects(format, columns, editDataSet);
    }
    // This has to come after the columns are in place, because the print format reads them from
    // the item to fill its template. It also has to come before the save, which stores the new
    // FORMAT node along with the rest.
    if (!templateFile.isEmpty())
        GeneratePrintFormat(templateFile, printFormat, item);
    item->FormatAndSave();
    return item;
}

// Adds a FORMULA format to the item and writes the sheet file it refers to. The item's columns
// must be filled in before the call. The item itself is not stored here; that is left to the
// caller.
void TPPFormEntityMngr::GeneratePrintFormat(const QString& templateFile, const QString& printFormat,
                                            PPDomainModelItem* item) {
    // Checked again here: the file is written whoever calls.
    checkTemplateName(templateFile);
    // The folder and the file name are joined as they stand when the sheet is saved, so the path
    // has to end with its separator.
    const QString folder = server().GetRptPath();
    const XMLNode format = item->XML->GetNodeByPath(QStringLiteral("DEF.ATTRIBUTE.FORMATS")).AddChild("FORMAT");
    setAll(format, {{"STYLE", QStringLiteral("FORMULA")},
                    {"CODE", printFormat},
                    {"NAME", QStringLiteral("打印格式")},
                    {"FILENAME", templateFile},
                    {"WIDTH", QString()},
                    {"HEIGHT", QString()}});
    const XMLNode page = format.AddChild(QStringLiteral("PAGE"));
    // The row ranges belong together with the cells written below: the title ends at row 9, where
    // the captions go, and the detail range is row 10, where the column codes go. The summary and
    // footer follow in rows 11 and 12. Moving one of these means moving the others too.
    setAll(page, {{"GROUPBY", QString()},
                  {"WIDTH", QStringLiteral("A1,IV1")},
                  {"TITLE", QStringLiteral("2,9")},
                  {"FOOTER", QStringLiteral("12,12")},
                  {"HEADER", QStringLiteral("0,0")},
                  {"SUMARY", QStringLiteral("11,11")},
                  {"COLUMNS", QStringLiteral("1")},
                  {"COVER", QStringLiteral("0,0")},
                  {"PAGETYPE", QStringLiteral("BREAK")},
                  {"FILLPAGE", QStringLiteral("FALSE")},
                  {"NOPAGE", QStringLiteral("TRUE")}});
    page.AddChild(QStringLiteral("DETAIL")).SetAttribute(QStringLiteral("RANGE"), QStringLiteral("10,10"));

    PPDocOperator_FomulaOneNoFormatCell sheet(nullptr);
    const XMLNode columns = item->XML->GetSubNode(QStringLiteral("DEF.ATTRIBUTE.RETRIEVE.COLUMNS"));
    // The first child lands in sheet column 2. If the second child were a comment node, column 3
    // would stay empty and the third child would go to column 4.
    int i = 0;
    // Every child counts for the column number, so one that is no record leaves its column empty.
    for (XMLNode col = columns ? columns.FirstChild() : XMLNode(); col; col = col.NextSibling(), ++i) {
        if (!named(col, "COL"))
            continue;
        // For a column with code TID the caption goes to row 9 and "~[TID]" to row 10 of the same
        // sheet column.
        sheet.SetCells(i + 2, 9, col.Attributes(QStringLiteral("NAME")));
        sheet.SetCells(i + 2, 10, QStringLiteral("~[") + col.Attributes(QStringLiteral("CODE")) + QLatin1Char(']'));
    }
    sheet.SaveAsSelectStyle(folder + templateFile);
}

// Adds one OBJECT per visible column, in column order. System columns are kept here, unlike in the
// panel. A column's own READONLY counts in an edit data set; a browse grid gets FALSE throughout.
void TPPFormEntityMngr::AddGridFormatObjects(const XMLNode& format, const XMLNode& columns, bool editDataSet) {
    for (XMLNode col = columns.FirstChild(); col; col = col.NextSibling()) {
        if (!named(col, "COL") || !isTrue(col.Attributes(QStringLiteral("VISIBLE"))))
            continue;
        setAll(format.AddChild(QStringLiteral("OBJECT")),
               {{"TYPE", col.Attributes(QStringLiteral("TYPE"))},
                {"CODE", col.Attributes(QStringLiteral("CODE"))},
                {"LABEL", col.Attributes(QStringLiteral("NAME"))},
                {"VISIBLE", QStringLiteral("TRUE")},
                {"READONLY", editDataSet ? col.Attributes(QStringLiteral("READONLY")) : QStringLiteral("FALSE")},
                {"X", QStringLiteral("0")},
                {"Y", QStringLiteral("0")},
                {"HEIGHT", QStringLiteral("60")},
                {"WIDTH", col.Attributes(QStringLiteral("WIDTH"))}});
    }
}

// Works in two passes: the first appends a caption and a field for each visible column, the second
// gives every child of the format its place by its index. The format must therefore have no
// children beforehand, since one extra node would swap captions and fields.
void TPPFormEntityMngr::AddPanelFormatObjects(const XMLNode& format, const XMLNode& columns, bool editDataSet) {
    for (XMLNode col = columns.FirstChild(); col; col = col.NextSibling()) {
        const QString colCode = col.Attributes(QStringLiteral("CODE"));
        // Besides hidden columns, those that IsSystemColumn recognises are left out, even when
        // they are marked visible.
        if (!named(col, "COL") || !isTrue(col.Attributes(QStringLiteral("VISIBLE"))) || IsSystemColumn(colCode))
            continue;
        const QString label = col.Attributes(QStringLiteral("NAME"));
        // The caption takes the column's code with "t_" in front, which keeps its code apart from
        // the field's. It must be added directly before its field, because the layout tells the
        // two apart by even and odd index.
        setAll(format.AddChild(QStringLiteral("OBJECT")), {{"TYPE", QStringLiteral("TEXT")},
                                                           {"CODE", QStringLiteral("t_") + colCode},
                                                           {"LABEL", label},
                                                           {"VISIBLE", QStringLiteral("TRUE")},
                                                           {"READONLY", QStringLiteral("TRUE")}});
        setAll(format.AddChild(QStringLiteral("OBJECT")),
               {{"TYPE", col.Attributes(QStringLiteral("TYPE"))},
                {"CODE", colCode},
                {"LABEL", label},
                {"VISIBLE", QStringLiteral("TRUE")},
                {"READONLY", editDataSet ? col.Attributes(QStringLiteral("READONLY")) : QStringLiteral("FALSE")}});
    }
    // Four caption and field pairs to a row of a panel 640 wide.
    constexpr int kWidth = 640, kPairs = 4, kMargin = kWidth / kPairs / 8, kColumn = (kWidth - 2 * kMargin) / kPairs,
                  kRatio = 100 / kPairs, kRow = 30;
    // The constants come to a margin of 20, a column of 150, a ratio step of 25 and a row of 30.
    // Children 10 and 11 are pair 5, so column 1 and row 1: the caption gets X 170, Y 50, width 70
    // and ratio "25,0"; the field gets X 240, width 70 and ratio "25,25". The field ends at 310,
    // ten short of the next caption at 320.
    int i = 0;
    for (XMLNode child = format.FirstChild(); child; child = child.NextSibling(), ++i) {
        const int pair = i / 2, c = pair % kPairs, r = pair / kPairs;
        const bool caption = i % 2 == 0;
        setAll(child,
               {{"X", QString::number(c * kColumn + (caption ? kMargin : kMargin + 70))},
                {"Y", QString::number(r * kRow + kMargin)},
                {"HEIGHT", QString::number(kRow)},
                {"WIDTH", QString::number(caption ? 70 : kColumn - 80)},
                {"SIZERATIO", QString::number(c * kRatio) + (caption ? QStringLiteral(",0") : QStringLiteral(",25"))}});
        // Rows never decrease along the loop, so the last field decides the height: one row gives
        // 60, two give 90. Without any visible field the caller's value stays.
        if (!caption)
            format.SetAttribute(QStringLiteral("HEIGHT"), QString::number(r * kRow + 60));
    }
}

// Stores the DATA attribute for the main table and then six actions below it. It takes its tables
// from the wizard's list by position, the main table first, so the order of that list matters.
void TPPFormEntityMngr::GenerateDataAttribute() {
    const PCStringList tables(GetTableIDCols());
    if (tables.Count() < 1)
        throw Exception(kBadDefinition);
    const QString mainTable = tables.Names(0);
    checkName(mainTable);

    PPDomainModelItem* data = replaced(entityItem_, QStringLiteral("DATA"), mitAttribute, QStringLiteral("数据定义"));
    const XMLNode def = definitionOf(data, "ATTRIBUTE");
    def.SetAttribute(QStringLiteral("TYPE"), QStringLiteral("PR"));
    def.SetAttribute(QStringLiteral("SVRERI"), QStringLiteral("_PP.DAT.SVRDAT"));
    const XMLNode tableList = def.AddChild(QStringLiteral("TABLES"));
    tableList.SetAttribute(QStringLiteral("MAINTABLE"), mainTable);
    // At most the first two tables are listed, each with its ID column; tables from the third on
    // get data sets of their own but no entry here.
    for (int i = 0; i < qMin(2, tables.Count()); ++i)
        setAll(tableList.AddChild(QStringLiteral("TABLE")),
               {{"CODE", tables.Names(i)}, {"IDCOL", tables.ValueFromIndex(i)}});
    const XMLNode fields = def.AddChild(QStringLiteral("FIELDSEXP"));
    fields.AddChild(QStringLiteral("ESTATUS"))
        .SetAttribute(QStringLiteral("EXPRESSION"), QStringLiteral("FALSE=1~GRAY=7~TRUE=2"));
    fields.AddChild(QStringLiteral("LOCKSTATUS"))
        .SetAttribute(QStringLiteral("EXPRESSION"), QStringLiteral("TRUE=1~FALSE=0"));
    fields.AddChild(QStringLiteral("CLOSESTATUS"))
        .SetAttribute(QStringLiteral("EXPRESSION"), QStringLiteral("TRUE=1~FALSE=0"));
    // The first letter of the main table, in either case, picks the date column: TORDER gives
    // "TORDER.trantime", while MITEM gives "MITEM.createtime". The table has to have the column
    // chosen this way.
    const bool tran = mainTable.startsWith(QLatin1Char('T'), Qt::CaseInsensitive);
    // The data set and format named here must match what the wizard generates: BROWSEDS with a
    // display format coded DEFAULT. Renaming either there breaks this reference.
    setAll(def.AddChild(QStringLiteral("FINALIZE")),
           {{"FIELD", mainTable + (tran ? QStringLiteral(".trantime") : QStringLiteral(".createtime"))},
            {"DSERI", QStringLiteral("..BROWSEDS")},
            {"FORMAT", QStringLiteral("DEFAULT")},
            {"ALIAS", QStringLiteral("DEFAULT")}});
    if (cbx_comment->isChecked()) {
        const XMLNode comment = def.AddChild(QStringLiteral("COMMENT"));
        setAll(comment.AddChild(QStringLiteral("ENABLE")),
               {{"VALUE", QStringLiteral("TRUE")}, {"SET", QStringLiteral("TRUE")}});
        setAll(comment.AddChild(QStringLiteral("RESULT")),
               {{"VALUE", QStringLiteral("点评,同意,不同意")}, {"SET", QStringLiteral("TRUE")}});
        setAll(comment.AddChild(QStringLiteral("DEL")),
               {{"VALUE", QStringLiteral("24")}, {"SET", QStringLiteral("TRUE")}});
    }
    data->FormatAndSave();

    // Each row lists the commands its action switches off, joined by "~". DEFAULT switches off
    // none, and the others leave out just their own: LOCK spares DatLock and DatUnLock, FINAL
    // spares DatJZ, STOP spares DatUsing and DatStop. A new command would have to be added to each
    // list whose action must not offer it.
    const struct {
        const char* code;
        const char* name;
        const char* disabled;
    } actions[] = {
        {"DEFAULT", "完全控制", ""},
        {"LOCK", "锁定", "DatUsing~DatStop~DatDelete~DatJZ~DatAudit~DatUnAudit"},
        {"AUDIT", "审核", "DatLock~DatUnLock~DatUsing~DatStop~DatDelete~DatJZ"},
        {"DELETE", "删除", "DatLock~DatUnLock~DatUsing~DatStop~DatJZ~DatAudit~DatUnAudit"},
        {"FINAL", "结账", "DatLock~DatUnLock~DatUsing~DatStop~DatDelete~DatAudit~DatUnAudit"},
        {"STOP", "启停", "DatLock~DatUnLock~DatDelete~DatJZ~DatAudit~DatUnAudit"},
    };
    // The names are decoded as UTF-8 because they hold Chinese text, while codes and commands are
    // plain ASCII. The callback may hold the row by reference since rightAction runs it before
    // returning.
    for (const auto& a : actions)
        rightAction(data, QLatin1String(a.code), QString::fromUtf8(a.name), [&](const XMLNode& action) {
            action.SetAttribute(QStringLiteral("DISABLECMDS"), QLatin1String(a.disabled));
        });
}

// Replaces GMTBALL with the standard links, so links added to an earlier menu are lost. The
// targets are written as text and need not exist yet: in the whole generation the menu is stored
// before FIND and EDIT are made.
PPDomainModelItem* TPPFormEntityMngr::GenerateMenuAttribute() {
    PPDomainModelItem* menu =
        replaced(entityItem_, QStringLiteral("GMTBALL"), mitAttribute, QStringLiteral("全局菜单定义"));
    const XMLNode def = definitionOf(menu, "ATTRIBUTE");
    def.SetAttribute(QStringLiteral("TYPE"), QStringLiteral("PR"));
    const XMLNode links = def.AddChild(QStringLiteral("LINKS"));
    QList<QPair<QString, QString>> targets{{QStringLiteral("_PP.DAT.GMTB"), QStringLiteral("..DATA")},
                                           {QStringLiteral("_PP.FND.GMTB"), QStringLiteral("..FIND")},
                                           {QStringLiteral("_PP.EDT.GMTB"), QStringLiteral("..EDIT")}};
    // The posting link appears just when posting is switched on, since TRANPP has no use in the
    // menu otherwise.
    if (cbx_GenerateTran->isChecked())
        targets.append({QStringLiteral("_PP.TRN.GMTB"), QStringLiteral("..TRANPP")});
    for (const auto& t : targets)
        setAll(links.AddChild(QStringLiteral("LINK")), {{"LINKERI", t.first},
                                                        {"LINKACTION", QStringLiteral("DEFAULT")},
                                                        {"ERI", t.second},
                                                        {"REQUIREIDERI", QStringLiteral("..")}});
    menu->FormatAndSave();
    return menu;
}

// Writes to the same GMTBALL code as the standard menu, so an entity has one or the other,
// whichever was generated last. Its single link points to REPT and requires ".REPORT" where the
// standard links require "..".
void TPPFormEntityMngr::GenerateReportMenuAttribute() {
    PPDomainModelItem* menu =
        replaced(entityItem_, QStringLiteral("GMTBALL"), mitAttribute, QStringLiteral("全局菜单定义"));
    const XMLNode def = definitionOf(menu, "ATTRIBUTE");
    def.SetAttribute(QStringLiteral("TYPE"), QStringLiteral("PR"));
    setAll(def.AddChild(QStringLiteral("LINKS")).AddChild(QStringLiteral("LINK")),
           {{"LINKERI", QStringLiteral("_PP.RPT.GMTB")},
            {"LINKACTION", QStringLiteral("DEFAULT")},
            {"ERI", QStringLiteral("..REPT")},
            {"REQUIREIDERI", QStringLiteral(".REPORT")}});
    menu->FormatAndSave();
}

// Stores the VIEW attribute, then its DEFAULT action with one item, and finally links the view
// into the enterprise's start view. Any view kind other than DATASET gives a report item. The
// entity must already carry the code passed in, because the link is made by that code; the whole
// generation sets it first.
void TPPFormEntityMngr::GenerateViewAttribute(const QString& entityCode, const QString& viewKind,
                                              const QString& label) {
    PPDomainModelItem* view = replaced(entityItem_, QStringLiteral("VIEW"), mitAttribute, QStringLiteral("系统视图"));
    setAll(definitionOf(view, "ATTRIBUTE"), {{"TYPE", QStringLiteral("PR")},
                                             {"PROGID", QStringLiteral("PPDomainBrowserReqRes")},
                                             {"SVRERI", QStringLiteral("_PP.BWR.SVRBWR")}});
    view->FormatAndSave();
    const bool dataSet = sameText(viewKind, QStringLiteral("DATASET"));
    rightAction(view, QStringLiteral("DEFAULT"), QStringLiteral("完整视图"), [&](const XMLNode& action) {
        const XMLNode item = action.AddChild(QStringLiteral("ITEM"));
        // The codes here have to agree with the browse data set: its display format is DEFAULT and
        // its print format PRINT, as passed when BROWSEDS is generated.
        if (dataSet)
            setAll(item, {{"TYPE", QStringLiteral("DATASET")},
                          {"LABEL", label},
                          {"ERI", QStringLiteral("..BROWSEDS")},
                          {"ALIASES", QStringLiteral("DEFAULT")},
                          {"FORMATES", QStringLiteral("DEFAULT")},
                          {"DEFAULTALIAS", QStringLiteral("DEFAULT")},
                          {"DEFAULTFORMAT", QStringLiteral("DEFAULT")},
                          {"PRINTFORMATS", QStringLiteral("PRINT")},
                          {"ICON", QStringLiteral("TB_Tran.ico")},
                          {"MENUERI", QStringLiteral("..GMTBALL")},
                          {"MENUACTION", QStringLiteral("DEFAULT")},
                          {"DOUBLECLICKCMD", QStringLiteral("GMTEdtOpen")},
                          {"PATH", QStringLiteral("VIEW")}});
        else
            setAll(item, {{"TYPE", QStringLiteral("REPORT")},
                          {"LABEL", label},
                          {"ERI", QStringLiteral("..REPT")},
                          {"ACTION", QStringLiteral("DEFAULT")},
                          {"MENUERI", QStringLiteral("..GMTBALL")},
                          {"MENUACTION", QStringLiteral("DEFAULT")},
                          {"ICON", QStringLiteral("TB_Report.ICO")},
                          {"PATH", QStringLiteral("VIEW")},
                          {"PRINTFORMATS", QStringLiteral("DEFAULT")},
                          {"DOUBLECLICKCMD", QStringLiteral("RptOpen")}});
    });
    // Entity code ORDER gives the path ".ORDER.VIEW"; the second argument is the code of the
    // action stored just above.
    entityItem_->Svr->AddLinkViewItemEP(QStringLiteral(".") + entityCode + QStringLiteral(".VIEW"),
                                        QStringLiteral("DEFAULT"));
}

// Puts a link at the top of the global menu and keeps the others. A link is recognised by LINKERI
// and LINKACTION together, so a repeated call updates its target and position instead of adding a
// second one.
void TPPFormEntityMngr::AddGlobalMenuLink(const QString& linkERI, const QString& linkAction, const QString& eri) {
    // An entity without a menu first gets the standard one, which is stored at once with its usual
    // links; the new link then joins or updates those.
    PPDomainModelItem* menu = entityItem_->Svr->FindItem(QStringLiteral("GMTBALL"), mitAttribute, entityItem_);
    if (!menu)
        menu = GenerateMenuAttribute();
    const XMLNode links = menu->XML->GetSubNode(QStringLiteral("DEF.ATTRIBUTE.LINKS"));
    if (!links)
        throw Exception(kBadDefinition);
    XMLNode link;
    // The loop ends at the first match because a found link makes its condition false. ERI is not
    // compared, which is what lets a call change the target of an existing link.
    for (XMLNode child = links.FirstChild(); child && !link; child = child.NextSibling())
        if (child.IsElement() && sameText(child.Attributes(QStringLiteral("LINKERI")), linkERI) &&
            sameText(child.Attributes(QStringLiteral("LINKACTION")), linkAction))
            link = child;
    if (!link)
        link = links.AddChild(QStringLiteral("LINK"));
    setAll(link,
           {{"LINKERI", linkERI}, {"LINKACTION", linkAction}, {"ERI", eri}, {"REQUIREIDERI", QStringLiteral("..")}});
    // Index 0 makes the link the first child, whether it was found or has just been added.
    PCXML::MoveNodeTo(0, link);
    menu->FormatAndSave();
}

void TPPFormEntityMngr::cxButton38Click() {
    // Type 4 asks yes or no and 7 is the answer No; another answer goes on, and without a
    // Marketplace nothing is asked.
    if (Marketplace &&
        Marketplace->MessageBoxA(QStringLiteral("是否生成主编辑数据集和浏览数据集,这将删除现有的实体定义内容"), 4) == 7)
        return;
    const PCStringList tables(GetTableIDCols());
    // The list is checked before its first entry is read, as an empty one has no main table.
    if (tables.Count() < 1)
        throw ListIndexError(0);
    const QString mainTable = tables.Names(0), mainID = tables.ValueFromIndex(0);
    const XMLNode part = defs_->GetSubNode(QStringLiteral("MAIN"));
    // Both data sets come from the MAIN part, and the edit one is stored before the browse one is
    // checked. A template name refused in the second call therefore leaves the new EDITDS in place
    // beside the old BROWSEDS.
    GenerateDataSetAttribute(part, QStringLiteral("EDITDS"), QStringLiteral("主编辑数据集"), mainID, mainTable,
                             QStringLiteral("DEFAULT"), 0, QString(), QString(), true);
    GenerateDataSetAttribute(
        part, QStringLiteral("BROWSEDS"), QStringLiteral("浏览数据集"), mainID, mainTable, QStringLiteral("DEFAULT"), 3,
        qv::trimStr(ed_EntityName->text()) + QStringLiteral("_Brs.cll"), QStringLiteral("PRINT"), false);
}
