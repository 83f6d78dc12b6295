#pragma once
// The RFID reader frame: counts a batch of tags through the reader service (HTTP, the settings
// item RFIDURL) and hands the tags read to its owner. States: 0 idle, 1 counting, 2 getting. Its
// widgets come from the form TPPRFIDReader.ui.
#include "client/base/kernel/PPWindow.h"
#include "ui_TPPRFIDReader.h"

#include <QFrame>

#include <functional>
#include <memory>

class PCStringList;
class QTimer;
class TPPRFIDReader;

// The reader service: every request posts the one field param.
class RFIDReaderDevice {
public:
    // The address of the settings item RFIDURL; empty when missing.
    RFIDReaderDevice();
    // "clear", then "inventory".
    void Inventory();
    // "count": the tags counted so far; an empty message counts as 0; a message that is no
    // integer raises.
    int GetCount();
    void Get();
    // "tags": the tags read, separated by ","; empty while none are ready.
    QString GetTags();
    void Clear();

    QString URL;

private:
    QString call(const char* param);
};

class RFIDTask {
public:
    explicit RFIDTask(TPPRFIDReader* frame) : frame_(frame) {}
    virtual ~RFIDTask();
    // One tick of the frame's timer.
    virtual void Run() = 0;

protected:
    TPPRFIDReader* frame_;
};

// Counting: starts the inventory, then shows the count at every tick.
class RFIDTaskReader : public RFIDTask {
public:
    explicit RFIDTaskReader(TPPRFIDReader* frame);
    void Run() override;
};

// Getting: asks for the tags, then waits for them.
class RFIDTaskGetter : public RFIDTask {
public:
    explicit RFIDTaskGetter(TPPRFIDReader* frame);
    void Run() override;
};

class TPPRFIDReader : public PPWindow<QFrame>, public Ui::TPPRFIDReader {
    Q_OBJECT

public:
    explicit TPPRFIDReader(QWidget* owner);
    ~TPPRFIDReader() override;

    QString getURL() const;
    void setURL(const QString& url);
    void setReadOnly(bool readOnly);
    bool getReadOnly() const { return readOnly_; }
    int getStatus() const { return status_; }
    RFIDReaderDevice* getDevice() const { return device_.get(); }
    int getLastCount() const { return lastCount_; }
    void setLastCount(int count) { lastCount_ = count; }

    // Called by the tasks.
    void getterEnd(PCStringList* tags);
    void countEnd(int count);
    // Leaves the current task and enters the state; a failed request shows its message and
    // leaves the frame idle.
    void setStatus(int status);
    void clearTask();

    void cb_OkClick();
    void resetClick();
    void Timer1Timer();

    std::function<void(PCStringList* tags)> OnGetterEnd;
    std::function<void(int count)> OnCountEnd;

    QTimer* Timer1;

private:
    void enterIdle();
    void showError(const std::exception& error);

    bool readOnly_ = false;
    int status_ = 0;
    std::unique_ptr<RFIDReaderDevice> device_;
    std::unique_ptr<RFIDTask> task_;
    int lastCount_ = 0;
    bool getterDone_ = false;
};
