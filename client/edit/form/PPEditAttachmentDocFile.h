#pragma once
// A column of an edit data set whose double click opens a document the server keeps for the
// record; FILEPATHEXP, evaluated on the current row, names it on the server.
#include "client/base/dataset/PPDataSetEventListener.h"

#include <QString>

class PPDomainEditSvr;
class XMLNode;

class PPEditAttachmentDocFile : public PPDataSetEventListener {
    Q_OBJECT

public:
    PPEditAttachmentDocFile(PPDomainEditSvr* editSvr, const XMLNode& node, int index);

    // Nothing on a row without ID (a new row not yet saved).
    void dblClickRecord(QVField* field) override;

private:
    QString pathExp_;
    QString colCode_;
    PPDomainEditSvr* editSvr_; // not owned
};
