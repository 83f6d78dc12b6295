#pragma once
// The RFID reading of an editable data set (its RFID child): the reader frame of a column of the
// data set's display format (CODE) reads a batch of tags through the reader service, and each
// read fills the target data set (DATASET, 1-based among the editable data sets) with one row per
// tag, the tag in COL. The frame is usable only while the record is new or being modified. The
// reader's address is the settings item RFIDURL, else URL; a record never sets it.
#include "client/edit/form/PPEditEventListener.h"
#include "core/base/XMLNode.h"

#include <QPointer>

class PCStringList;
class PPEditDSEditable;
class TPPRFIDReader;

class PPEditRFID : public PPEditEventListener {
    Q_OBJECT

public:
    PPEditRFID(PPEditDSMngr* manager, const XMLNode& node, PPEditDSEditable* dataSet);

    // The reader read-only unless the state is new or modify.
    void editStatusChanged(PPEditStatus status) override;
    // The tags of a read, in reading order: they replace the target's rows, in the new and modify
    // states only. A target index or COL the form does not have raises before any row goes.
    void OnTagsRead(PCStringList* tags);
    // The reader frame of the reader column, given the tag handler and the address; none while
    // the column's editor has not been made (it is looked for again at the next status change).
    TPPRFIDReader* GetReader();

    QString GetReaderColumn() const { return readerColumn_; }
    QString GetTagColumn() const { return tagColumn_; }
    QString GetURL() const { return url_; }
    int GetTargetIndex() const { return targetIndex_; }

private:
    QString readerColumn_;
    QString tagColumn_;
    QString url_;
    PPEditDSEditable* dataSet_; // not owned
    QPointer<TPPRFIDReader> reader_;
    int targetIndex_ = -1;
};
