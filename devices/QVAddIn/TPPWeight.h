#pragma once
// The weighing dialog "称重": reads a weighing indicator of one of six models on a serial port
// on a form timer, shows the weight in Edit1 and hands the accepted one to its caller. The port
// settings live per model in the settings store (key SOFTWARE/Quorvane/WEIGHTDEVICE, one
// subkey per model) and can be edited and saved in the dialog; a trace shows the raw bytes.
//
// The handlers raise Exception as the operations do; when a button, the timer or the creation
// runs them, the error is shown in a message window of the dialog.
#include "platform/PCVariant.h"

#include <QDialog>
#include <QString>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QMessageBox;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QVSerialPort;

namespace QVAddIn {

// The KDC1000 model's frame, shared by every dialog of the process and kept between them: a
// partly received frame carries over to the next dialog.
extern unsigned char KdcFrame[20];
extern int KdcFrameLength;

// A currency value (scaled by 10000) as the shortest decimal text with the locale's separator.
QString currencyText(qint64 raw);
// A decimal text ("." or the locale's separator) as a currency value; false when it is none.
bool textToCurrency(const QString& text, qint64& raw);

class TPPWeight : public QDialog {
    Q_OBJECT
public:
    // The accepted weight goes to *weightValue (a currency value; 0 means none). Creation
    // starts reading at once with the stored settings.
    explicit TPPWeight(PCVariant* weightValue, QWidget* owner = nullptr);
    ~TPPWeight() override;

    PCVariant* WeightValue;
    QString CurrentType; // the model the running port was started for
    QString FrameText;   // characters gathered across ticks for the current frame
    bool Tracing = false;

    // Controls (object names as the fields).
    QWidget* Panel1;
    QLineEdit* Edit1;
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Start;
    QPushButton* setdevice;
    QLabel* Label2;
    QWidget* Panel2;
    QLabel* Label1;
    QComboBox* cb_Type;
    QLabel* Label3;
    QLineEdit* ed_Port;
    QLabel* Label4;
    QComboBox* cb_Baud;
    QLabel* Label5;
    QComboBox* cb_Parity;
    QLabel* Label7;
    QComboBox* cb_ByteSize;
    QLabel* Label6;
    QComboBox* cb_StopByte;
    QPushButton* Button5;
    QPushButton* Button3;
    QPlainTextEdit* Memo1;
    QTimer* Timer1;

    // A setting under the WEIGHTDEVICE key (the key itself for an empty subkey); a read never
    // fails (the empty text when there is none), a write that cannot be stored raises.
    static QString ReadSetting(const QString& subkey, const QString& name);
    static void WriteSetting(const QString& subkey, const QString& name, const QString& value);

    void StartDevice();
    void StopDevice();
    void ShowDeviceState();
    void LoadModelSettings();
    void SaveModelSettings();

    void Timer1Timer();
    void StartClick();
    void setdeviceClick();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button5Click();
    void cb_TypeChange();
    void FormCreate();
    void FormActivate();
    void FormClose();

    bool portOpen() const;
    // The message window of the last error shown; null before the first.
    QMessageBox* errorBox() const { return errorBox_; }

    void done(int result) override;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Runs a handler the way the form's events do: an error is shown, the dialog goes on.
    template <typename F> void handled(F handler);
    void showError(const QString& message);
    void buildForm();
    bool settingsComplete() const;
    QString decode(const QByteArray& received);

    std::unique_ptr<QVSerialPort> port_;
    QMessageBox* errorBox_ = nullptr;
};

} // namespace QVAddIn
