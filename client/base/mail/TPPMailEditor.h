#pragma once
// The mail editor "发送邮件": a mail ready to be sent, with its receivers, copies, blind copies,
// subject, attachments (paths joined by ";") and text. The data-set service fills it and shows it
// modally; from it the user opens the mail settings. Sending has no behaviour of its own yet.
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

class TPPMailEditor : public QDialog {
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

    QWidget* Panel1;
    QLabel* Label1; // "接收者："
    QLabel* Label2; // "抄送给："
    QLabel* Label3; // "暗送给："
    QLabel* Label4; // "主    题："
    QLabel* Label5; // "附    件："
    QLineEdit* ed_Receiver;
    QLineEdit* ed_CopyTo;
    QLineEdit* ed_BCopyTo;
    QLineEdit* ed_Subject;
    QLineEdit* ed_Attachment;
    QPushButton* Button1;
    QPlainTextEdit* mem_Content;
    QPushButton* cb_Send;
    QPushButton* cb_Set;
    QPushButton* cb_Close;

private:
    QString mdmCode_;
};
