#pragma once
// A column of an edit data set filled from a device: a scale or serial reader (TYPE "QV", the
// device operator, kept open between readings) or a card reader (any other TYPE, made for each
// reading). It reads on a click, F2, the prompt button, entering the column, a new row and a
// timer; a reading that differs from the field's text is written, and the column can then be
// made the active one and Enter pressed.
#include "client/base/dataset/PPDataSetEventListener.h"

#include <QString>

#include <memory>

class IDeviceOperator;
class PPDomainEditSvr;
class QTimer;
class XMLNode;

class PPEditDeviceDataGetter : public PPDataSetEventListener {
    Q_OBJECT

public:
    // A TIMER that is not a whole number raises the conversion error.
    PPEditDeviceDataGetter(PPDomainEditSvr* editSvr, const XMLNode& node, int index);
    ~PPEditDeviceDataGetter() override;

    // Reads the device with the parameter text and writes a new value into the field; only in
    // new or modify and only into the device column. A device's error passes on, nothing
    // written.
    void ReadDevice(const QString& params, QVField* field);
    void OnReadTimer();

    void ClickRecord(QVField* field) override;
    void keyUp(const QString& column, unsigned short& key, Qt::KeyboardModifiers shift, bool& handled) override;
    void dblClickRecord(QVField*) override {}
    void afterRetrieve() override;
    void afternewRecord(const QString& id) override;
    void PromptButtonClicked(QVField* field, QString& text) override;
    void colEnter(PPDataSetFormatColumn* column) override;
    void colExit(PPDataSetFormatColumn* column) override;

    // Every attribute of the column's node as name=value, joined with ",".
    QString GetParams() const { return params_; }
    QTimer* GetTimer() const { return timer_.get(); }
    bool HasOpenDevice() const { return device_ != nullptr; }

private:
    QVField* deviceField() const;
    QString readValue(const QString& params);
    void closeDevice();

    PPDomainEditSvr* editSvr_; // not owned: the service owns its field editors
    int index_;
    QString params_;
    bool focuse_ = false;
    bool enterKey_ = false;
    bool focuseCol_ = false;
    QString colCode_;
    QString type_;
    std::unique_ptr<IDeviceOperator> device_;
    std::unique_ptr<QTimer> timer_;
    bool autoActive_ = false;
    bool reset_ = false;
};
