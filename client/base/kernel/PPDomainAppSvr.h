#pragma once
// The application service "_PP.APP.SVRAPP", the first service of the client: it carries the
// application's run state (0 running, 3 once the user asked to leave the program).
#include "client/base/kernel/PPService.h"

class PPDomainAppSvr : public PPService {
    Q_OBJECT

public:
    PPDomainAppSvr(PPEntity* entity, const QString& code);

    void ShowAboutDialog();

    quint8 RunState = 0;
    QString Caption;
};
