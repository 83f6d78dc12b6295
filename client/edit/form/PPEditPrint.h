#pragma once
// A PRINTCOMMAND of the edit definition: its command ("PRINT:" + CODE) fetches the current
// record through the data set of its ERI and ALIAS and prints it in the document format of
// FORMATS (the user picks one when several are joined by "~"), with the print dialog when SHOW
// is "TRUE". Nothing happens while the form has no stored record.
#include "client/edit/form/PPEditEventListener.h"

class XMLNode;

class PPEditPrint : public PPEditEventListener {
    Q_OBJECT

public:
    PPEditPrint(PPEditDSMngr* manager, const XMLNode& element);
    // "数据不存在,可能已经被删除" when the record is not found.
    void doCommand(const QString& verb) override;

    QString GetVerb() const { return verb_; }
    QString GetPrintERI() const { return eri_; }

private:
    QString verb_;
    QString eri_;
    QString alias_;
    QString formats_;
    bool show_ = false;
};
