#pragma once
// The kernel's road to the application server of one enterprise: the enterprise's facade, which
// answers every call of the server (the host's clock and name, login and system parameters, the
// bound session, the action scripts around instance commands), and beside it what only the
// enterprise knows: its definitions, compression, local folder and linked enterprises. The server
// folder implements it (one object per enterprise) and installs it when the library loads, so the
// kernel names no class of the server but the facade.
#include <QString>

class ASAppServer;
class PCAttributeDef;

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
    // The enterprise's local folder (its cache, report templates and files), ending with "/".
    virtual QString GetPath() = 0;
    // Makes a linked enterprise of a login known to the server, below this one, unless it is.
    virtual void OpenLinkedEnterprise(const QString& code) = 0;
    // The enterprise's client facade, found at each call; never null (the server raises instead).
    virtual ASAppServer* GetFacade() const = 0;
};
