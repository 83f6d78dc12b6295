#pragma once
// The options window "系统设置" of one enterprise: the look (skin) of the client and the font of
// the main window, the clearing of the local program cache and of the local report templates,
// the enterprise's local folder and the client release. Its widgets come from the form
// TPPSNSetFrm.ui (TabSheet1 the themes, TabSheet2 the options).
#include "client/base/kernel/PPWindow.h"
#include "ui_TPPSNSetFrm.h"

#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>

class QFontDialog;

class TPPSNSetFrm : public PPWindow<QDialog>, public Ui::TPPSNSetFrm {
    Q_OBJECT

public:
    TPPSNSetFrm(QWidget* owner, const QString& enterpriseCode);
    ~TPPSNSetFrm() override;

    // Captions, the theme list of the application's definition (THEMES, one skin-name=display-text
    // per line), the enterprise's folder, the font sample and the release.
    void FormCreate();
    // The skin of the selected theme, applied at once and stored as default/skinname. Without a
    // theme list the selected built-in name is the skin name.
    void bt_ApplyThemesClick();
    void lb_ThemesDblClick() { bt_ApplyThemesClick(); }
    // The font dialog with the main window's font; a confirmed font goes to the main window and
    // is stored for the next start.
    void bt_systemfontClick();
    // After a yes: empties the enterprise's "cache" folder (made when missing). A link or anything
    // but a folder directly inside the enterprise's folder is refused, and no link is followed.
    void cxButton3Click();
    // After a yes: the enterprise's "rpt" folder is renamed with the minute appended
    // (yyyymmddhhmm), so that the templates come fresh from the server (made when missing).
    void cxButton4Click();
    void cxButton6Click() { close(); }

    // The theme names shown until a theme list replaces them.
    static QStringList BuiltInThemes();

    QFontDialog* FontDialog1;

private:
    QString enterpriseCode_;
    QList<QPair<QString, QString>> themes_; // skin name, display text
};
