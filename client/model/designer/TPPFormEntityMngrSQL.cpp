// The SELECT statement of a part, written from the tables of the working definition: each table
// linked to the one before it by the earlier table's identity column, its references joined after
// it, the first table restricted to the entity type. Every name is checked before any text is made.
#include "client/model/designer/TPPFormEntityMngr.h"
#include "core/base/PCStringList.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>

namespace {

// Text and comment nodes are turned away first; the element's own name is trimmed and upper-cased,
// so the name passed in must already be in upper case.
bool named(const XMLNode& node, const char* name) {
    return node.IsElement() && qv::upTrim(node.NodeName()) == QLatin1String(name);
}

// Only COL elements marked TRUE reach the column list, in whatever case the mark is written. REF
// and REFS elements met in the same child loops fail the name test and fall out here.
bool selected(const XMLNode& col) {
    return named(col, "COL") && qv::upTrim(col.Attributes(QStringLiteral("SELECTED"))) == QLatin1String("TRUE");
}

// A name written into the statement must be a plain identifier: "错误表定义" + the name else.
void checkName(const QString& name) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$#]*$"));
    // The first character is mandatory, so an empty name is refused as well and the message then
    // ends after the fixed text.
    if (!re.match(name).hasMatch())
        throw Exception(QStringLiteral("错误表定义") + name);
}

// A foreign key is a column or, with a point, a qualified column: each piece a name.
void checkQualified(const QString& name) {
    // ORD.CUSTID gives the pieces ORD and CUSTID, each tested alone. A leading, trailing or
    // doubled point gives an empty piece, which checkName refuses.
    for (const QString& piece : name.split(QLatin1Char('.')))
        checkName(piece);
}

} // namespace

// Works in two passes over the name=value pairs in tables, the name being a table code and the
// value its identity column. The first pass only checks and may throw; the second builds the
// columns, from and conditions texts side by side. With ORD=OID and ITEM=IID and ORD as mainTable,
// the result selects ORD.X as X and ITEM.Y as ITEM_Y, and links the two with ORD.OID = ITEM.OID.
QString TPPFormEntityMngr::GenerateSelectSQL(const QString& tables, const QString& mainTable) {
    const PCStringList pairs(tables);
    QList<QString> names;
    QList<QString> idcols;
    for (int i = 0; i < pairs.Count(); ++i) {
        names << pairs.Names(i);
        idcols << pairs.ValueFromIndex(i);
    }
    const QString type = qv::trimStr(ed_EntityType->text());
    // The type restriction is added only when the statement starts with the table that heads
    // db_TableName, so a statement that starts with another table gets none.
    const bool typed = !type.isEmpty() && !names.isEmpty() && db_TableName->count() > 0 &&
                       qv::upTrim(db_TableName->itemText(0)) == qv::upTrim(names.first());

    // Every name first, so a bad one leaves no statement behind.
    if (typed) {
        bool number = false;
        // The type goes into the text without quotes, so it must read as a whole number that fits
        // 64 bits.
        type.toLongLong(&number);
        if (!number)
            throw Exception(QStringLiteral("输入不完全"));
    }
    for (int i = 0; i < names.size(); ++i) {
        checkName(names[i]);
        // The identity column is needed even for a single table, where no link uses it: an empty
        // one is refused here.
        checkName(idcols[i]);
        // A table that the definition does not hold gives a null node; its name is still checked,
        // because it is still written into FROM.
        const XMLNode table = GetTableNode(names[i]);
        for (XMLNode col = table ? table.FirstChild() : XMLNode(); col; col = col.NextSibling())
            if (selected(col))
                checkName(col.Attributes(QStringLiteral("CODE")));
        const XMLNode refs = table ? table.FindNode(QStringLiteral("REFS")) : XMLNode();
        for (XMLNode ref = refs ? refs.FirstChild() : XMLNode(); ref; ref = ref.NextSibling()) {
            if (!named(ref, "REF"))
                continue;
            // These four attributes and the selected codes below are the reference texts that the
            // second pass copies. Whatever that pass comes to write in addition needs its check
            // here.
            checkName(ref.Attributes(QStringLiteral("ALIAS")));
            checkName(ref.Attributes(QStringLiteral("TABLE")));
            checkQualified(ref.Attributes(QStringLiteral("FK")));
            // A reference stored with an empty PK stops the whole statement here, since an empty
            // name is refused.
            checkName(ref.Attributes(QStringLiteral("PK")));
            for (XMLNode col = ref.FirstChild(); col; col = col.NextSibling())
                if (selected(col))
                    checkName(col.Attributes(QStringLiteral("CODE")));
        }
    }

    QString columns;
    QString from;
    QString conditions;
    // Placed before the table loop so that the first link finds conditions already filled and puts
    // " and " between them.
    if (typed)
        conditions =
            QStringLiteral(" ( ") + names.first() + QStringLiteral(".entitytype =") + type + QStringLiteral(" ) ");
    for (int i = 0; i < names.size(); ++i) {
        const QString& name = names[i];
        const bool isMain = qv::upTrim(name) == qv::upTrim(mainTable);
        const XMLNode table = GetTableNode(name);
        // Each table serves as its own alias, and the comma goes before every table but the first.
        // The joins of a table are added at the end of its turn, so they stand directly after it
        // and ahead of the next comma.
        from += (from.isEmpty() ? QString() : QStringLiteral(",\r\t")) + name + QStringLiteral("   ") + name;
        if (i >= 1) {
            // The identity column of the earlier table is used on both sides, so the later table
            // must have a column of that same name. A third table is linked to the second by the
            // second's identity column, not to the first.
            const QString link = QStringLiteral(" ( ") + names[i - 1] + QLatin1Char('.') + idcols[i - 1] +
                                 QStringLiteral(" = ") + name + QLatin1Char('.') + idcols[i - 1] + QStringLiteral(") ");
            conditions = conditions.isEmpty() ? link : conditions + QStringLiteral(" and \r\t") + link;
        }
        // The table stays in FROM and in its link but brings no columns and no joins.
        if (!table)
            continue;
        for (XMLNode col = table.FirstChild(); col; col = col.NextSibling()) {
            if (!selected(col))
                continue;
            const QString code = col.Attributes(QStringLiteral("CODE"));
            if (!columns.isEmpty())
                columns += QStringLiteral(",\r\t");
            // The main table's columns keep their bare code; the others get the table name in
            // front, so that equal codes in two tables give different result names.
            columns += name + QLatin1Char('.') + code + QStringLiteral(" as ") +
                       (isMain ? code : name + QLatin1Char('_') + code);
        }
        const XMLNode refs = table.FindNode(QStringLiteral("REFS"));
        if (!refs)
            continue;
        QString joins;
        for (XMLNode ref = refs.FirstChild(); ref; ref = ref.NextSibling()) {
            if (!named(ref, "REF"))
                continue;
            const QString alias = ref.Attributes(QStringLiteral("ALIAS"));
            const QString fk = ref.Attributes(QStringLiteral("FK"));
            // Any JOIN value other than LEFT, an empty one included, gives an inner join, which
            // drops rows without a matching reference.
            const QString word = qv::upTrim(ref.Attributes(QStringLiteral("JOIN"))) == QLatin1String("LEFT")
                                     ? QStringLiteral(" LEFT OUTER JOIN ")
                                     : QStringLiteral(" INNER JOIN ");
            // A bare CUSTID in table ORD becomes ORD.CUSTID. A qualified key such as C.REGION is
            // kept, which lets a reference hang on another alias; the REF of that alias must then
            // come earlier, as joins are written in REF order.
            const QString key = fk.contains(QLatin1Char('.')) ? fk : name + QLatin1Char('.') + fk;
            joins += QStringLiteral("\r\t") + word + ref.Attributes(QStringLiteral("TABLE")) + QStringLiteral("  ") +
                     alias + QStringLiteral(" on (") + key + QStringLiteral(" = ") + alias + QLatin1Char('.') +
                     ref.Attributes(QStringLiteral("PK")) + QStringLiteral(") ");
            for (XMLNode col = ref.FirstChild(); col; col = col.NextSibling()) {
                if (!selected(col))
                    continue;
                const QString code = col.Attributes(QStringLiteral("CODE"));
                // columns is shared by tables and references, so the comma depends on whether
                // anything was written before, not on the position in this loop.
                if (!columns.isEmpty())
                    columns += QStringLiteral(",\r");
                columns += QLatin1Char('\t') + alias + QLatin1Char('.') + code + QStringLiteral(" as ") + alias +
                           QLatin1Char('_') + code;
            }
        }
        from += joins;
    }
    QString sql = QStringLiteral(" SELECT ") + columns + QStringLiteral("\r FROM    ") + from;
    if (!conditions.isEmpty())
        sql += QStringLiteral("\r WHERE ") + conditions;
    return sql;
}

// The order of positions, which index db_TableName, becomes the order of the tables and so of the
// links between them. Code and identity column are read from the definition, not from the combo
// text. The memo is set last, so an exception leaves its old text in place.
void TPPFormEntityMngr::generateInto(const QList<int>& positions, int mainPosition, QPlainTextEdit* memo) {
    PCStringList list;
    for (int position : positions) {
        const QString code = db_TableName->itemText(position);
        const XMLNode table = GetTableNode(code);
        if (!table)
            throw Exception(QStringLiteral("错误表定义"));
        list.SetValue(table.Attributes(QStringLiteral("CODE")), table.Attributes(QStringLiteral("IDCOL")));
    }
    if (list.Count() == 0)
        return;
    // Callers pass a mainPosition that is also in positions, so the loop above has already shown
    // that this node exists.
    const XMLNode main = GetTableNode(db_TableName->itemText(mainPosition));
    setMemoText(memo, GenerateSelectSQL(list.GetSeparatorString(), main.Attributes(QStringLiteral("CODE"))));
}

void TPPFormEntityMngr::cb_GeneratMainTableSQLClick() {
    if (db_TableName->count() > 0)
        generateInto({0}, 0, mem_MainTable);
}

// The second table is passed alone and as the main one, so its columns keep their bare codes and
// no link is written.
void TPPFormEntityMngr::cxButton8Click() {
    if (db_TableName->count() >= 2)
        generateInto({1}, 1, mem_SubTable);
}

// With two or more entries the first two are joined: the first is the main table, and the second's
// columns carry its name in front.
void TPPFormEntityMngr::cxButton12Click() {
    if (db_TableName->count() == 1)
        generateInto({0}, 0, mem_Detail);
    else if (db_TableName->count() >= 2)
        generateInto({0, 1}, 0, mem_Detail);
}

void TPPFormEntityMngr::cxButton41Click() {
    // findText gives -1 for a name that is not in the list, which the test below drops together
    // with the first two places, served by the other buttons.
    const int place = db_TableName->findText(currentTable(), Qt::MatchFixedString);
    if (place >= 2)
        generateInto({place}, place, mem_sql);
}
