#pragma once
// The panel's RFID reader (TYPE "RFID"): the reader frame, bound to no field; read-only stops
// its reading.
#include "client/base/formats/PPDataSetColumn.h"

class TPPRFIDReader;

class PPDataSetColumnDBEditRFID : public PPDataSetColumn {
    Q_OBJECT

public:
    PPDataSetColumnDBEditRFID(PPDataSetCFormat* format, const XMLNode& node);

    QWidget* CreateControl() override;
    void SetReadOnly(bool readOnly) override;

    TPPRFIDReader* GetReader() const;
};
