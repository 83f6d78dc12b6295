#pragma once
// The manager of the client's own metadata, the MDM code "_PP": its definitions are read from
// presentation files, one per entity, in the folder of the settings item PathXML, else XML/
// under the installation folder (file name: MDM code, "_", entity code, ".xml").
#include "client/base/kernel/PPMetaDataMngr.h"

#include "core/base/PCSet.h"

#include <memory>
#include <vector>

class PCEntityDef;
class PPAttribute;
class PPDomainAppSvr;
class PPFrameSvr;
class PPGlobleCommands;
class PPRecordOperations;
class PPRights;
class PPService;

class PPMetaDataMngrPP : public PPMetaDataMngr {
    Q_OBJECT

public:
    explicit PPMetaDataMngrPP(PPMarketplace* marketplace);
    // Destroys the services it created (the last first), then the definitions.
    ~PPMetaDataMngrPP() override;

    // Creates the application and rights services ("_PP.APP.SVRAPP", "_PP.APP.SVRRIT"); on an
    // error UnLoad runs and the error passes on.
    void Load() override;
    // Once: the global command, main window, menu and toolbar, lookup, record and data-area
    // services. A failed run leaves what it made and runs again at the next login.
    void OnAfterLogin(const QString& enterpriseCode) override;
    // Whether the first after-login step has run to its end.
    bool AfterLoginDone() const { return afterLogin_; }

    // "无法获得表现端元数据定义" + ERI as passed when the entity's file lacks the attribute.
    PCAttributeDef* GetAttDefs(const QString& eri) override;
    // Reads the presentation file of the ERI's entity; "表现端属性定义文件不存在:" + ERI when
    // there is no such file.
    virtual void CreateAttDef(const QString& eri);
    // Kept once found: the definitions of this manager never change while it lives.
    XMLNode getLanguageDictionaryNode() override;
    double GetHostTime() override;
    QString GetHostName() override;

    // The presentation file of an entity.
    static QString FileOfEntity(const QString& mdmCode, const QString& entityCode);
    // The text of a presentation file: GB18030, unless a byte order mark or the XML declaration
    // says UTF-8.
    static QString definitionText(const QString& fileName);

    // The built-in services through which the rest of the client reaches them (not owned). The
    // kernel knows the frame, the global commands and the record operations by their interfaces; the others are of the
    // classes their comments name, which the folders above reach with qobject_cast.
    PPDomainAppSvr* AppSvr = nullptr;
    PPRights* RightSvr = nullptr;
    PPFrameSvr* MDIFrmSvr = nullptr;
    PPService* MenuAndToolBarSvr = nullptr; // PPDomainMenuAndToolBarSvr
    PPGlobleCommands* GlobleCommandSvr = nullptr;
    PPService* AttendeeSvr = nullptr;      // PPDomainAttendeeSvr
    PPRecordOperations* DataSvr = nullptr; // PPDomainDataSvr
    PPService* DataAreaSvr = nullptr;      // PPDomainDataAreaSvr

private:
    // Makes the service of the ERI through its entity; null when the definition names a class
    // that is not (or does not derive from) the class named. The manager keeps it until it goes.
    template <typename T> T* createService(const QString& eri, const char* className);

    std::unique_ptr<PCSet<PCEntityDef>> definitions_; // owns the entity definitions
    std::vector<std::unique_ptr<PPAttribute>> services_;
    bool afterLogin_ = false;
    XMLNode dictionary_;
};
