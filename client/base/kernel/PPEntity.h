#pragma once
// One entity of one metadata manager on the client: turns attribute codes into ERIs, finds
// their definitions through the manager, keeps the attribute objects alive for it and makes new
// ones through the marketplace's factory by the class the definition names.
#include "core/base/PCObject.h"
#include "core/base/PCSet.h"

#include <QString>

#include <memory>

class PCAttributeDef;
class PPAttribute;
class PPDataSetService;
class PPMetaDataMngr;
class PPService;

class PPEntity : public PCObject {
    Q_OBJECT

public:
    PPEntity(PPMetaDataMngr* manager, const QString& entityCode);
    // Detaches the attributes still alive, so none of them reaches a destroyed entity.
    ~PPEntity() override;

    // The live attributes, keyed by object number, in order of creation (not owned by the set).
    PCSet<PPAttribute>* getAttributes() const { return attributes_.get(); }
    PPMetaDataMngr* GetMetaDataMngr() const { return manager_; }
    QString GetERI() const;
    QString GetEntityCode() const { return ObjectNo; }

    // A code gives this entity's ERI with it; a text holding "." is already an ERI.
    QString AttERI(const QString& codeOrERI) const;
    QString AttCode(const QString& codeOrERI) const;
    QString AttFullERI(const QString& codeOrERI) const;
    // The manager raises for a missing definition.
    PCAttributeDef* GetAttDefByCode(const QString& codeOrERI) const;
    // The first live attribute (or service) of the code; null when none.
    PPAttribute* GetAttByCode(const QString& codeOrERI) const;
    // The first live service of the code that is not embedded in another form; null when none.
    PPService* getIndependentService(const QString& codeOrERI) const;
    // Makes the attribute of the class its definition names; param goes to the constructor as is.
    PPAttribute* CreateAtt(const QString& codeOrERI, void* param);
    // Called by an attribute's destructor; "没有发现指定的对象" for one that is not in the set.
    void AttributeClosed(PPAttribute* attribute);

    // The data-set service the entity's active list shows; cleared when that service goes.
    PPDataSetService* getCurDataSetSvr() const;
    void setCurDataSetSvr(PPDataSetService* service);

private:
    friend class PPAttribute;
    void attributeCreated(PPAttribute* attribute);

    std::unique_ptr<PCSet<PPAttribute>> attributes_;
    PPAttribute* curDataSetSvr_ = nullptr; // the current data-set service; not owned
    PPMetaDataMngr* manager_;              // not owned
};
