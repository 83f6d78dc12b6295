#pragma once
// The record-operation service "_PP.DAT.SVRDAT"; one shared instance. Menu commands of any entity
// whose definition names it as the serving service reach it with a verb and the selected record
// IDs: it audits, un-audits, locks, unlocks, stops, reuses, deletes, versions and prints invoices,
// marks messages, opens the record of a task and moves the closing date, and tells every open
// sheet what changed. Before it changes or deletes records it asks the login's data area on the
// client, so a refused record never reaches the server; the server checks the data area and the
// command's action again on its own.
#include "client/base/kernel/PPRecordOperations.h"
#include "core/base/PCExpTkParser.h"

#include <memory>

class PPExpTkParserDataSvr;

class PPDomainDataSvr : public PPRecordOperations {
    Q_OBJECT

public:
    PPDomainDataSvr(PPEntity* entity, const QString& code);
    ~PPDomainDataSvr() override;

    // Resolves no name: an unassigned value, the handled flag as it was.
    PCVariant GetValueOfToken(const QString& token, PCVariantArray& args, bool& handled);
    // The service's own token resolver, made on first use.
    PPExpTkParserDataSvr* GetTkParser();

    // "DatVersion" is enabled only where the command's attribute definition has a VERSION node;
    // every other verb is.
    bool EnvIDChanged(PPCommand* command, PPDataPack* packet) override;
    // Runs the command's verb (any case) on the IDs the packet selects for the command's DOMAIN:
    // "DatJZ" needs none, every other verb does nothing without. An error is logged and shown in
    // the system message window; the command then ends normally.
    void ExeCommand(PPCommand* command, PPDataPack* packet) override;

    // The record status of the IDs (repetitions dropped): "7" audited, asking first when someone
    // edits one of them, "1" un-audited. The changed records are broadcast and their count shown
    // ("条记录被更新"); an error is shown, not logged, and ends the operation.
    void SetStatusOfIDs(const QString& eri, const QString& ids, const QString& status,
                        const QString& action = QString());
    // Locks ("TRUE") or unlocks ("FALSE"), stops ("TRUE") or returns to use ("FALSE") the records;
    // errors reach the caller.
    void SetLockStatusOfIDs(const QString& eri, const QString& ids, const QString& status,
                            const QString& action = QString());
    void SetCloseStatusOfIDs(const QString& eri, const QString& ids, const QString& status,
                             const QString& action = QString());
    // Prints the invoice of each record: the first PRINT of the data definition's INVOICE whose
    // condition holds for the record, in its format (a choice where it lists several).
    void PrintInvoice(const QString& eri, const QString& action, const QString& ids);
    // The three message verbs on the messages of the IDs, through the message manager that the
    // data definition names; nothing without one.
    void ExeMessageCommand(const QString& eri, const QString& action, const QString& ids, const QString& verb,
                           PPDataPack* packet);
    // Opens the edit page of the record that the first task of the IDs refers to.
    void taskEntityOpen(PPCommand* command, const QString& eri, const QString& action, const QString& ids,
                        const QString& verb, PPDataPack* packet);
    // The period-closing dialog for the ERI, modal.
    void FinlizeBook(const QString& eri, const QString& action);

    // First the write restriction of the login's data area (the data-area service), then the
    // server's record-status check of the entity's data ERI.
    bool CanChangeRec(const QString& eri, const QString& ids) override;
    // Repetitions dropped; "记录不允许删除" when the data area refuses them.
    void DeleteRecByIDs(const QString& eri, const QString& action, const QString& ids) override;
    // The main table and the FINALIZE FIELD (a "table.column" names its own table); the field is
    // empty without FINALIZE.
    void GetJZRQField(const QString& eri, QString& table, QString& field) override;
    double GetFinalizeDate(const QString& eri) override;
    void SetFinalizeDate(const QString& eri, double date) override;
    QString GetIDNameOfEntity(const QString& eri) override;
    QString GetTableNameOfEntity(const QString& eri) override;
    // The EXPRESSION of FIELDSEXP.<field code trimmed, upper case> of the data definition, trimmed.
    QString GetFieldExpression(const QString& eri, const QString& fieldCode) override;

    // Hands the packet to the services of every open sheet of the packet's enterprise.
    static void Broadcast(PPDataPack* packet);

protected:
    // The server's record-status check and deletion of the data ERI's records.
    virtual bool ServerCanChangeRec(const QString& dataERI, const QString& ids);
    virtual void ServerDeleteRec(const QString& dataERI, const QString& action, const QString& ids);

private:
    void saveAsNewVersion(const QString& eri, const QString& action, const QString& ids);
    // After a lock or close change answered with the changed items: every open page rereads the
    // records, and the count is shown.
    void rereadChanged(const QString& eri, const QString& distinct, const QString& answer);

    std::unique_ptr<PPExpTkParserDataSvr> tkParser_;
};
