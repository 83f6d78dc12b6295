#pragma once
// The lookup service "_PP.ATD.SVRATD".
#include "client/base/kernel/PPService.h"

#include "core/base/PCSet.h"

class PCValueList;
class PPAttendeeRecord;
class QWidget;

class PPDomainAttendeeSvr : public PPService {
    Q_OBJECT

public:
    PPDomainAttendeeSvr(PPEntity* entity, const QString& code);

    // The lookup with its window: the records of the lookup attribute's action offered under the
    // parameters (name=value, read only); the value column's text of each chosen record comes
    // back in answer, "~"-joined, empty when nothing was chosen. The mapping, when it comes in
    // empty, takes the chosen records' IDs; records receives the chosen records when a mapping
    // was given. The anchor is the editor the window drops down under; an anchor whose "qvTag"
    // property is -100 does not hand its text over as the first search text.
    // The lookup window is not part of the client yet: until it is, nothing is chosen.
    virtual void prompt(const QString& eri, const QString& action, PCValueList* params, const QString& valueColumn,
                        bool force, QString& answer, bool multiple, QString& mapping, const QString& unused, bool fetch,
                        const QString& windowText, PCSet<PPAttendeeRecord>* records, QWidget* anchor, bool clearSort);
};
