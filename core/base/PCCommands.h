#pragma once
// A command batch: every request to the application server. Written by GetStr as one
// COMMANDS text (attributes INTRAN, ERRORCONTINUE, ERI, SESSION in that order; a CLIENTINFOS
// child carrying the client information as escaped values text; one COMMAND per command) and
// read back by SetStr or the text constructor.
#include "core/base/PCCommand.h"
#include "core/base/PCObject.h"
#include "core/base/PCPtr.h"
#include "core/base/PCStringList.h"
#include "core/base/PCValueList.h"

#include <QString>

#include <memory>
#include <optional>

class PCCommands : public PCObject {
    Q_OBJECT
    Q_PROPERTY(QString ERI READ GetERI WRITE SetERI)
    Q_PROPERTY(QObject* ClientInfoList READ clientInfoObject)
    Q_PROPERTY(QString SessionID MEMBER SessionID)

public:
    PCCommands();
    explicit PCCommands(const QString& text);
    ~PCCommands() override;

    // The batch's commands as a list: its objects are made, as the list itself, when first asked
    // for.
    class CommandList : public PCItemList<PCCommand> {
    public:
        explicit CommandList(const PCCommands* batch) : batch_(batch) {}
        PCStringList* operator->() const { return Ptr(); }
        PCStringList& operator*() const { return *Ptr(); }
        PCStringList* Ptr() const {
            batch_->makeCommands();
            return PCItemList::Ptr();
        }

    private:
        const PCCommands* batch_;
    };

    // Item text: the command's SN when it was added; item object: the PCCommand (owned). The
    // list object is made when first asked for.
    CommandList Commands;
    PCPtr<PCValueList> ClientInfoList;
    bool InTran = false;
    bool ErrorContinue = false;
    QString ERI;
    QString SessionID;
    // Position of the command the database invoker runs; -1 before the first.
    qint32 CurCommandIndex = -1;

    // A new command (new SN) inserted at the index, or appended when the index is outside.
    PCCommand* AddItem(int index, const QString& serviceName, const QString& eri, const QString& action,
                       const QString& verb, const QString& ids, const QString& params);
    PCCommand* AddItem(int index, const QString& commandText);
    // "错误项目所有无法删除命令" for an index outside the list.
    void DeleteItem(int index);
    void Clear();
    int GetCommandCount() const;
    PCCommand* GetCommandByIndex(int index) const;
    PCCommand* GetCommandBySN(const QString& sn) const;

    QString GetStr() const;
    void SetStr(const QString& text);
    // Keeps only the model code of the ERI (trimmed, upper case).
    void SetERI(const QString& eri);
    QString GetERI() const { return ERI; }

private:
    QObject* clientInfoObject() const { return ClientInfoList.Ptr(); }
    PCCommand* place(int index, std::unique_ptr<PCCommand> command);
    // Makes the commands read but not made yet, in their order, after those made; makeUnmade
    // keeps the reading for the commands read after them.
    void makeCommands() const;
    void makeUnmade() const;

    // The reading of the batch text while commands it read are not made yet: a batch that is
    // read and then only counted or passed on never makes their objects. The commands, once
    // made, are the batch's children and items in their order, as if made while reading. They
    // are made on the thread that first asks for them, which must be the batch's own (Qt parents
    // no object to one of another thread): a batch is read and used by one request's thread.
    mutable std::optional<PCCommand::Reading> reading_;
};
