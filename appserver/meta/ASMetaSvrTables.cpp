// The table dictionary of the model designer: the database's tables and their references as
// the catalogue describes them, and the display names and selections the designer keeps for
// their columns in TABLES of the enterprise's ".MODEL.MODEL" definition.
#include "appserver/db/ASDBConnection.h"
#include "appserver/enterprise/ASEnterprise.h"
#include "appserver/enterprise/ASEnterpriseCache.h"
#include "appserver/meta/ASMetaSvr.h"
#include "core/base/PCException.h"
#include "core/base/PCStringList.h"
#include "core/base/PCXML.h"
#include "core/base/XMLNode.h"
#include "core/meta/PCAttributeDef.h"

#include <sstream>

namespace {

// Both sides are trimmed and upper-cased, so " Item" and "ITEM" count as one code and callers pass
// catalogue, posted or stored text as it comes.
bool sameCode(const QString& a, const QString& b) {
    return a.trimmed().toUpper() == b.trimmed().toUpper();
}

bool named(const XMLNode& node, const char* name) {
    return node.IsElement() && sameCode(node.NodeName(), QLatin1String(name));
}

// The first child element named so whose CODE matches; null when none.
XMLNode childByCode(const XMLNode& parent, const char* name, const QString& code) {
    // The scan stops at the first match, so of two entries with the same code only the earlier one
    // is read or changed.
    for (XMLNode child = parent.FirstChild(); child; child = child.NextSibling())
        if (named(child, name) && sameCode(child.Attributes(QStringLiteral("CODE")), code))
            return child;
    return XMLNode();
}

// Throws instead of returning null, so callers use the result without a test of their own.
ASEnterprise* enterpriseOf(ASDBConnection* connection) {
    ASEnterprise* enterprise = ASEnterprise::of(connection);
    if (!enterprise)
        throw PCException(etError, QString(), QStringLiteral("ASMetaSvr"), QStringLiteral("没有企业,无法获得属性定义"));
    return enterprise;
}

PCAttributeDef* dictionaryOf(ASDBConnection* connection) {
    ASEnterprise* enterprise = enterpriseOf(connection);
    return enterprise->getAttDef(enterprise->getCode() + QStringLiteral(".MODEL.MODEL"));
}

// The dictionary's element named so with the CODE, appended with the code as given when missing.
XMLNode entryOf(const XMLNode& parent, const char* name, const QString& code) {
    // The lookup ignores case and blanks, so a code posted in another spelling finds the stored
    // entry, whose CODE keeps its first spelling. AddChild changes the document that the parent
    // belongs to, although the parent is passed as const.
    if (const XMLNode found = childByCode(parent, name, code))
        return found;
    const XMLNode added = parent.AddChild(QLatin1String(name));
    added.SetAttribute(QStringLiteral("CODE"), code);
    return added;
}

// A posted COL into its dictionary entry: a blank NAME keeps the stored one.
XMLNode mergeColumn(const XMLNode& table, const XMLNode& posted) {
    // The entry is returned so that the caller can add its own flag: VISIBLE for the main table's
    // columns, SELECTED for those of a referenced table.
    const XMLNode entry = entryOf(table, "COL", posted.Attributes(QStringLiteral("CODE")));
    const QString name = posted.Attributes(QStringLiteral("NAME")).trimmed();
    if (!name.isEmpty())
        entry.SetAttribute(QStringLiteral("NAME"), name);
    return entry;
}

// The document with one element a line, indented by two blanks a level (readers drop the blanks).
QString indented(const PCXML& doc) {
    std::ostringstream out;
    // Only the root element is printed here, so the text has no XML declaration yet.
    doc.DocumentElement().node().print(out, "  ", pugi::format_indent, pugi::encoding_utf8);
    const QString plain = doc.documentText();
    // The first line of the plain text, with its line break, goes in front of the printed tree.
    // Without a line break indexOf gives -1, left(0) is empty and the tree stands alone.
    return plain.left(plain.indexOf(QLatin1Char('\n')) + 1) + QString::fromStdString(out.str());
}

} // namespace

// A pure lookup: a table without an entry gives a null node and nothing is added, unlike entryOf,
// which SetTableInfo uses.
XMLNode ASMetaSvr::GetTableDefNode(const QString& table) {
    const XMLNode tables = dictionaryOf(dbConnection_)->getSubDefNodeExt(QStringLiteral("TABLES"));
    return childByCode(tables, "TABLE", table);
}

XMLNode ASMetaSvr::GetColDefNode(const QString& table, const QString& column) {
    const XMLNode tableNode = GetTableDefNode(table);
    // A table that is not in the dictionary ends the lookup here with a null node, so no children
    // of a null parent are searched.
    return tableNode ? childByCode(tableNode, "COL", column) : XMLNode();
}

// The catalogue decides which columns appear and the dictionary only adds their NAME. A dictionary
// entry for a column the table no longer has is therefore left out of the result.
QString ASMetaSvr::GetTableInfo(const QString& table) {
    PCStringList columns;
    dbConnection_->GetColumnsOfTable(table, &columns);
    PCXML doc(QStringLiteral("<TABLE/>"));
    const XMLNode root = doc.DocumentElement();
    root.SetAttribute(QStringLiteral("CODE"), table);
    // The dictionary is read from what is stored now, not from an earlier cached copy.
    if (ASEnterpriseCache* cache = enterpriseOf(dbConnection_)->getCache())
        cache->EntityDefUpdated(QStringLiteral("MODEL"), QString());
    // Each pass looks the dictionary up anew through GetColDefNode, so the notice to the cache has
    // to come before this loop.
    for (int i = 0; i < columns.Count(); ++i) {
        const QString code = columns.Names(i);
        const XMLNode col = root.AddChild(QStringLiteral("COL"));
        // A column without an entry gets no NAME attribute at all, rather than an empty one.
        if (const XMLNode entry = GetColDefNode(table, code))
            col.SetAttribute(QStringLiteral("NAME"), entry.Attributes(QStringLiteral("NAME")));
        col.SetAttribute(QStringLiteral("CODE"), code);
        col.SetAttribute(QStringLiteral("SELECTED"), QStringLiteral("TRUE"));
        col.SetAttribute(QStringLiteral("REQUIRED"), columns.ValueFromIndex(i));
    }

    PCStringList refs;
    dbConnection_->GetRefColDefOfTable(table, &refs);
    const XMLNode refsNode = root.AddChild(QStringLiteral("REFS"));
    // Aliases stay unique in the document: a table met again takes the count of aliases so far.
    QStringList aliases{table.toLower()};
    for (int i = 0; i < refs.Count(); ++i) {
        // The value is read by position as four dotted parts: FK, table, PK and the join flag.
        // Shorter values are padded with empty parts so that the indexes 0 to 3 used below exist.
        QStringList parts = refs.ValueFromIndex(i).split(QLatin1Char('.'));
        while (parts.size() < 4)
            parts << QString();
        for (QString& part : parts)
            part = part.trimmed();
        QString alias = parts[1];
        // The table's own name opens the list, so a reference to itself gets a suffix too.
        // Example: ORDERS refers to ITEM twice; the first stays ITEM, the list then holds orders
        // and item, and the second becomes ITEM_2. The comparison ignores case.
        if (aliases.contains(alias.toLower()))
            alias += QLatin1Char('_') + QString::number(aliases.size());
        aliases << alias.toLower();
        const XMLNode ref = refsNode.AddChild(QStringLiteral("REF"));
        ref.SetAttribute(QStringLiteral("ALIAS"), alias);
        ref.SetAttribute(QStringLiteral("FK"), parts[0]);
        ref.SetAttribute(QStringLiteral("TABLE"), parts[1]);
        ref.SetAttribute(QStringLiteral("PK"), parts[2]);
        // Only the flag TRUE, in any case, gives LEFT; any other text, or a missing fourth part,
        // gives INNER.
        ref.SetAttribute(QStringLiteral("JOIN"), parts[3].toUpper() == QLatin1String("TRUE") ? QStringLiteral("LEFT")
                                                                                             : QStringLiteral("INNER"));
        PCStringList refColumns;
        dbConnection_->GetColumnsOfTable(parts[1], &refColumns);
        for (int c = 0; c < refColumns.Count(); ++c) {
            const QString code = refColumns.Names(c);
            const XMLNode col = ref.AddChild(QStringLiteral("COL"));
            col.SetAttribute(QStringLiteral("CODE"), code);
            const QString upper = code.trimmed().toUpper();
            // These three columns are the preselection offered for a referenced table. It depends
            // on the column name alone; the dictionary is not asked.
            const bool selected =
                upper == QLatin1String("ECODE") || upper == QLatin1String("ENAME") || upper == QLatin1String("SPGG");
            col.SetAttribute(QStringLiteral("SELECTED"), selected ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
        }
    }
    return doc.documentText();
}

// Merges the posted document into the stored definition: entries are added or changed but not
// removed, so tables and columns absent from the post stay as they were.
void ASMetaSvr::SetTableInfo(const QString& table, const QString& content) {
    PCAttributeDef* dictionary = dictionaryOf(dbConnection_);
    QString attributeID = dictionary->GetAttID();
    const QString entityID = dictionary->GetEntityID();
    PCXML posted(content);
    PCXML info(GetAttDefInfo(attributeID));
    // This node lies inside info, so everything added below it is part of what the final call
    // stores.
    const XMLNode tables = info.GetNodeByPath(QStringLiteral("DEF.ATTRIBUTE.TABLES"));

    const XMLNode tableEntry = entryOf(tables, "TABLE", table);
    const XMLNode root = posted.DocumentElement();
    // Only direct COL children belong to the main table; those of the references lie deeper and
    // are handled further down. VISIBLE is written for each posted column, whereas a blank NAME
    // leaves the stored one alone.
    for (XMLNode col = root.FirstChild(); col; col = col.NextSibling())
        if (named(col, "COL"))
            mergeColumn(tableEntry, col)
                .SetAttribute(QStringLiteral("VISIBLE"), col.Attributes(QStringLiteral("VISIBLE")));
    XMLNode refs;
    // The condition on refs ends the loop at the first REFS element; a second one would not be
    // read.
    for (XMLNode child = root.FirstChild(); child && !refs; child = child.NextSibling())
        if (named(child, "REFS"))
            refs = child;
    if (refs)
        for (XMLNode ref = refs.FirstChild(); ref; ref = ref.NextSibling()) {
            if (!named(ref, "REF"))
                continue;
            // The entry is found by TABLE and not by ALIAS. Two references to one table, say ITEM
            // and ITEM_2, therefore share an entry, and the SELECTED posted last for a column
            // wins.
            const XMLNode refEntry = entryOf(tables, "TABLE", ref.Attributes(QStringLiteral("TABLE")));
            for (XMLNode col = ref.FirstChild(); col; col = col.NextSibling())
                if (named(col, "COL"))
                    mergeColumn(refEntry, col)
                        .SetAttribute(QStringLiteral("SELECTED"), col.Attributes(QStringLiteral("SELECTED")));
        }
    // The one write of the method: an exception before this point leaves the stored definition
    // untouched.
    SetAttDefInfo(entityID, attributeID, indented(info));
}

// The dialect supplies the statement, and its first column is taken as the table name. No rows
// give an empty text.
QString ASMetaSvr::GetTableListOfDB() {
    ASQuery q(dbConnection_);
    q.SQL = dbConnection_->Dialect().tableListStatement();
    q.CommandTimeout = dbConnection_->MaxTime();
    q.Open();
    QStringList names;
    for (q.First(); !q.Eof(); q.Next())
        names << q.AsString(0);
    return names.join(QLatin1Char('~'));
}
