#pragma once
// The client's source of metadata for one MDM code (the first part of an ERI): keeps the
// entities of the code, answers the host tokens of formulas, finds its language dictionary
// and declares what each kind of manager fills in.
#include "core/base/PCExpTkParser.h"
#include "core/base/PCObject.h"
#include "core/base/PCSet.h"
#include "core/base/XMLNode.h"
#include "platform/PCVariant.h"

#include <QString>

#include <memory>

class PCAttributeDef;
class PPCommand;
class PPDataPack;
class PPEntity;
class PPExpTkParserMetaData;
class PPMarketplace;

class PPMetaDataMngr : public PCObject {
    Q_OBJECT

public:
    // The marketplace becomes the owner; the code is kept trimmed and upper case.
    PPMetaDataMngr(PPMarketplace* marketplace, const QString& mdmCode);
    // Destroys the entities with the manager (they detach their live attributes first).
    ~PPMetaDataMngr() override;

    PPMarketplace* GetMarketplace() const { return marketplace_; }
    QString GetMDMCode() const { return ObjectNo; }
    // The entity of a code (or of an ERI's entity part), made on first use; never null.
    PPEntity* GetEntity(const QString& codeOrERI);
    // The manager's own token resolver, owned by the manager.
    PPExpTkParserMetaData* GetTKParser() const { return tkParser_.get(); }
    // The ERI of the definition holding the language dictionary; empty when there is none.
    QString GetLanguageDictionaryERI() const { return languageDictionaryERI_; }

    // The root node of the language dictionary's definition; null when there is none or it
    // cannot be had (never raises).
    virtual XMLNode getLanguageDictionaryNode();
    // Host name, host time and host date, any case; other tokens are left to the next resolver.
    virtual PCVariant GetValueOfToken(const QString& token, PCVariantArray& args, bool& handled);
    // The attribute definition (owned by the manager or its source); raises when missing.
    virtual PCAttributeDef* GetAttDefs(const QString& eri) = 0;
    // Date-time serial (days since 1899-12-30).
    virtual double GetHostTime() = 0;
    virtual QString GetHostName() = 0;
    virtual void OnAfterLogin(const QString& enterpriseCode);
    virtual void PostCommand(const QString& text, PPCommand* command, PPDataPack* packet);
    virtual void Load();
    virtual void UnLoad();

protected:
    QString languageDictionaryERI_;

private:
    PPMarketplace* marketplace_; // the owner
    std::unique_ptr<PPExpTkParserMetaData> tkParser_;
    std::unique_ptr<PCSet<PPEntity>> entities_; // owns the entities
};
