/*
 * Builds a tree of tables and columns from an XML text inside the constructors; the getters
 * afterwards only look things up. The two levels fail differently: an error at table level leaves
 * the constructor and undoes everything, while a table that fails on its columns logs the error
 * and stays, with no columns.
 */
#include "core/meta/PCTables.h"

#include "core/base/PCLog.h"
#include "core/base/PCXML.h"
#include "platform/QVText.h"

#include <memory>

namespace {

QString childName(const XMLNode& n) {
    return qv::trimStr(n.NodeName()).toUpper();
}

} // namespace

PCTables::PCTables(QObject* owner, const QString& text) : PCObject(owner) {
    // An error leaves nothing kept: the set frees the tables read so far.
    PCXML doc(text);
    const XMLNode root = doc.DocumentElement();
    MainTable = root.Attributes(QStringLiteral("MAINTABLE"));
    for (XMLNode n = root.FirstChild(); !n.isNull(); n = n.NextSibling()) {
        // Compared as written, while the STATUS and COL names further down are raised to upper
        // case first.
        if (!n.IsElement() || n.NodeName() != QLatin1String("TABLE"))
            continue;
        auto table = std::make_unique<PCTable>(this, n);
        // The set owns the table once AddObject returns, so the pointer is released only then. The
        // table is also a QObject child, but the set frees it first, and a destroyed child leaves
        // its parent's list, so it is not deleted twice.
        tables_.AddObject(table->Code, table.get());
        table.release();
    }
}

PCTables::~PCTables() = default;

PCTable* PCTables::GetTableByIndex(int index) const {
    return tables_.ObjectAt<PCTable>(index);
}

PCTable* PCTables::GetTableByCode(const QString& code) const {
    return tables_.ObjectOf<PCTable>(code);
}

PCTable::PCTable(PCTables* tables, const XMLNode& element)
    : PCObject(tables), Code(element.Attributes(QStringLiteral("CODE"))),
      Name(element.Attributes(QStringLiteral("NAME"))), IDCol(element.Attributes(QStringLiteral("IDCOL"))) {
    // A column list that cannot be read leaves the table without columns, not without the table.
    try {
        for (XMLNode n = element.FirstChild(); !n.isNull(); n = n.NextSibling()) {
            if (!n.IsElement())
                continue;
            const QString name = childName(n);
            if (name == QLatin1String("STATUS")) {
                Status = n.Text();
            } else if (name == QLatin1String("COL")) {
                auto col = std::make_unique<PCTableCol>(this, n);
                cols_.AddObject(col->Code, col.get());
                col.release();
            }
        }
    } catch (const std::exception& e) {
        qvWarning(lcCoreMeta, QStringLiteral("columns of table %1 unreadable: %2").arg(Code, qv::messageOf(e)));
        // Drops the columns already read, so the list is either whole or empty; a STATUS read
        // before the error stays.
        cols_.FreeAll();
    }
}

PCTable::~PCTable() = default;

PCTableCol* PCTable::GetColByIndex(int index) const {
    return cols_.ObjectAt<PCTableCol>(index);
}

PCTableCol* PCTable::GetColByCode(const QString& code) const {
    return cols_.ObjectOf<PCTableCol>(code);
}

PCTableCol::PCTableCol(PCTable* table, const XMLNode& element)
    : PCObject(table), Code(element.Attributes(QStringLiteral("CODE"))),
      Name(element.Attributes(QStringLiteral("NAME"))), DataType(element.Attributes(QStringLiteral("DATATYPE"))) {}

PCTableCol::~PCTableCol() = default;
