#pragma once
// The add-in's interface for outside programs: a weight read from an indicator in a small
// dialog, and the computer's name with its address. Both methods answer S_OK; success or
// failure is in the result, 1 or -1.
#include "platform/QVComponent.h"

inline constexpr char LIBID_QVAddIn[] = "{004DD7C7-3BD9-45B7-A900-0F0A13D51A76}";
inline constexpr char IID_IQVTools[] = "{7275343B-0A80-4871-AE89-4AF0293B1F0E}";
inline constexpr char CLSID_QVTools[] = "{507A7B5F-799A-455C-B77E-7A75D0263FBD}";
inline constexpr char ProgID_QVTools[] = "QVAddIn.QVTools";

class IQVTools : public QVInterface {
public:
    enum MemberId { DISPID_GetWeigntValue = 7, DISPID_GetLocalHostNameAndIP = 8 };

    // Shows the weighing dialog until the user closes it. asValue receives the accepted weight
    // as text ("" when none) although callers hand it in; retValue 1, or -1 with the error's
    // message in asMessage (asValue then untouched).
    virtual QVResult GetWeigntValue(QString& asValue, QString& asMessage, qint32& retValue) = 0;
    // The computer's name and the first IPv4 address of that name in dotted form; Result 1, or
    // -1 with the error's message in Msg.
    virtual QVResult GetLocalHostNameAndIP(QString& HostName, QString& HostIP, QString& Msg, qint32& Result) = 0;
};
