#pragma once
// The field-value setting service: a menu or toolbar command "FvsSet" on an entity attribute and
// one of its actions sets one field on the records selected for that attribute. The action's
// FIELDVALUE node says how the user is asked for the value (TITLE, OPTIONS, CANEDIT); the
// server's field-value service updates the records, the open sheets hear of it, and the user is
// told how many records changed. No window, no state between commands.
#include "client/base/kernel/PPService.h"

class PPDomainFieldValueSetSvr : public PPService {
    Q_OBJECT

public:
    PPDomainFieldValueSetSvr(PPEntity* entity, const QString& code);

    // "FvsSet" with the command's DOMAIN ERI, its action code and the packet's IDs of that ERI;
    // nothing when any of the three is empty, nor for another verb.
    void ExeCommand(PPCommand* command, PPDataPack* packet) override;
    // Asks for the value as the action's FIELDVALUE node says and sets it on the records of the
    // IDs ("~"-joined); a cancelled prompt or a node without choices ends it silently. The open
    // sheets are told of the requested records when the server updated any; the count of
    // updated records is shown either way. A server error passes on before both.
    void SetFieldValue(const QString& eri, const QString& actionCode, const QString& ids);

protected:
    // The server's field-value service; the IDs it updated, "~"-joined.
    virtual QString ServerSetFieldValue(const QString& eri, const QString& actionCode, const QString& ids,
                                        const QString& value);
};
