/*
 * Reads a value from an attached device into one column of an edit data set. Timer ticks, clicks,
 * F2, the prompt button, entering a column, a new record and a retrieval all end in ReadDevice,
 * which checks that the record may be edited, gets the text from readValue and posts it. Type "QV"
 * keeps its device open between readings, while other types use a reader made for the one call.
 * With AUTOACTIVE a timer polls and leaving the column keeps the device open; otherwise leaving
 * closes it.
 */
#include "client/edit/form/PPEditDeviceDataGetter.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPDataSetFormat.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "core/base/XMLNode.h"
#include "core/data/PCDataSet.h"
#include "core/gui/PCToolsGui.h"
#include "core/gui/QVUserInteraction.h"
#include "core/tools/PCTools.h"
#include "devices/QVCOM/_QVCOMP.h"
#include "devices/QVDevice/IDeviceOperator.h"
#include "platform/Exception.h"
#include "platform/QVComponent.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

constexpr unsigned short kF2 = 113;
constexpr int kEnter = 13;

bool isTrue(const XMLNode& node, const char* name) {
    return qv::upTrim(node.Attributes(QString::fromLatin1(name))) == QLatin1String("TRUE");
}

// A component's failing result as the error its thread left, or the result code without one.
void raiseOnFailure(QVResult result, const char* what) {
    if (qvSucceeded(result))
        return;
    const std::optional<QVErrorInfo> info = qvcom::takeErrorInfo();
    if (info && !info->description.isEmpty())
        throw QVComponentError(result, info->description);
    // The cast to unsigned gives negative results their usual form: -1 from getData reads
    // "getData: 0xffffffff".
    throw QVComponentError(
        result,
        QStringLiteral("%1: 0x%2").arg(QString::fromLatin1(what)).arg(quint32(result), 8, 16, QLatin1Char('0')));
}

} // namespace

PPEditDeviceDataGetter::PPEditDeviceDataGetter(PPDomainEditSvr* editSvr, const XMLNode& node, int index)
    : PPDataSetEventListener(editSvr->getEditDataSetByIndex(index), node.Attributes(QStringLiteral("CODE"))),
      editSvr_(editSvr), index_(index), timer_(std::make_unique<QTimer>()) {
    colCode_ = node.Attributes(QStringLiteral("CODE"));
    focuse_ = isTrue(node, "FOCUSE");
    focuseCol_ = isTrue(node, "FOCUSECOL");
    enterKey_ = isTrue(node, "ENTERKEY");
    type_ = node.Attributes(QStringLiteral("TYPE"));
    reset_ = isTrue(node, "RESET");
    autoActive_ = isTrue(node, "AUTOACTIVE");
    QString interval = qv::trimStr(node.Attributes(QStringLiteral("TIMER")));
    // Half a second between automatic readings unless TIMER gives another number of milliseconds.
    if (interval.isEmpty())
        interval = QStringLiteral("500");
    timer_->setInterval(PCTools::StrToInt(interval));
    connect(timer_.get(), &QTimer::timeout, this, PPUserAction([this] { OnReadTimer(); }));
    QStringList items;
    // The element's attributes, its own settings included, become the text handed to the device:
    // CODE "WEIGHT" and TIMER "200" give "CODE=WEIGHT,TIMER=200".
    for (int i = 0; i < node.AttributeCount(); ++i)
        items << node.AttributeName(i) + QLatin1Char('=') + node.AttributeValue(i);
    params_ = items.join(QLatin1Char(','));
}

PPEditDeviceDataGetter::~PPEditDeviceDataGetter() {
    // Stopped first, so that no tick opens the device again after it is closed.
    timer_->stop();
    try {
        closeDevice();
    } catch (...) {
        // A device that cannot be closed any more is given up with the form.
    }
}

QVField* PPEditDeviceDataGetter::deviceField() const {
    PPDomainDataSetSvr* svr = getDataSetSvr();
    PCDataSet* data = svr ? svr->GetDataSet() : nullptr;
    QVTable* rows = data ? data->GetDS() : nullptr;
    return rows ? rows->findField(qv::trimStr(colCode_)) : nullptr;
}

QString PPEditDeviceDataGetter::readValue(const QString& params) {
    if (qv::upTrim(type_) == QLatin1String("QV")) {
        if (!device_) {
            std::unique_ptr<IDeviceOperator> made =
                qvcom::createObject<IDeviceOperator>(QString::fromLatin1(ProgID_DeviceOperator));
            raiseOnFailure(made->openTheDevice(params), "openTheDevice");
            // Kept once opening has succeeded: after a failure device_ stays empty, the next
            // reading tries again and closeDevice has nothing to close.
            device_ = std::move(made);
        }
        const QString* reading = nullptr;
        raiseOnFailure(device_->getData(&reading), "getData");
        return reading ? *reading : QString();
    }
    // A card reader is made for each reading and let go at once.
    std::unique_ptr<_QVCOMP> reader = qvcom::createObject<_QVCOMP>(QString::fromLatin1(ProgID_QVCOMP));
    QString text = params;
    QString value;
    raiseOnFailure(reader->DeviceDataGetter(text, value), "DeviceDataGetter");
    return value;
}

// The status and column checks come before the device is touched, so callers may pass a null field
// or one of another column and nothing is opened or read.
void PPEditDeviceDataGetter::ReadDevice(const QString& params, QVField* field) {
    const PPEditStatus status = editSvr_->GetEditStatus();
    if ((status != psNew && status != psModify) || !field)
        return;
    if (qv::upTrim(field->name()) != qv::upTrim(colCode_))
        return;
    const QString value = readValue(params);
    // An empty reading does not clear the field, and one equal but for case and outer blanks is
    // dropped, so polling does not post the same value at every tick.
    if (value.isEmpty() || qv::upTrim(value) == qv::upTrim(field->asString()))
        return;
    PPDomainDataSetSvr* svr = getDataSetSvr();
    QVTable* rows = svr->GetDataSet()->GetDS();
    // Changes already pending in the row are posted on their own first; the reading then gets its
    // own edit and post.
    if (rows->editing())
        rows->post();
    if (!rows->editing())
        rows->edit();
    field->setAsString(value);
    if (rows->editing())
        rows->post();
    if (focuseCol_) {
        svr->SetCol(field->name());
        // Enter is left out under AUTOACTIVE, where a reading comes from the timer and not from a
        // step of the user.
        if (enterKey_ && !autoActive_)
            PCToolsGui::SendVKey(kEnter);
    }
}

void PPEditDeviceDataGetter::OnReadTimer() {
    if (autoActive_)
        ReadDevice(params_, deviceField());
}

void PPEditDeviceDataGetter::ClickRecord(QVField* field) {
    if (field && qv::upTrim(field->name()) == qv::upTrim(colCode_))
        ReadDevice(params_, field);
}

void PPEditDeviceDataGetter::keyUp(const QString& column, unsigned short& key, Qt::KeyboardModifiers, bool&) {
    if (key != kF2)
        return;
    PPDomainDataSetSvr* svr = getDataSetSvr();
    QVTable* rows = svr && svr->GetDataSet() ? svr->GetDataSet()->GetDS() : nullptr;
    if (QVField* field = rows ? rows->findField(qv::trimStr(column)) : nullptr)
        ReadDevice(params_, field);
}

// After a retrieval the device is read once and, when it is open, reset twice on each side of
// a half-second wait.
void PPEditDeviceDataGetter::afterRetrieve() {
    if (!reset_)
        return;
    // The wait and the event processing below would let a tick read the device between the resets.
    // The timer starts again with the next new record or column entry.
    timer_->stop();
    ReadDevice(params_, deviceField());
    // Empty when ReadDevice turned back early, and for types other than "QV", which keep no
    // device.
    if (!device_)
        return;
    raiseOnFailure(device_->reset(), "reset");
    raiseOnFailure(device_->reset(), "reset");
    QVUserInteraction::current().pause(500);
    QCoreApplication::processEvents();
    raiseOnFailure(device_->reset(), "reset");
    raiseOnFailure(device_->reset(), "reset");
}

void PPEditDeviceDataGetter::afternewRecord(const QString&) {
    if (!autoActive_)
        return;
    // Read at once, since the timer's first tick comes a full interval later.
    ReadDevice(params_, deviceField());
    timer_->start();
}

void PPEditDeviceDataGetter::PromptButtonClicked(QVField* field, QString&) {
    ReadDevice(params_, field);
}

void PPEditDeviceDataGetter::colEnter(PPDataSetFormatColumn* column) {
    // Under AUTOACTIVE entering starts the polling and reads nothing yet; FOCUSE plays no part
    // then.
    if (autoActive_) {
        timer_->start();
        return;
    }
    if (!focuse_ || !column)
        return;
    PPDomainDataSetSvr* svr = getDataSetSvr();
    QVTable* rows = svr && svr->GetDataSet() ? svr->GetDataSet()->GetDS() : nullptr;
    ReadDevice(params_, rows ? rows->findField(qv::trimStr(column->GetColumnCode())) : nullptr);
}

void PPEditDeviceDataGetter::colExit(PPDataSetFormatColumn*) {
    if (!autoActive_)
        closeDevice();
}

void PPEditDeviceDataGetter::closeDevice() {
    if (!device_)
        return;
    // Moved out before closing, so device_ is empty even when closing fails and the next reading
    // opens a new device.
    std::unique_ptr<IDeviceOperator> device = std::move(device_);
    raiseOnFailure(device->closeTheDevice(), "closeTheDevice");
}
