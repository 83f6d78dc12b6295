#pragma once
// The card-reader component's interface, as the edit form's device fields call it for each
// reading: one parameter text of name=value items, one text back (a card's serial number, a
// typed text, a value picked on a web page, or the test text).
#include "platform/QVComponent.h"

inline constexpr char LIBID_QVCOM[] = "{543345F1-74CE-42A5-AA33-4F6A70F8144B}";
inline constexpr char IID__QVCOMP[] = "{5B92E7EF-4F28-4FDD-A6DC-29B91C4C27FF}";
inline constexpr char CLSID_QVCOMP[] = "{EBB54BAF-ACEB-44D9-9329-3727C5C5562E}";
inline constexpr char ProgID_QVCOMP[] = "QVCOM.QVCOMP";

class _QVCOMP : public QVInterface {
public:
    enum MemberId { DISPID_DeviceDataGetter = 1610809344 };

    // TYPE=0 the test text, 1 a card's serial number, 2 or 4 the text typed into the input
    // window (placed by X and Y), 6 the value picked on the tooth-position page; anything else
    // the empty text. A failure answers an error code with the thread's error information.
    virtual QVResult DeviceDataGetter(QString& str, QString& result) = 0;
};
