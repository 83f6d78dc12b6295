/*
 * Places an RFID reader widget in the panel as the column's control and hands the read-only state
 * on to it.
 */
#include "client/base/formats/PPDataSetColumnDBEditRFID.h"

#include "client/base/formats/TPPRFIDReader.h"

PPDataSetColumnDBEditRFID::PPDataSetColumnDBEditRFID(PPDataSetCFormat* format, const XMLNode& node)
    : PPDataSetColumn(format, node) {}

QWidget* PPDataSetColumnDBEditRFID::CreateControl() {
    return new TPPRFIDReader(nullptr);
}

TPPRFIDReader* PPDataSetColumnDBEditRFID::GetReader() const {
    return qobject_cast<TPPRFIDReader*>(GetControl());
}

void PPDataSetColumnDBEditRFID::SetReadOnly(bool readOnly) {
    PPDataSetColumn::SetReadOnly(readOnly);
    // Before the control exists there is no reader, and the base class alone takes the state.
    if (TPPRFIDReader* reader = GetReader())
        reader->setReadOnly(readOnly);
}
