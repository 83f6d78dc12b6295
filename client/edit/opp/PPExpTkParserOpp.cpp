/*
 * Passes token lookups, with found untouched here, to the plan's GetValuesOfToken.
 */
#include "client/edit/opp/PPExpTkParserOpp.h"

#include "client/edit/opp/PPDomainOppIReq.h"

PCVariant PPExpTkParserOpp::GetValueOfToken(const QString& token, PCVariantArray& args, bool& found) {
    return requirement_->GetValuesOfToken(token, args, found);
}
