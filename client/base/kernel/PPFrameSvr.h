#pragma once
// What the kernel knows of the main window's frame service: the status line, the open sheets and
// the pictures of the main window's small image list. The shell's frame service implements it.
#include "client/base/kernel/PPService.h"

#include <QIcon>
#include <QList>

class PPSheetHost;

class PPFrameSvr : public PPService {
    Q_OBJECT

public:
    PPFrameSvr(PPEntity* entity, const QString& code);

    // The main window shows the text in that panel of its status line (nothing without one).
    virtual void SetStatusMsg(int panel, const QString& text) = 0;
    // The sheets open in the main window, in the order of its child windows.
    virtual int GetSheetCount() const = 0;
    // Null beyond the count.
    virtual PPSheetHost* GetSheetSvrByIndex(int index) const = 0;
    // The sheet services of all open sheets, in that order.
    virtual QList<PPSheetHost*> GetSheetSvrs() const = 0;
    // The index of the named picture in the main window's 16-pixel image list, loaded there on
    // the first request; -1 when there is none (also without a main window).
    virtual int GetImageIndex16(const QString& name);
    // The picture at that index of the 16-pixel list; a null icon outside it.
    virtual QIcon GetImage16(int index) const;
};
