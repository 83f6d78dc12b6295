#pragma once
// The logins of a new session into its enterprise's linked enterprises. They go through facades
// of the linked enterprises, so they stand here, with the facade; the rights service's login
// calls them.
#include <memory>

class ASDBConnection;
class ASEnterprise;
class PCLoginSession;

class ASEnterpriseLinkedLogins {
public:
    ASEnterpriseLinkedLogins() = delete;

    // Logs the session into every linked enterprise that the enterprise definition names under
    // LINKS (CODE, USER, PASSWORD with their system values expanded) and files each linked session
    // as a sub-session of it. "必须首先登录系统" without a session when there are links,
    // "错误ERI,没有企业代码存在" + code for a link that the marketplace does not know, "无法获得链接企业"
    // + code + "用户名称和密码" without user or password.
    static void loadLinkedEnterpriseSessions(ASEnterprise* enterprise, const std::shared_ptr<PCLoginSession>& session);
    // The same for the session bound to the connection's batch.
    static void loadLinkedEnterpriseSessions(ASEnterprise* enterprise, ASDBConnection* connection);
};
