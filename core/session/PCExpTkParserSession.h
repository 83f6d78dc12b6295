#pragma once
// Token resolver over a login session: the user's name, code and ID, user properties and the
// session ID, for formulas and SQL texts that name the user.
#include "core/base/PCExpTkParser.h"

class PCLoginSession;

class PCExpTkParserSession : public PCExpTkParser {
public:
    explicit PCExpTkParserSession(PCLoginSession* session) : session_(session) {}
    PCVariant GetValueOfToken(const QString& token, PCVariantArray& args, bool& handled) override;

private:
    PCLoginSession* session_; // not owned; the session owns this resolver
};
