#pragma once
// One request to the application server: which service runs it (ServiceName), on which
// definition (ERI), what to do (Action, Verb), on which records (IDs) and with which named
// parameters (ParamList). Commands travel in a batch (PCCommands) as one COMMANDS text.
#include "core/base/PCMessageXML.h"
#include "core/base/PCObject.h"
#include "core/base/PCPtr.h"
#include "core/base/PCStringList.h"
#include "core/base/PCValueList.h"
#include "core/formula/PCExpTkParser.h"

#include <QString>

class PCCommands;
class PCCommand;

// The command's face towards formulas and scripts: forwards every token to the command.
class PCExpTkParserCommand : public PCExpTkParser {
public:
    explicit PCExpTkParserCommand(PCCommand* command) : Command(command) {}
    PCVariant GetValueOfToken(const QString& token, PCVariantArray& args, bool& handled) override;

    PCCommand* Command; // not owned
};

class PCCommand : public PCObject {
    Q_OBJECT
    Q_PROPERTY(QObject* ParamList READ paramListObject)
    Q_PROPERTY(QString ERI MEMBER ERI)
    Q_PROPERTY(QString Action MEMBER Action)
    Q_PROPERTY(QString Verb MEMBER Verb)
    Q_PROPERTY(QString ServiceName MEMBER ServiceName)
    Q_PROPERTY(QString SN READ GetSN)
    Q_PROPERTY(QString IDs READ getIDs)
    Q_PROPERTY(QString UserID READ GetUserID)
    Q_PROPERTY(QString UserCode READ GetUserCode)
    Q_PROPERTY(QString UserName READ GetUserName)
    Q_PROPERTY(QString HostName READ HHostName)

public:
    // A command of the batch (its owner); a blank text gives an empty command with a new SN,
    // any other text is read with SetStr.
    PCCommand(PCCommands* batch, const QString& text);
    // A command of the batch read from a COMMAND element of a read batch (no new SN is drawn);
    // texts equal to those of `like` (the command read before) are shared with it.
    PCCommand(PCCommands* batch, const PCMessageXML::Document& doc, int element, const PCCommand* like = nullptr);
    // A command without batch and owner, e.g. for a service that runs one on its own.
    PCCommand(const QString& eri, const QString& action, const QString& verb);
    ~PCCommand() override;

    PCPtr<PCStringList> IDs;
    PCPtr<PCValueList> ParamList;
    QString Action;
    QString Verb;
    QString ERI;
    QString SN;
    QString ServiceName;
    PCCommands* Batch = nullptr; // not owned
    PCPtr<PCExpTkParserCommand> TkParser;

    // The COMMAND element as text.
    QString GetStr() const;
    // Reads the fields from a COMMAND element; a blank text is "非法命令内容".
    void SetStr(const QString& text);

    QString getIDs() const;
    QString GetParams(const QString& name) const;
    void SetParams(const QString& name, const QString& value);
    // Verb and ERI given, and the ERI names at least an entity (holds a ".").
    bool GetIsValid() const;
    bool isSameVerb(const QString& name) const;
    PCExpTkParserCommand* GetTkParser();
    // _ERI, _ID(i), _CMDIDCOUNT, _ACTION, _VERB, _SN; then the batch's client information, then
    // the parameters. Sets handled only when the token was found.
    PCVariant GetValueOfToken(const QString& token, PCVariantArray& args, bool& handled);

    // From the batch's client information; empty for a command without batch.
    QString GetUserID() const;
    QString GetUserName() const;
    QString GetUserCode() const;
    QString HHostName() const;

    QString GetSN() const { return SN; }

    // Wire helpers for the batch: write this command into a batch text, read it from a COMMAND
    // element of a read batch (the same rules as GetStr and SetStr without a second reading).
    void appendTo(QString& out) const;
    void readFrom(const PCMessageXML::Document& doc, int element, const PCCommand* like = nullptr);

private:
    QObject* paramListObject() const { return ParamList.Ptr(); }
    QString clientInfo(const char* name) const;
};
