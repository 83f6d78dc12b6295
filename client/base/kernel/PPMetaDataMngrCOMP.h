#pragma once
// The metadata manager of one enterprise the user is logged in to: its code is the enterprise
// code, its definitions, host time and name come from the application server running in this
// process (the enterprise's client facade). It holds the user's login session there, the data
// area of the login, and opens one further manager for each linked enterprise of the login.
#include "client/base/kernel/PPMetaDataMngr.h"

#include <memory>

class PCLoginSession;
class PCValueList;
class PCXML;
class PPDataPack;
class PPServerLink;
class PPSheetHost;

class PPMetaDataMngrCOMP : public PPMetaDataMngr {
    Q_OBJECT

public:
    // The code stays empty until the login completes.
    explicit PPMetaDataMngrCOMP(PPMarketplace* marketplace);
    ~PPMetaDataMngrCOMP() override;

    // Completes a login: the session made from its value text (an empty text keeps the session
    // set before: a linked enterprise's), its ERRORMSG shown, the manager registered under the
    // code, the data area read, the linked enterprises' managers opened, the language set up.
    void Logined(const QString& enterpriseCode, const QString& sessionText);
    // One manager per sub-session of the login (the in-process server learns the linked
    // enterprises it does not know yet); the number of sub-sessions.
    int SubSessionLogined();
    // The login session (shared with the managers of linked enterprises); null before the login.
    PCLoginSession* getSession() const { return session_.get(); }
    const std::shared_ptr<PCLoginSession>& getSharedSession() const { return session_; }
    // The road to the manager's enterprise in the in-process server.
    PPServerLink& GetServer() const;

    // From the definition cache of the enterprise that the ERI's own first part names.
    PCAttributeDef* GetAttDefs(const QString& eri) override;
    double GetHostTime() override;
    QString GetHostName() override;

    QString getLoginParam(const QString& name);
    void setLoginParam(const QString& name, const QString& value);
    QString getSysParam(const QString& name);
    void setSysParam(const QString& name, const QString& value);
    // The actions the session grants on the ERI.
    QString GetActionsOfAtt(const QString& eri) const;

    // The formula's value with the tokens of the facade's session, then of this manager.
    PCVariant getValueOfExp(const QString& formula);
    // Every formula between "{" and "}" replaced by its value, left to right; a value is never
    // scanned again. "表达式没有关闭位置在" + position of "{" + " 内容是:" + text when a brace
    // stays open.
    QString replaceSysValue(const QString& text);
    // Status panel 3: the host date and weekday (and "(*压缩*)" for compressed transport);
    // panel 2: LOGININFO of the enterprise definition, else "[" user code "]" user name.
    void ShowLoginInfo();
    void CheckValid();
    // Hands the packet to every open sheet.
    void BroadcastMsg(PPDataPack* packet);
    // The session's default command when it holds a command, else the one that opens the
    // enterprise's start view.
    QString getLoginFirstCommand();

    QString GetCurRecDataOfOp(const QString& eri) const;
    void SetCurRecDataOfOp(const QString& eri, const QString& value);
    // The data area of the login ("<DATAAREA/>" until one is read).
    PCXML* GetDataAreaDoc() const { return dataAreaDoc_.get(); }

    // The sheet most recently opened for the enterprise (recorded by the main window service);
    // null when none is open.
    PPSheetHost* getSheetSvr() const { return sheetSvr_; }
    void setSheetSvr(PPSheetHost* sheet) { sheetSvr_ = sheet; }

private:
    std::unique_ptr<PCValueList> curOpValues_;
    std::unique_ptr<PCXML> dataAreaDoc_;
    // A login's own session, or a sub-session sharing its parent session's ownership.
    std::shared_ptr<PCLoginSession> session_;
    PPSheetHost* sheetSvr_ = nullptr; // not owned
};
