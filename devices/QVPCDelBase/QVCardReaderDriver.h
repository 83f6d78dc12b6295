#pragma once
// The card reader as the card-reader libraries call it: open, beep, card request, radio reset,
// close. The settings item CardReaderDriver chooses the driver: "mwhrf_bj" the vendor's
// library, looked up by name at its first call; anything else (the default) the simulated
// reader, which carries each call as one line over the loopback socket named by the settings
// item CardReaderAddress ("host:port", default "127.0.0.1:7401"), where a test plays the reader.
#include <QString>

#include <memory>

class QVCardReaderDriver {
public:
    virtual ~QVCardReaderDriver();

    // A handle, negative when no reader answers.
    virtual int Open_USB() = 0;
    // The status the reader answers, 0 on success.
    virtual qint16 rf_beep(int handle, int duration) = 0;
    // Asks for a card in the given request mode; stores the card's serial number.
    virtual qint16 rf_card(int handle, qint16 mode, quint32* serial) = 0;
    virtual qint16 rf_reset(int handle, int duration) = 0;
    virtual qint16 Close_USB(int handle) = 0;

    // The driver the settings choose. The vendor's library is not touched before its first call.
    static std::unique_ptr<QVCardReaderDriver> fromSettings();
};

// One thread's reader state of a card-reader library (its handle and the reader's last
// status) and the card read the libraries share.
class QVCardReaderModule {
public:
    int ReaderHandle = -1;
    qint16 ReaderStatus = 0;

    // Opens the reader, beeps and asks for a card until one answers, keeping the thread's
    // events going; then closes the reader. The card's serial number as signed decimal text;
    // the empty text when the last status was not 0 or the settings item CardReadLimit
    // (milliseconds; empty or 0: no limit) ran out; the error text when no reader answers.
    // Errors of the vendor's library (missing, a function not found) pass on.
    QString readCard(qint16& CardMode, qint32& CardSerial);
    // Resets and closes the reader when a handle is held (0 included) and forgets the handle.
    void CloseReader();

private:
    std::unique_ptr<QVCardReaderDriver> driver_;
};
