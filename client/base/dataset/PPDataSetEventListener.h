#pragma once
// Base of every object that follows a data-set service (forms, editors, lookups, synchronisers):
// registered with one service, it hears the changes of its rows, the retrievals and the work of
// its display format. Every event does nothing here; a subclass overrides what it needs and names
// the fields it cares for.
#include "core/base/PCObject.h"

#include <QString>

#include <memory>

class PCStringList;
class PPDataSetFormat;
class PPDataSetFormatColumn;
class PPDomainDataSetSvr;
class QObject;
class QVField;

class PPDataSetEventListener : public PCObject {
    Q_OBJECT

public:
    // Registers with the service (none: with no service); cared fields "~"-separated, empty for all.
    PPDataSetEventListener(PPDomainDataSetSvr* service, const QString& caredFields);
    ~PPDataSetEventListener() override;

    virtual void focusLost(bool, bool&) {}
    virtual void focusGot() {}
    virtual void ClickRecord(QVField*) {}
    virtual void keyDown(const QString&, unsigned short&, Qt::KeyboardModifiers, bool&) {}
    virtual void keyUp(const QString&, unsigned short&, Qt::KeyboardModifiers, bool&) {}
    virtual void fieldDataError(QVField*, int, const QString&, bool&) {}
    virtual void dblClickTitle(QVField*, QObject*) {}
    virtual void dblClickRecord(QVField*) {}
    virtual void beforedataChange(QVField*) {}
    virtual void dataChange(QVField*) {}
    virtual void afterdataChange(QVField*) {}
    virtual void selectionChanged(PPDataSetFormat*) {}
    virtual void beforeRetrieve() {}
    virtual void afterRetrieve() {}
    virtual void afterDeleteRec(const QString&) {}
    virtual void beforeDeleteRec() {}
    virtual void onNewRecord() {}
    virtual void afternewRecord(const QString&) {}
    virtual void beforeFieldChange(QVField*) {}
    virtual void afterFieldChange(QVField*) {}
    virtual void beforePost() {}
    virtual void PromptButtonClicked(QVField*, QString&) {}
    virtual void colEnter(PPDataSetFormatColumn*) {}
    virtual void colExit(PPDataSetFormatColumn*) {}
    // True for every field when no field was named, else for the named ones (any case).
    virtual bool isCaredField(const QString& fieldName);

    // Leaves the service it follows, then follows the given one (none: no service).
    void setDataSetSvr(PPDomainDataSetSvr* service);
    PPDomainDataSetSvr* getDataSetSvr() const { return service_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool getEnabled() const { return enabled_; }

private:
    PPDomainDataSetSvr* service_ = nullptr; // not owned
    std::unique_ptr<PCStringList> caredFields_;
    bool enabled_ = true;
};
