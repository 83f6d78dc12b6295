#pragma once
// The run-time parameters of one retrieval of a data set (alias in force, parameter values,
// fixed and user filters, column conditions, display and print format), held in one XML
// document with the root DATASET that travels between processes as text, and the SQL that is
// built from them for the database kind ("OR" or "MS").
#include "core/base/PCObject.h"
#include "core/base/XMLNode.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class PCDataSet;
class PCXML;

class PCDataSetParams : public PCObject {
    Q_OBJECT
    Q_PROPERTY(QString ParamsStr READ GetParamsStr WRITE SetParamsStr)
    Q_PROPERTY(QString FormatStr READ GetParamsStrFormat WRITE SetParamsStrFormat)
    Q_PROPERTY(QString AliasStr READ GetParamsStrRetrieve WRITE SetParamsStrRetrieve)
    Q_PROPERTY(QString OrderBy READ GetOrderBy WRITE SetOrderBy)
    Q_PROPERTY(QString AliasID READ GetAliasID)
    Q_PROPERTY(QString AliasCode READ GetAliasCode WRITE SetAliasCode)
    Q_PROPERTY(QString AliasName READ GetAliasName)
    Q_PROPERTY(QString FormatCode READ GetFormatCode WRITE SetFormatCode)
    Q_PROPERTY(QString FormatName READ GetFormatName)
    Q_PROPERTY(QString PrintFormatCode READ GetPrintFormatCode WRITE SetPrintFormatCode)
    Q_PROPERTY(QString Filter READ GetFilter WRITE SetFilter)
    Q_PROPERTY(QString UserFilter READ GetUserFilter WRITE SetUserFilter)
    Q_PROPERTY(QString SQL MEMBER SQL)
    Q_PROPERTY(QString PreSQL MEMBER PreSQL)
    Q_PROPERTY(QString UpdateSQL READ GetUpdateSQL)

public:
    explicit PCDataSetParams(PCDataSet* dataSet);
    ~PCDataSetParams() override;

    PCDataSet* DataSet() const { return dataSet_; }
    PCXML* Document() const { return doc_.get(); }

    // Built by ParseSQL; empty until then.
    QString PreSQL;
    QString SQL;

    // ---- texts ----
    QString GetParamsStr() const;
    // Raises the parser's error on a text that is not XML, and the filter error on a filter that
    // is no plain condition; the previous document then stays.
    void SetParamsStr(const QString& text);
    QString GetParamsStrRetrieve() const;
    void SetParamsStrRetrieve(const QString& text);
    QString GetParamsStrFormat() const;
    void SetParamsStrFormat(const QString& text);

    // ---- plain accessors ----
    QString GetAliasCode() const;
    QString GetAliasName() const;
    QString GetAliasID() const;
    QString GetFormatCode() const;
    QString GetFormatName() const;
    QString GetOrderBy() const;
    void SetOrderBy(const QString& orderBy);
    QString GetPrintFormatCode() const;
    void SetPrintFormatCode(const QString& code);
    QString GetFilter() const;
    void SetFilter(const QString& filter);
    QString GetUserFilter();
    void SetUserFilter(const QString& filter);
    QString GetUpdateSQL() const;

    // ---- nodes ----
    XMLNode GetAliasNode() const;
    XMLNode GetFormatNode() const;
    XMLNode GetParamNode(const QString& code) const;
    XMLNode GetFormatObjectNode(const QString& code) const;

    // ---- parameters and conditions ----
    QString GetParams(const QString& code);
    void SetParams(const QString& code, const QString& value);
    int GetParamType(const QString& code) const;
    void AddParams(const QString& text);
    void SetAliasCode(const QString& code);
    // The column conditions of a request from outside (the XML text of one COLSFILTER element)
    // take the place of ALIAS.COLSFILTER; a text whose element is anything else is refused with
    // "错误参数格式" and the text, and the alias the request leaves passes the filter check.
    void SetColsFilter(const QString& text);
    void SetFormatCode(const QString& code);
    void AddFilter(const QString& text);
    void AddIDCon(const QString& ids);

    // ---- restrictions of the server (never part of the document) ----
    // A condition every row of the retrieval must meet, whatever the statement's own conditions
    // and the client's say: ParseSQL joins each as (all the other conditions) AND (this one).
    // The element's COL and KH children are column conditions as in COLSFILTER (those of a code
    // the data set lacks are left out; values with formulas in braces are the server's own).
    void AddRestriction(const XMLNode& columnConditions);
    // A restriction that no row meets.
    void AddNoRowRestriction();
    void ClearRestrictions();

    // ---- SQL assembly (kind "OR": Oracle forms; anything else: SQL Server forms) ----
    void ParseSQL(const QString& kind);
    QString ReplaceParam(const QString& text);
    QString ParseAddOnParam();
    QString ParseColumnParam(const XMLNode& node, const QString& kind);
    static bool SeparatedSQLByWhere(const QString& text, QString& before, QString& after);
    void AddWhereCon(const QString& condition);
    void AddOrderBy() {}

    // A raw filter text is accepted only when it reads as a condition over the definition's
    // columns, literals and operators; raises otherwise. Used on the user filter and on the
    // part of the fixed filter that the definition's alias does not carry.
    void CheckFilterText(const QString& text) const;

private:
    struct Token;
    class TokenWalk;
    struct DefinedStatements;
    // ReplaceParam over the text's tokens taken apart before (null: taken apart now).
    QString replaceParam(const QString& text, const QList<Token>* tokens);
    QString eri() const;
    XMLNode aliasOrRaise() const;
    XMLNode aliasChild(const QString& name, bool create);
    [[noreturn]] void raiseFormatSyntax() const;
    // What the definition's alias lacks of the user filter and of the fixed filter must be plain
    // conditions (CheckFilterText).
    void checkAliasFilters(const XMLNode& alias) const;
    // The filter text (USERFILTER or FILTER of the alias of that code) less the stored
    // definition's own text of it when it begins with that: what came from outside.
    QString addedFilterText(const QString& aliasCode, const QString& element, const QString& text) const;
    // Whether the definition's alias in force gives this value to the PARAM or COL of that code.
    bool definedAliasValue(const QString& elementName, const QString& code, const QString& value) const;

    // Joins the restrictions to the statement built so far (ParseSQL's last step).
    void addRestrictions(const QString& kind);

    PCDataSet* dataSet_;
    std::unique_ptr<PCXML> doc_;
    // The XML of each restriction's conditions; noRow_ when one admits no row.
    QStringList restrictions_;
    bool noRow_ = false;
    // Set while the server's own restrictions are read: their values may hold formulas.
    bool ownConditions_ = false;
};
