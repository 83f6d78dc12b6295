/*
 * Forwards each token look-up to the login session, which holds the values.
 */
#include "core/session/PCExpTkParserSession.h"

#include "core/session/PCLoginSession.h"

PCVariant PCExpTkParserSession::GetValueOfToken(const QString& token, PCVariantArray& args, bool& handled) {
    return session_->GetValueOfToken(token, args, handled);
}
