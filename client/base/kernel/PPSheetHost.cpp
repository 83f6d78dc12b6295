/*
 * Captions a page's tab by climbing from the page's parent to the nearest QTabWidget, because Qt
 * puts an internal stack between the two.
 */
#include "client/base/kernel/PPSheetHost.h"

#include <QTabWidget>

PPSheetHost::PPSheetHost(PPEntity* entity, const QString& code) : PPService(entity, code, nullptr) {}

void PPSheetHost::SetTabSheetCaption(QWidget* tabSheet, const QString& caption) {
    for (QWidget* w = tabSheet ? tabSheet->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
            tabs->setTabText(tabs->indexOf(tabSheet), caption);
            return;
        }
}
