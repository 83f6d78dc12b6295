#pragma once
// A COPYPAST element of a data set: its command ("copypast:" + CODE) fills the element's
// template with the values of the data set's current row ({formula} parts), puts the text on the
// clipboard and pastes it into the column entered last of the editable data set the user works
// in. Nothing happens before a column was entered.
#include "client/edit/form/PPEditEventListener.h"

class PPEditDS;
class XMLNode;

class PPEditCopyPast : public PPEditEventListener {
    Q_OBJECT

public:
    PPEditCopyPast(PPEditDSMngr* manager, const XMLNode& element, PPEditDS* dataSet);
    void doCommand(const QString& verb) override;

    QString GetVerb() const { return verb_; }
    QString GetTemplate() const { return template_; }

private:
    QString template_;
    QString verb_;
    PPEditDS* dataSet_; // not owned
};
