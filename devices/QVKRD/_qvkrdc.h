#pragma once
// The older card-reader component's interface: a reading chosen by number, the card read on its
// own, and the closing of the component's own window by its title.
#include "platform/PCVariant.h"
#include "platform/QVComponent.h"

inline constexpr char LIBID_QVKRD[] = "{740AB3A1-AFA0-45B9-840A-58B3E040F034}";
inline constexpr char IID__qvkrdc[] = "{E8F0F009-4D84-4E13-A10C-65E2A356BBF7}";
inline constexpr char CLSID_qvkrdc[] = "{273959BD-64F9-46A1-AAEA-2558C94AE588}";
inline constexpr char ProgID_qvkrdc[] = "QVKRD.qvkrdc";

class _qvkrdc : public QVInterface {
public:
    enum MemberId {
        DISPID_DeviceDataGetter = 1610809344,
        DISPID_closepro = 1610809345,
        DISPID_qvReadCard = 1610809346
    };

    // 1 a card's serial number, 2 the test text, 4 the text typed into the input window; any
    // other number the empty text.
    virtual QVResult DeviceDataGetter(qint16& i, QString& result) = 0;
    // Closes the component's own windows of that title; the result is always empty.
    virtual QVResult closepro(QString& name, PCVariant& result) = 0;
    virtual QVResult qvReadCard(QString& result) = 0;
};
