// The column records of a part after a parse: presentation defaults, the values the administrator
// gave the same columns before, the fixed definitions of the documents' system columns, read-only
// and required flags, and the order of the records by their order key INDEX.
#include "client/model/designer/TPPFormEntityMngr.h"
#include "core/base/PCStringList.h"
#include "core/base/PCXML.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

#include <QCheckBox>

#include <algorithm>
#include <vector>

namespace {

// The node name is trimmed and upper-cased before the comparison, so the name passed in must be
// given in capitals. "Col" and " COL " both match "COL", while text and comment nodes fail at
// IsElement.
bool named(const XMLNode& node, const char* name) {
    return node.IsElement() && qv::upTrim(node.NodeName()) == QLatin1String(name);
}

// Case and outer blanks are ignored, so two blank texts count as equal.
bool sameText(const QString& a, const QString& b) {
    return qv::upTrim(a) == qv::upTrim(b);
}

// Strict on purpose: "" and "1.5" throw instead of reading as 0. A caller that accepts a blank
// must test for it first, as the sort at the end of GenerateColumns does.
int integerOf(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw Exception(QStringLiteral("'%1' 不是有效的整数值").arg(text));
    return value;
}

// Looks at the last two letters alone, in either case: "c_gsdn_id" matches, and so does a word
// such as "PAID".
bool endsInId(const QString& code) {
    return qv::trimStr(code).right(2).compare(QLatin1String("id"), Qt::CaseInsensitive) == 0;
}

// A fixed definition of a system column: an empty text leaves the attribute as it was; an INDEX
// below zero is K plus its magnitude (K, the number of records, keeps these after all others). A
// code ending in "id" that no row names is hidden narrow.
struct Fixed {
    const char* code;
    int index;
    const char* type;
    const char* expression;
    const char* name;
    const char* width;
    const char* format;
};
// The first matching row wins. Positive indexes stay below 101, where ordinary columns start, so
// these columns lead. Among the negative ones a larger magnitude sorts later: tranmemo (K+1987)
// comes first, then auditby, on to modifytime (K+1999) and finally entitytype (K+2002).
const Fixed kFixed[] = {
    {"estatus", 1, "CBX", "FALSE=1~GRAY=7~TRUE=2", "", "20", ""},
    {"closestatus", 2, "CBX", "TRUE=1~FALSE=0", "关", "20", ""},
    {"lockstatus", 3, "CBX", "TRUE=1~FALSE=0", "锁", "20", ""},
    {"commentcount", 4, "", "", "评", "30", ""},
    {"xstatus", 5, "", "", "流程", "20", ""},
    {"ecode", 6, "", "", "", "150", ""},
    {"ename", 7, "", "", "", "150", ""},
    {"trantime", 8, "", "", "", "150", "YYYY/MM/DD"},
    {"c_gsdn_ecode", 9, "", "", "", "", ""},
    {"c_gsdn_ename", 10, "", "", "", "", ""},
    {"s_employee_code", 11, "", "", "", "", ""},
    {"s_employee_ename", 12, "", "", "", "", ""},
    {"c_wldw_ecode", 13, "", "", "", "", ""},
    {"c_wldw_ename", 14, "", "", "", "", ""},
    {"modifytime", -1999, "", "", "修改时间", "150", "YYYY/MM/DD HH:MM"},
    {"modifyby", -1998, "", "", "修改人", "60", ""},
    {"createtime", -1997, "", "", "创建时间", "150", "YYYY/MM/DD HH:MM"},
    {"createby", -1996, "", "", "创建人", "60", ""},
    {"locktime", -1995, "", "", "锁定时间", "150", "YYYY/MM/DD HH:MM"},
    {"lockby", -1994, "", "", "锁定人", "60", ""},
    {"closetime", -1993, "", "", "关闭时间", "150", "YYYY/MM/DD HH:MM"},
    {"closeby", -1992, "", "", "关闭人", "60", ""},
    {"jzsj", -1991, "", "", "记账时间", "150", "YYYY/MM/DD HH:MM"},
    {"jzr", -1990, "", "", "记账人", "60", ""},
    {"audittime", -1989, "", "", "审核时间", "150", "YYYY/MM/DD HH:MM"},
    {"auditby", -1988, "", "", "审核人", "60", ""},
    {"tranmemo", -1987, "", "", "备注", "", ""},
    {"entitytype", -2002, "", "", "", "10", ""},
};

// An empty value is skipped, so a row of the table can set an attribute but cannot clear one. The
// captions are UTF-8 literals, hence fromUtf8.
void setIfGiven(const XMLNode& col, const char* attribute, const char* value) {
    if (*value)
        col.SetAttribute(QLatin1String(attribute), QString::fromUtf8(value));
}

} // namespace

// Not the same set as kFixed: EVERSION and XH are listed here without a fixed row, while ECODE,
// ENAME, TRANTIME and TRANMEMO have a row but do not count as system columns. FillEditDataSet uses
// this test to keep columns out of the editable list, so adding a code here also makes it
// uneditable there.
bool TPPFormEntityMngr::IsSystemColumn(const QString& code) {
    static const char* const kSystem[] = {"estatus",   "closestatus", "lockstatus", "xstatus",     "modifytime",
                                          "modifyby",  "createtime",  "createby",   "locktime",    "lockby",
                                          "closetime", "closeby",     "jzsj",       "jzr",         "audittime",
                                          "auditby",   "eversion",    "xh",         "commentcount"};
    const QString upper = qv::upTrim(code);
    return std::any_of(std::begin(kSystem), std::end(kSystem),
                       [&](const char* s) { return upper == QString::fromLatin1(s).toUpper(); });
}

// Returns the first COL whose CODE matches, or a null node when the table or the column is
// missing. Callers have to test the result.
XMLNode TPPFormEntityMngr::GetTableColumnNode(const QString& tableCode, const QString& columnCode) {
    const XMLNode table = GetTableNode(tableCode);
    if (!table)
        return XMLNode();
    for (XMLNode col = table.FirstChild(); col; col = col.NextSibling())
        if (named(col, "COL") && sameText(col.Attributes(QStringLiteral("CODE")), columnCode))
            return col;
    return XMLNode();
}

// Works in layers, each overwriting the one before: defaults, saved values, fixed row, flags from
// the table description, and last the hiding of identity columns. Moving a layer changes which
// value wins. A part without COLUMNS is left alone.
void TPPFormEntityMngr::GenerateColumns(const QString& partCode, const PCStringList& saved) {
    const XMLNode columns = defs_->GetSubNode(partCode + QStringLiteral(".COLUMNS"));
    if (!columns)
        return;
    const int k = columns.ChildCount();
    // The first two tables with an identity column are the entity's own.
    QStringList owners;
    // A list "T1=ID1~T2=ID2" gives the owners T1 and T2, upper-cased to match upperTable below.
    for (const QString& item : GetTableIDCols().split(QLatin1Char('~'), Qt::SkipEmptyParts))
        owners << qv::upTrim(item.section(QLatin1Char('='), 0, 0));
    const bool tran = cbx_GenerateTran->isChecked();
    const bool comment = cbx_comment->isChecked();
    const bool xstatus = cbx_ShowXStatus->isChecked();
    const auto set = [](const XMLNode& col, const char* attribute, const QString& value) {
        col.SetAttribute(QLatin1String(attribute), value);
    };

    int i = 0;
    // The counter moves in the loop header, so a skipped child still uses up a number. That can
    // leave gaps in INDEX but never changes the order.
    for (XMLNode col = columns.FirstChild(); col; col = col.NextSibling(), ++i) {
        if (!named(col, "COL"))
            continue;
        const QString code = col.Attributes(QStringLiteral("CODE"));
        const QString upperCode = qv::upTrim(code);
        // A blank or non-numeric DATATYPE throws and ends the whole generation.
        const int dataType = integerOf(col.Attributes(QStringLiteral("DATATYPE")));
        const QString dbName = col.Attributes(QStringLiteral("DBNAME"));
        const int point = dbName.indexOf(QLatin1Char('.'));
        // "T1.ECODE" gives table T1 and base name ECODE. Without a point the whole text is the
        // table and the base name is empty.
        const QString tableCode = point < 0 ? dbName : dbName.left(point);
        const QString baseName = point < 0 ? QString() : dbName.mid(point + 1);

        set(col, "COND", QStringLiteral("TRUE"));
        set(col, "VISIBLE", QStringLiteral("TRUE"));
        set(col, "REPEAT", QStringLiteral("TRUE"));
        set(col, "WIDTH", QStringLiteral("120"));
        const QString upperTable = qv::upTrim(tableCode);
        // The size tests guard at(0) and at(1). With no identity column known, no record counts as
        // own.
        const bool own =
            (!owners.isEmpty() && upperTable == owners.at(0)) || (owners.size() > 1 && upperTable == owners.at(1));
        // FORMAT may still be replaced by a saved value or a fixed row further down. MASK has no
        // field in the fixed table, so there only a saved value can change it.
        if (dataType == 11) {
            set(col, "MASK", QStringLiteral("9999/99/99;1; "));
            set(col, "FORMAT", QStringLiteral("YYYY/MM/DD"));
        } else if (dataType == 8) {
            set(col, "MASK", QStringLiteral("#,##0.000"));
            set(col, "FORMAT", QStringLiteral("#,##0.000"));
        }
        set(col, "ALIGNMENT",
            dataType == 3 || dataType == 7 || dataType == 8 ? QStringLiteral("1") : QStringLiteral("0"));

        // A known column takes its place in the saved list: position 0 gives 101, position 4 gives
        // 105. A new column takes its place among the records instead, so both kinds can share a
        // number; the stable sort settles such ties by record order.
        const int known = saved.IndexOfName(code);
        if (known >= 0) {
            set(col, "INDEX", QString::number(known + 101));
            // Each piece reads ATTRIBUTE.value and is cut at its first point, so "FORMAT.#,##0.00"
            // keeps the second point in the value. Pieces without a point are skipped.
            for (const QString& raw : saved.ValueFromIndex(known).split(QLatin1Char('~'))) {
                const QString piece = raw.trimmed();
                const int dot = piece.indexOf(QLatin1Char('.'));
                if (dot < 0)
                    continue;
                const QString value = piece.mid(dot + 1);
                // A blank saved value keeps the default, and the name test keeps text that is no
                // XML name from becoming an attribute.
                if (!value.trimmed().isEmpty() && XMLNode::isValidName(piece.left(dot)))
                    col.SetAttribute(piece.left(dot), value);
            }
        } else {
            set(col, "INDEX", QString::number(i + 101));
        }

        const Fixed* fixed = nullptr;
        for (const Fixed& f : kFixed)
            if (upperCode == QString::fromLatin1(f.code).toUpper()) {
                fixed = &f;
                break;
            }
        // No row of kFixed ends in "id" today, so the order of these two branches matters only
        // once such a row is added; the row would then win.
        if (!fixed && endsInId(code)) {
            set(col, "WIDTH", QStringLiteral("10"));
            set(col, "VISIBLE", QStringLiteral("FALSE"));
        } else if (fixed) {
            set(col, "INDEX", QString::number(fixed->index > 0 ? fixed->index : k - fixed->index));
            // These run after the saved values, so a text given in the row wins: a saved WIDTH for
            // ecode becomes 150 again, while c_gsdn_ecode, whose row has no width, keeps the saved
            // one.
            setIfGiven(col, "TYPE", fixed->type);
            setIfGiven(col, "EXPRESSION", fixed->expression);
            setIfGiven(col, "NAME", fixed->name);
            setIfGiven(col, "WIDTH", fixed->width);
            setIfGiven(col, "FORMAT", fixed->format);
            // The row leaves this caption empty because it depends on the cbx_GenerateTran box.
            if (upperCode == QLatin1String("ESTATUS"))
                set(col, "NAME", tran ? QStringLiteral("记") : QStringLiteral("审"));
            const bool toggled = upperCode == QLatin1String("COMMENTCOUNT") || upperCode == QLatin1String("XSTATUS");
            if (toggled) {
                const bool shown = upperCode == QLatin1String("COMMENTCOUNT") ? comment : xstatus;
                set(col, "VISIBLE", shown ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
                set(col, "COND", shown ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
                // Replaces the fixed 4 or 5, so a column switched off sorts to the end instead of
                // leaving a hidden record among the leading ones.
                if (!shown)
                    set(col, "INDEX", QStringLiteral("9999"));
            }
            if (upperCode == QLatin1String("ENTITYTYPE"))
                set(col, "VISIBLE", QStringLiteral("FALSE"));
        }

        // READONLY is decided by the database column, not by CODE: ENAME or SPGG of a table that
        // is not an owner becomes read-only, and the owners' ENAME stays editable. The flag is
        // written for every COL, so a saved READONLY does not survive.
        const QString upperBase = qv::upTrim(baseName);
        set(col, "READONLY",
            !own && (upperBase == QLatin1String("ENAME") || upperBase == QLatin1String("SPGG"))
                ? QStringLiteral("TRUE")
                : QStringLiteral("FALSE"));
        if (own) {
            if (upperCode == QLatin1String("ECODE")) {
                set(col, "REPEAT", QStringLiteral("FALSE"));
                set(col, "DEFAULTVALUE", QStringLiteral("'新建单据'"));
            }
            // A column without a description is not required. Otherwise the described flag is
            // copied as it stands; FillEditDataSet later takes nothing but TRUE as required.
            const XMLNode described = GetTableColumnNode(tableCode, baseName);
            if (!described) {
                set(col, "REQUIRED", QStringLiteral("FALSE"));
            } else {
                set(col, "REQUIRED", described.Attributes(QStringLiteral("REQUIRED")));
                // The described caption fills a gap only: a NAME from the saved values or a fixed
                // row is kept.
                const QString caption = described.Attributes(QStringLiteral("NAME"));
                if (!qv::trimStr(caption).isEmpty() && qv::trimStr(col.Attributes(QStringLiteral("NAME"))).isEmpty())
                    set(col, "NAME", caption);
            }
        } else {
            set(col, "REQUIRED", QStringLiteral("TRUE"));
        }
        // Must stay the last step on a record, so that no saved VISIBLE, COND or INDEX can bring
        // an identity column or EVERSION back into view.
        if (endsInId(code) || upperCode == QLatin1String("EVERSION")) {
            set(col, "COND", QStringLiteral("FALSE"));
            set(col, "VISIBLE", QStringLiteral("FALSE"));
            set(col, "INDEX", QStringLiteral("9999"));
        }
    }

    // A stable order by INDEX (blank reads as 0): equal keys keep the records' order.
    std::vector<std::pair<int, XMLNode>> order;
    // There is no COL test here: other children are carried along as well, since whatever is left
    // out of this list would vanish when COLUMNS is replaced.
    for (XMLNode col = columns.FirstChild(); col; col = col.NextSibling()) {
        const QString key = qv::trimStr(col.Attributes(QStringLiteral("INDEX")));
        order.emplace_back(key.isEmpty() ? 0 : integerOf(key), col);
    }
    // Compares the keys alone. Two records with 104 stay in the order they had, which plain
    // std::sort would not promise.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    PCXML sorted(QStringLiteral("<COLUMNS/>"));
    const XMLNode root = sorted.DocumentElement();
    for (const auto& entry : order)
        root.AppendCopy(entry.second);
    // The sorted copy takes the place of the old element. Treat columns and the nodes held in
    // order as stale from here on.
    PCXML::ReplaceNode(columns, root.XML());
}
