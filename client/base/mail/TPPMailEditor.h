#pragma once
// The mail editor "发送邮件": a mail ready to be sent, with its receivers, copies, blind copies,
// subject, attachments (paths joined by ";") and text. The data-set service fills it and shows it
// modally; from it the user opens the mail settings. Sending has no behaviour of its own yet. Its
// widgets come from the form TPPMailEditor.ui.
#include "client/base/kernel/PPWindow.h"
#include "ui_TPPMailEditor.h"

#include <QDialog>
#include <QString>

class TPPMailEditor : public PPWindow<QDialog>, public Ui::TPPMailEditor {
    Q_OBJECT

public:
    // The owner widget and the metadata-manager code (the enterprise's MDM code) of the caller.
    TPPMailEditor(QWidget* owner, const QString& mdmCode);
    ~TPPMailEditor() override;

    QString GetMDMCode() const { return mdmCode_; }

    // The files chosen in the file dialog (the first listed file preset) are added to the
    // attachment list; a cancelled dialog adds none. The list is written back joined by ";".
    void Button1Click();
    // No behaviour of its own.
    void cb_SendClick();
    // The mail settings of the editor's MDM code, modal.
    void cb_SetClick();
    void cb_CloseClick() { reject(); }

private:
    QString mdmCode_;
};
