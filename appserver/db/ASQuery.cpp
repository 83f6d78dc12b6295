#include "appserver/db/ASQuery.h"

#include "appserver/db/ASDBConnection.h"
#include "platform/Exception.h"

void ASQuery::Open() {
    if (!Connection)
        throw Exception(QStringLiteral("查询没有数据库连接"));
    Connection->openQuery(*this);
}

void ASQuery::Close() {
    m_active = false;
    m_pos = 0;
    m_fields.clear();
    m_rows.clear();
    m_bytes.clear();
}

int ASQuery::FindField(const QString& name) const {
    const QString n = name.trimmed();
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name.compare(n, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

PCVariant ASQuery::Value(int field) const {
    if (m_pos < 0 || m_pos >= m_rows.size() || field < 0 || field >= m_rows[m_pos].size())
        return PCVariant();
    return m_rows[m_pos][field];
}

PCVariant ASQuery::FieldByName(const QString& name) const {
    const int i = FindField(name);
    if (i < 0)
        throw Exception(QStringLiteral("字段不存在:") + name);
    return Value(i);
}

void ASQuery::setResult(QList<ASQueryField> fields, QList<QList<PCVariant>> rows) {
    m_fields = std::move(fields);
    m_rows = std::move(rows);
    m_bytes.clear();
    m_pos = 0;
    m_active = true;
}
