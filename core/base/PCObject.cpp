/*
 * Numbers objects from one process-wide counter and writes a number out as text, for a code only
 * once it is first read.
 */
#include "core/base/PCObject.h"

#include "platform/QVText.h"

#include <iterator>
#include <mutex>

std::atomic<qint32> PCObject::fCurrentObjectID{0};

void PCObjectNo::make() const {
    // Two threads reading a fresh code at once write it once.
    static std::mutex making;
    const std::lock_guard<std::mutex> lock(making);
    if (made_.load(std::memory_order_relaxed))
        return;
    text_ = PCObject::numberText(number_);
    // Stored after the text, with release, so a reader whose acquire in get() sees true also sees
    // the finished text.
    made_.store(true, std::memory_order_release);
}

// ObjectID is declared before ObjectNo, so it is already set here.
PCObject::PCObject(QObject* owner) : QObject(owner), ObjectID(++fCurrentObjectID), ObjectNo(ObjectID) {}

PCObject::PCObject(QObject* owner, const QString& code)
    : QObject(owner), ObjectID(++fCurrentObjectID), ObjectNo(qv::upTrim(code)) {}

PCObject::~PCObject() = default;

QString PCObject::GetObjectIDStr() const {
    return numberText(ObjectID);
}

QString PCObject::numberText(qint32 number) {
    // As QString::number writes it, without its general formatting.
    char16_t digits[12];
    char16_t* end = digits + std::size(digits);
    char16_t* p = end;
    // Negated as unsigned, since -2147483648 has no positive qint32; the loop then writes
    // 2147483648.
    quint32 n = number < 0 ? 0u - quint32(number) : quint32(number);
    do {
        *--p = char16_t(u'0' + n % 10);
        n /= 10;
    } while (n);
    if (number < 0)
        *--p = u'-';
    return QString(reinterpret_cast<const QChar*>(p), end - p);
}
