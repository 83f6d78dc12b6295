#pragma once
// The message adapters of an edit form's EDITDS, run after each save (OPERATION empty: always,
// "NEW": only for a new document, "MODIFY": only for an existing one): the saved document's key,
// from IDEXP, else PARAMVALUE, else the first edited data set's ID column, goes to the adapter.
#include "appserver/data/ASMessageAdapter.h"

class ASEditSvr;

class ASMessageAdapterEditAfterSave : public ASMessageAdapter {
public:
    ASMessageAdapterEditAfterSave(ASEditSvr* editSvr, const XMLNode& node);
    // The messages generated for the key on the first edited data set; 0 for an empty key.
    int Execute();

    ASEditSvr* EditSvr; // not owned
    QString IDExp;
};
