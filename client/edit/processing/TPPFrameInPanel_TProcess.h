#pragma once
// The audit panel in a sheet's bottom panel: the audit form of one business record (its text, the
// audit records to choose from, result, reason and detail, and the OK, save, delete and new
// buttons), the history of its audit records and a search over audit records. Its widgets come
// from the form TPPFrameInPanel_TProcess.ui; the requirement that shows it connects every handler.
#include "client/base/kernel/PPWindow.h"
#include "client/base/shell/TPPFrameInPanel.h"
#include "ui_TPPFrameInPanel_TProcess.h"

#include <functional>

class TPPFrameInPanel_TProcess : public PPWindow<TPPFrameInPanel>, public Ui::TPPFrameInPanel_TProcess {
    Q_OBJECT

public:
    // The key (a Qt key code) pressed in one of the three combo boxes; a handler that sets
    // handled keeps the key from the box.
    using KeyEvent = std::function<void(QObject* sender, int key, Qt::KeyboardModifiers shift, bool& handled)>;

    TPPFrameInPanel_TProcess(QWidget* owner, PPDomainSheetSvr* sheet);

    KeyEvent OnKeyDown;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
