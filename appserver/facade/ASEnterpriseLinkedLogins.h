#pragma once
// The logins of a new session into its enterprise's linked enterprises. They go through facades
// of the linked enterprises, so they stand here, with the facade; the rights service's login
// calls them.
class ASDBConnection;
class ASEnterprise;

class ASEnterpriseLinkedLogins {
public:
    ASEnterpriseLinkedLogins() = delete;

    // Logs the connection's session into every linked enterprise that the enterprise definition
    // names under LINKS (CODE, USER, PASSWORD with their system values expanded) and files each
    // linked session as a sub-session of it. "错误ERI,没有企业代码存在" + code for a link that the
    // marketplace does not know, "无法获得链接企业" + code + "用户名称和密码" without user or
    // password.
    static void loadLinkedEnterpriseSessions(ASEnterprise* enterprise, ASDBConnection* connection);
};
