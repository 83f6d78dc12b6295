#pragma once
// What the pages below the shell ask of the menu and toolbar service without naming the shell:
// show and hide the menus of a page and tell them that the page's selection changed. The shell's
// PPDomainMenuAndToolBarSvr implements it; the presentation manager holds it.
#include "client/base/kernel/PPService.h"

class PPDataPack;

class PPMenuAndToolBarHost : public PPService {
    Q_OBJECT

public:
    PPMenuAndToolBarHost(PPEntity* entity, const QString& code);

    virtual void ShowMenuAndToolBar(const QString& eri, const QString& action, PPService* env, PPService* exe,
                                    int index) = 0;
    virtual void HideMenuAndToolBar(const QString& eri, const QString& action, PPService* env, PPService* exe) = 0;
    virtual void EnvServiceIDChange(PPDataPack* packet) = 0;

    // The service of the process; null before a login has made it.
    static PPMenuAndToolBarHost* current();
};
