#pragma once
// Expressions over the rows of a table: the filter language (field names, literals,
// = <> < > <= >=, AND/OR/NOT, IS [NOT] NULL, [NOT] LIKE, [NOT] IN, + - * /, brackets) and the
// aggregate expressions (SUM, COUNT, AVG, MIN, MAX over field expressions, combined with
// arithmetic). Parsed once into a tree bound to the columns of one store, then evaluated per
// row without going through text.
#include "platform/QVTableStore.h"

#include <memory>

class QVTableExpr {
public:
    struct Node;
    // Raises QVTableError on a syntax error or an unknown field.
    QVTableExpr(const QString& text, const QVTableStore& store, bool allowAggregates);
    ~QVTableExpr();
    QVTableExpr(const QVTableExpr&) = delete;
    QVTableExpr& operator=(const QVTableExpr&) = delete;

    const QString& text() const { return m_text; }
    bool hasAggregates() const { return !m_aggs.empty(); }
    // Texts compare without regard to case.
    void setCaseInsensitive(bool on) { m_ci = on; }

    // Truth of the expression on one row (null and non-truth values count false).
    bool test(quint32 slot) const;
    // Value of a row expression on one row.
    PCVariant evaluate(quint32 slot) const;
    // Value of an aggregate expression over the slots [begin, end).
    PCVariant aggregate(const quint32* begin, const quint32* end) const;

private:
    const QVTableStore& m_store;
    QString m_text;
    bool m_ci = false;
    std::unique_ptr<Node> m_root;
    std::vector<Node*> m_aggs;
    friend struct QVTableExprParser;
};
