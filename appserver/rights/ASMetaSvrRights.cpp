// The META service's password conversion works through the rights service, which stands above
// the metadata service; so it is defined here, with the rights service.
#include "appserver/meta/ASMetaSvr.h"
#include "appserver/rights/ASRightSvr.h"

void ASMetaSvr::UpdateRightAtt() {
    ASRightSvr(FDBConnection, FERI).UpdatePass(ASRightSvr::MaintenanceCode());
}
