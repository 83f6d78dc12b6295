#pragma once
// The message manager ("MESSAGEMNGR"): where the messages of one kind live. Its MANAGER element
// names the edit form that writes them (EDITOR, saved under ACTION), the form's data set of their
// s_messageemployee rows (EXECUTIONDS) and the browse data set that lists the messages already
// written for a type and a source id (BROWSEDS under BROWSEDSALIAS, with the parameters TYPEPARAM
// and TRANPARAM). The message service takes its editors and browse data sets from here; clients
// set the status of their own message rows through the verb "updateEmployeeMessageStatus".
#include "appserver/base/ASService.h"

#include <QString>

#include <memory>

class ASDataSetSvr;
class ASEditSvr;

class ASMessageMngrSvr : public ASService {
    Q_OBJECT

public:
    // "{错误元数据定义}" and the ERI when MANAGER or one of its seven attributes is missing.
    ASMessageMngrSvr(ASDBConnection* connection, const QString& eri);

    // "updateEmployeeMessageStatus" (asID, asMessageStatus); any other verb "{不支持的命令}" + verb.
    void ExeCommand() override;

    // A new editor of the messages, saving under the manager's activity.
    std::unique_ptr<ASEditSvr> createEditor();
    // The browse data set retrieved for the type and the source id.
    std::unique_ptr<ASDataSetSvr> retrieveBrowseDS(const QString& messageType, const QString& sourceID);

    // Sets estatus of the current row of each listed message's first data set.
    virtual void updateStatus(const QString& ids, const QString& status);
    // Sets trantime (the server's time) and estatus of each listed s_messageemployee row, through
    // one editor, each id saved before the next is read. Only rows of the session's own employee
    // are reached (an administrator reaches any); another's row, or an id without a row, is
    // "{无法获得执行消息对应的消息ID}".
    virtual void updateEmployeeMessageStatus(const QString& ids, const QString& status);

private:
    // The message that the row belongs to, if the session may change the row; else empty.
    QString messageOfRow(const QString& id) const;

    QString executionDS_;
    QString editorERI_;
    QString actionCode_;
    QString browseERI_;
    QString browseAlias_;
    QString typeParam_;
    QString tranParam_;
};
