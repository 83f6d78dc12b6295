#pragma once
// The device operator's interface, as the edit form's device fields call it: open the device
// named in a parameter text, read its latest value, reset it, close it.
#include "platform/QVComponent.h"

inline constexpr char LIBID_QVDevice[] = "{C36FD829-5166-49D1-81C8-15A790B55285}";
inline constexpr char IID_IDeviceOperator[] = "{D03FC929-85E3-4C06-A41B-88F164C4C65D}";
inline constexpr char CLSID_DeviceOperator[] = "{540B66F9-0340-46A2-A1F6-072F9F8D33BD}";
inline constexpr char ProgID_DeviceOperator[] = "QVDevice.DeviceOperator";

class IDeviceOperator : public QVInterface {
public:
    enum MemberId { DISPID_openTheDevice = 101, DISPID_closeTheDevice = 102, DISPID_getData = 103, DISPID_reset = 104 };

    // Closes and drops the device held, then opens the one the text names ("DEV=WQCZ" a
    // weighing indicator, else a serial reader; PORTS=... its port). An error of the port
    // passes on as an exception.
    virtual QVResult openTheDevice(const QString& asParam) = 0;
    // Closes the device; DISP_E_EXCEPTION with the thread's error information when that fails.
    virtual QVResult closeTheDevice() = 0;
    // Stores at *asResult the address of a text holding the latest reading; the text stays
    // valid until the next call on the object or its destruction, and the caller does not free
    // it. Without a device *asResult is left as it was. An error of the port passes on.
    virtual QVResult getData(const QString** asResult) = 0;
    // Sends the device its reset; DISP_E_EXCEPTION with the thread's error information when
    // that fails.
    virtual QVResult reset() = 0;
};
