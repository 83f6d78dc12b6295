#pragma once
// One parameter of an edit tree's data set: its CODE takes the value of EXP over the form's main
// data set; a REQUIRED one without a value stops the retrieval.
#include <QString>

class PPEditTreeParam {
public:
    PPEditTreeParam(const QString& code, const QString& expression, bool required)
        : CODE(code), EXP(expression), REQUIRED(required) {}

    QString CODE;
    QString EXP;
    bool REQUIRED;
};
