// What the display format reports of the list (keys, clicks, focus, selection, refused input)
// passed on to the service's listeners, and the display texts of status and formula columns.
#include "client/base/dataset/PPDataSetEventListener.h"
#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPDataSetFormat.h"
#include "client/base/kernel/QVECTools.h"
#include "core/base/PCStringList.h"
#include "core/data/PCDataSet.h"
#include "core/tools/PCTools.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QWidget>

namespace {

// Counts the listeners' key handling as a row operation, lowered also when a listener fails.
class BusyWhile {
public:
    explicit BusyWhile(PPDomainDataSetSvr* service) : service_(service) { service_->setIsBusy(true); }
    ~BusyWhile() { service_->setIsBusy(false); }
    BusyWhile(const BusyWhile&) = delete;
    BusyWhile& operator=(const BusyWhile&) = delete;

private:
    PPDomainDataSetSvr* service_;
};

// Calls the event on each enabled listener in the order of the set, the count read again at each
// step (a listener may leave or register another).
template <typename F> void toListeners(PPDomainDataSetSvr* service, F&& event) {
    for (int i = 0; i < service->GetListenerCount(); ++i) {
        PPDataSetEventListener* listener = service->GetListener(i);
        if (listener->getEnabled())
            event(listener);
    }
}

} // namespace

void PPDomainDataSetSvr::KeyDown(PPDomainDataSetSvr*, const QString& column, unsigned short& key,
                                 Qt::KeyboardModifiers shift, bool& handled) {
    if (!eventEnabled_)
        return;
    BusyWhile busy(this);
    toListeners(this, [&](PPDataSetEventListener* l) { l->keyDown(column, key, shift, handled); });
}

void PPDomainDataSetSvr::KeyUp(PPDomainDataSetSvr*, const QString& column, unsigned short& key,
                               Qt::KeyboardModifiers shift, bool& handled) {
    if (!eventEnabled_)
        return;
    BusyWhile busy(this);
    toListeners(this, [&](PPDataSetEventListener* l) { l->keyUp(column, key, shift, handled); });
}

void PPDomainDataSetSvr::DblClickTitle(PPDomainDataSetSvr*, QVField* field, QWidget* title) {
    if (eventEnabled_)
        toListeners(this, [&](PPDataSetEventListener* l) { l->dblClickTitle(field, title); });
}

void PPDomainDataSetSvr::DblClickRecord(PPDomainDataSetSvr*, QVField* field) {
    if (eventEnabled_)
        toListeners(this, [&](PPDataSetEventListener* l) { l->dblClickRecord(field); });
}

void PPDomainDataSetSvr::ClickRecord(PPDomainDataSetSvr*, QVField* field) {
    if (eventEnabled_)
        toListeners(this, [&](PPDataSetEventListener* l) { l->ClickRecord(field); });
}

void PPDomainDataSetSvr::FocusLose(bool forward, bool& goOn) {
    toListeners(this, [&](PPDataSetEventListener* l) { l->focusLost(forward, goOn); });
}

void PPDomainDataSetSvr::SelectionChange(PPDataSetFormat* format) {
    toListeners(this, [&](PPDataSetEventListener* l) { l->selectionChanged(format); });
}

void PPDomainDataSetSvr::FieldDataError(QVField* field, int number, const QString& message) {
    FieldDataValid = true;
    toListeners(this, [&](PPDataSetEventListener* l) { l->fieldDataError(field, number, message, FieldDataValid); });
}

void PPDomainDataSetSvr::FieldDataSuccess(QVField*) {
    FieldDataValid = true;
}

void PPDomainDataSetSvr::OnFieldGetText(QVField* field, QString& text, bool) {
    if (!field)
        return;
    const QString name = qv::upTrim(field->name());
    if (name == QLatin1String("ESTATUS")) {
        text = PCTools::StatusName(int(field->asInteger()));
        return;
    }
    if (name == QLatin1String("XSTATUS")) {
        text = PCTools::XStatusName(field->asString());
        return;
    }
    const QString expression = qv::trimStr(dataSet_->GetColAtt(field->name(), QStringLiteral("EXPRESSION")));
    text = expression.isEmpty() ? field->asString() : VariantToStr(GetValues(expression));
}
