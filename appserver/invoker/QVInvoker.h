#pragma once
// The invoker of an enterprise: runs a command batch (a COMMANDS text) and answers with a
// RESULTS text. A failed batch raises an error carrying the failing command's message after
// the results text has been written.
#include "core/base/PCObject.h"
#include "core/base/XMLNode.h"

#include <QString>

class ASEnterprise;

class QVInvoker : public PCObject {
    Q_OBJECT

public:
    // The deployment node is only read by the subclasses' constructors.
    QVInvoker(ASEnterprise* enterprise, const XMLNode& deployNode);
    ~QVInvoker() override;

    virtual void ExecuteCommands(const QString& commands, QString& results) = 0;

    ASEnterprise* GetEnterprise() const { return FEnterprise; }

protected:
    ASEnterprise* FEnterprise; // not owned
};
