#pragma once
// The message verbs of one command: marks messages (one record per message and addressee) read or
// unread on the server and tells the open sheets, or opens the business record that the first
// selected message refers to by running the commands of its kind. Made for one verb by the
// record-operation service and gone when the verb ends.
#include "core/base/PCObject.h"
#include "core/base/XMLNode.h"

#include <memory>

class PPDataPack;
class PPDomainDataSetSvr;
class PPDomainDataSvr;

class PPMessageMngr : public PCObject {
    Q_OBJECT

public:
    // The service whose packets it broadcasts, and the full ERI of the message manager attribute.
    PPMessageMngr(PPDomainDataSvr* dataSvr, const QString& eri);

    // The whole ID list to the server in one request (not de-duplicated), then the new "estatus"
    // of each ID broadcast on the data ERI.
    void SetMessageStatus(const QString& dataERI, const QString& ids, const QString& status);
    void MessageRead(const QString& dataERI, const QString& ids);
    void MessageUnRead(const QString& dataERI, const QString& ids);
    // Runs the COMMANDS of the kind of the first message on the sheet of the packet's source;
    // nothing happens when the definition or the message does not lead to a record.
    void MessageOpen(const QString& dataERI, const QString& ids, PPDataPack* packet);
    // The data set of the MANAGER's BROWSEDS with its BROWSEDSALIAS; null without BROWSEDS.
    std::unique_ptr<PPDomainDataSetSvr> CreateMessageDataSet(const XMLNode& manager);

    PPDomainDataSvr* DataSvr; // not owned
    QString ERI;
};
