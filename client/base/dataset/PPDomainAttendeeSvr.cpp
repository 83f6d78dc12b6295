/*
 * Registers the lookup service by its class name and answers every prompt with an empty text.
 */
#include "client/base/dataset/PPDomainAttendeeSvr.h"

#include "client/base/kernel/PPClassRegistry.h"

PPDomainAttendeeSvr::PPDomainAttendeeSvr(PPEntity* entity, const QString& code) : PPService(entity, code, nullptr) {}

void PPDomainAttendeeSvr::prompt(const QString&, const QString&, PCValueList*, const QString&, bool, QString& answer,
                                 bool, QString&, const QString&, bool, const QString&, PCSet<PPAttendeeRecord>*,
                                 QWidget*, bool) {
    // The caller's string may still hold an earlier choice; mapping and records are left as they
    // came.
    answer.clear();
}

namespace {

const PPClassRegistration registration("PPDomainAttendeeSvr", PPMakeWithCode<PPDomainAttendeeSvr>);

} // namespace
