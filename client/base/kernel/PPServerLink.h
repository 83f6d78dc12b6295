#pragma once
// The kernel's road to the application server of one enterprise: its definitions, the host's
// clock and name, its local folder, login and system parameters, the facade's session, the action scripts around
// instance commands and the linked enterprises of a login. The server folder implements it (one
// object per enterprise) and installs it when the library loads, so the kernel never names a
// class of the server.
#include <QString>

#include <memory>

class PCAttributeDef;
class PCLoginSession;

class PPServerLink {
public:
    virtual ~PPServerLink();

    // The link of the enterprise that the code, or the ERI's first part, names; the server's
    // error for an enterprise it does not know.
    static PPServerLink& of(const QString& codeOrERI);
    using Resolver = PPServerLink& (*)(const QString& codeOrERI);
    static void install(Resolver resolver);

    virtual PCAttributeDef* GetAttDef(const QString& eri) = 0;
    // Asks the definition cache without raising for a missing definition.
    virtual bool AttDefExists(const QString& eri) = 0;
    // The deployment compresses what travels to its server.
    virtual bool GetCompress() = 0;
    virtual double GetHostTime() = 0;
    virtual QString GetHostName() = 0;
    // The enterprise's local folder (its cache, report templates and files), ending with "/".
    virtual QString GetPath() = 0;
    virtual QString GetLoginParam(const QString& userID, const QString& name) = 0;
    virtual void SetLoginParam(const QString& userID, const QString& name, const QString& value) = 0;
    virtual QString GetSysParam(const QString& name) = 0;
    virtual void SetSysParam(const QString& name, const QString& value) = 0;
    // The session the facade holds; null before a login.
    virtual std::shared_ptr<PCLoginSession> GetSession() = 0;
    // The messages of the server's scripts before and after an instance command.
    virtual QString BeforeInstCommand(const QString& eri, const QString& actionCode, const QString& ids,
                                      const QString& verb) = 0;
    virtual QString AfterInstCommand(const QString& eri, const QString& actionCode, const QString& ids,
                                     const QString& verb) = 0;
    // Makes a linked enterprise of a login known to the server, below this one, unless it is.
    virtual void OpenLinkedEnterprise(const QString& code) = 0;
};
