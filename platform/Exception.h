#pragma once
// Root of every error the system raises: a message shown to the user, as a QString,
// reachable as UTF-8 through std::exception.
#include <QByteArray>
#include <QString>
#include <exception>

class Exception : public std::exception {
public:
    explicit Exception(const QString& message) : message_(message), utf8_(message.toUtf8()) {}
    ~Exception() override = default;
    const QString& message() const noexcept { return message_; }
    // Message in the VCL spelling used throughout the ported code.
    const QString& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

namespace qv {
// The message of any exception: ours carry it as text, others as UTF-8.
inline QString messageOf(const std::exception& e) {
    if (const auto* own = dynamic_cast<const Exception*>(&e))
        return own->message();
    return QString::fromUtf8(e.what());
}
} // namespace qv

// Raised when a variant cannot be turned into the kind asked for (text that is no number...).
class VariantConversionError : public Exception {
public:
    using Exception::Exception;
};
