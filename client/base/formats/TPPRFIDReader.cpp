/*
 * Counts RFID tags and fetches them by polling an HTTP service from a timer. The frame moves from
 * idle (0) to counting (1) and on to fetching (2) with its button, and returns to idle when the
 * tags have come, on a reset or on an error. Each active state has a task: its constructor sends
 * the starting request, and Run asks for the result on each tick. Tasks report back through
 * countEnd and getterEnd, which pass the result to the frame's callbacks.
 */
#include "client/base/formats/TPPRFIDReader.h"

#include "client/base/kernel/PPMarketplace.h"
#include "core/base/PCStringList.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

// ---- the reader service ----

RFIDReaderDevice::RFIDReaderDevice() : URL(PCTools::GetRegItem(QStringLiteral("RFIDURL"))) {}

QString RFIDReaderDevice::call(const char* param) {
    if (!Marketplace)
        throw Exception(QStringLiteral("调用错误"));
    return Marketplace->HttpCall(URL, {QStringLiteral("param=") + QLatin1String(param)});
}

void RFIDReaderDevice::Inventory() {
    // Clears the service first, so the new count doesn't start on top of earlier tags.
    Clear();
    call("inventory");
}

// A blank answer counts as 0, while one like "12x" raises the conversion error.
int RFIDReaderDevice::GetCount() {
    const QString text = qv::trimStr(call("count"));
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const int count = text.toInt(&ok);
    if (!ok)
        throw Exception(QStringLiteral("'") + text + QStringLiteral("' is not a valid integer value"));
    return count;
}

void RFIDReaderDevice::Get() {
    call("get");
}

QString RFIDReaderDevice::GetTags() {
    return call("tags");
}

void RFIDReaderDevice::Clear() {
    call("clear");
}

// ---- the tasks ----

RFIDTask::~RFIDTask() = default;

RFIDTaskReader::RFIDTaskReader(TPPRFIDReader* frame) : RFIDTask(frame) {
    // Reset before the request, as the fetching task later reads this count to decide whether an
    // empty answer is final.
    frame_->setLastCount(0);
    frame_->getDevice()->Inventory();
}

void RFIDTaskReader::Run() {
    frame_->countEnd(frame_->getDevice()->GetCount());
}

RFIDTaskGetter::RFIDTaskGetter(TPPRFIDReader* frame) : RFIDTask(frame) {
    frame_->getDevice()->Get();
}

void RFIDTaskGetter::Run() {
    const QString text = frame_->getDevice()->GetTags();
    PCStringList tags;
    if (text.isEmpty()) {
        // Nothing counted: nothing will come. Otherwise the tags are still on their way.
        if (frame_->getLastCount() == 0)
            frame_->getterEnd(&tags);
        // Without getterEnd the frame stays in its state, and the timer asks again at the next
        // tick.
        return;
    }
    // "A1, B2" gives the two tags A1 and B2. The list is local, so the pointer handed on is good
    // only during the callback.
    for (const QString& tag : text.split(QLatin1Char(',')))
        tags.Add(qv::trimStr(tag));
    frame_->getterEnd(&tags);
}

// ---- the frame ----

TPPRFIDReader::TPPRFIDReader(QWidget* owner)
    : PPWindow(owner), Timer1(new QTimer(this)), device_(std::make_unique<RFIDReaderDevice>()) {
    openForm(this);
    // The count's pixel font is kept here: a form holds fonts in points.
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(27);
    font.setBold(true);
    lb_count->setFont(font);
    Timer1->setInterval(500);
    onAction(Timer1, &QTimer::timeout, [this] { Timer1Timer(); });
    onAction(cb_Ok, &QPushButton::clicked, [this] { cb_OkClick(); });
    onAction(reset, &QPushButton::clicked, [this] { resetClick(); });
    enterIdle();
}

TPPRFIDReader::~TPPRFIDReader() = default;

QString TPPRFIDReader::getURL() const {
    return device_->URL;
}

void TPPRFIDReader::setURL(const QString& url) {
    device_->URL = url;
}

void TPPRFIDReader::clearTask() {
    task_.reset();
}

// Destroys the current task, so it must not run while that task's Run is still active.
void TPPRFIDReader::enterIdle() {
    clearTask();
    status_ = 0;
    Timer1->stop();
    cb_Ok->setText(QStringLiteral("盘点"));
    cb_Ok->setEnabled(!readOnly_);
}

void TPPRFIDReader::showError(const std::exception& error) {
    if (Marketplace)
        Marketplace->MessageBoxA(qv::messageOf(error), 0);
}

void TPPRFIDReader::setStatus(int status) {
    clearTask();
    cb_Ok->setEnabled(true);
    try {
        switch (status) {
        case 1:
            cb_Ok->setText(QStringLiteral("确定"));
            lb_count->setText(QStringLiteral("0"));
            // The constructor already calls the service. If it throws, the catch below shows the
            // error and turns the frame idle, with no task left behind.
            task_ = std::make_unique<RFIDTaskReader>(this);
            status_ = 1;
            Timer1->start();
            break;
        case 2:
            task_ = std::make_unique<RFIDTaskGetter>(this);
            // No further press is wanted while the tags are on their way. The timer needs no start
            // here: it is still running from the counting state.
            cb_Ok->setEnabled(false);
            status_ = 2;
            break;
        default:
            enterIdle();
            break;
        }
    } catch (const std::exception& e) {
        showError(e);
        enterIdle();
    }
}

// The same button starts the count and then accepts it; while fetching, a click has no effect.
void TPPRFIDReader::cb_OkClick() {
    if (status_ == 0)
        setStatus(1);
    else if (status_ == 1)
        setStatus(2);
}

void TPPRFIDReader::resetClick() {
    try {
        lb_count->setText(QStringLiteral("0"));
        setStatus(0);
    } catch (const std::exception& e) {
        showError(e);
    }
}

// Either value ends a running task and sets the shown count back to 0.
void TPPRFIDReader::setReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    enterIdle();
    cb_Ok->setEnabled(!readOnly);
    lb_count->setText(QStringLiteral("0"));
}

void TPPRFIDReader::Timer1Timer() {
    if (!task_)
        return;
    // No tick runs while a request of the previous one waits for the service.
    Timer1->stop();
    getterDone_ = false;
    try {
        task_->Run();
    } catch (const std::exception& e) {
        showError(e);
        enterIdle();
        return;
    }
    // Set by getterEnd during Run. Only now, with Run finished, may enterIdle destroy the task.
    if (getterDone_) {
        getterDone_ = false;
        enterIdle();
        return;
    }
    // A reset during Run leaves the frame idle, and then the timer must stay stopped.
    if (task_ && status_ != 0)
        Timer1->start();
}

void TPPRFIDReader::countEnd(int count) {
    lb_count->setText(QString::number(count));
    // Kept after the counting task is gone, for the fetching task to read.
    lastCount_ = count;
    if (OnCountEnd)
        OnCountEnd(count);
}

void TPPRFIDReader::getterEnd(PCStringList* tags) {
    if (OnGetterEnd)
        OnGetterEnd(tags);
    // The task calling is still running: the frame turns idle once its Run has returned.
    getterDone_ = true;
}
