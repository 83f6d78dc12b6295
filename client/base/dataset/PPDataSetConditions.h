#pragma once
// The conditions of one data-set service: parameter texts made ready for the server (the data
// area's read restriction, the formulas between braces, the stored values of coded columns) on a
// copy, so the data set's own parameters stay as they are, and the query-condition dialog. The
// service owns it and answers its published condition members through it.
#include <QString>

class PCDataSet;
class PCDataSetParams;
class PPDomainDataSetSvr;
class XMLNode;

class PPDataSetConditions {
public:
    explicit PPDataSetConditions(PPDomainDataSetSvr* service);

    // As the service's members of the same names.
    QString preparedParams(PCDataSet* dataSet);
    void PrepareParams(QString& params);
    QString ReplaceSysValue(const QString& text);
    QString replaceSysValue(const QString& text);
    void ReplaceColParamValue(const XMLNode& group);
    QString TestParams(PCDataSetParams* params);
    QString PromptForConditions(bool allParams);
    // The value list of a coded column ("ESTATUS": the status names), as GetFieldExpression.
    QString columnValueList(const QString& code);

private:
    void prepareFor(PCDataSet* dataSet, QString& params);
    QString replaceBraces(const QString& text, bool bytes);
    // The braces of a condition value replaced; the server's names only in values of the definition.
    QString conditionValue(const QString& value);

    PPDomainDataSetSvr* service_; // the owner
};
