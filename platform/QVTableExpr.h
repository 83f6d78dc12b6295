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

    const QString& text() const { return text_; }
    bool hasAggregates() const { return !aggs_.empty(); }
    // Texts compare without regard to case.
    void setCaseInsensitive(bool on) { ci_ = on; }

    // Truth of the expression on one row (null and non-truth values count false).
    bool test(quint32 slot) const;
    // Value of a row expression on one row.
    PCVariant evaluate(quint32 slot) const;
    // Value of an aggregate expression over the slots [begin, end).
    PCVariant aggregate(const quint32* begin, const quint32* end) const;

private:
    const QVTableStore& store_;
    QString text_;
    bool ci_ = false;
    std::unique_ptr<Node> root_;
    std::vector<Node*> aggs_;
    friend struct QVTableExprParser;
};
