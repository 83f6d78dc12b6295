#pragma once
// The workflow activity of a client service for one attribute ERI and action code: its steps
// run before and after each command of the service that names that pair.
#include "core/base/PCObject.h"

#include <QString>

class PPCommand;
class PPDataPack;
class PPService;

class PPActivity : public PCObject {
    Q_OBJECT

public:
    PPActivity(PPService* service, const QString& attERI, const QString& actionCode);
    ~PPActivity() override;

    PPService* GetService() const { return service_; }
    QString GetAttERI() const { return attERI_; }
    QString GetActionCode() const { return actionCode_; }

    virtual void BeforeInstCommand(PPCommand* command, PPDataPack* packet);
    virtual void AfterInstCommand(PPCommand* command, PPDataPack* packet);
    // Whether the command may stay enabled for the packet's selection.
    virtual bool EnvIDChanged(PPCommand* command, PPDataPack* packet);
    // A workflow process message; true when the activity handled it.
    virtual bool BroadcastMsg(PPDataPack* packet);

private:
    PPService* service_; // not owned
    QString attERI_;
    QString actionCode_;
};
