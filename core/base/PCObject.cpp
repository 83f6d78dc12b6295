#include "core/base/PCObject.h"

#include "platform/QVText.h"

#include <iterator>

std::atomic<qint32> PCObject::fCurrentObjectID{0};

PCObject::PCObject(QObject* owner) : QObject(owner), ObjectID(++fCurrentObjectID) {
    ObjectNo = GetObjectIDStr();
}

PCObject::PCObject(QObject* owner, const QString& code)
    : QObject(owner), ObjectID(++fCurrentObjectID), ObjectNo(qv::trimStr(code).toUpper()) {}

PCObject::~PCObject() = default;

QString PCObject::GetObjectIDStr() const {
    // As QString::number writes it; written here, as every object writes its number when made.
    char16_t digits[12];
    char16_t* end = digits + std::size(digits);
    char16_t* p = end;
    quint32 n = ObjectID < 0 ? 0u - quint32(ObjectID) : quint32(ObjectID);
    do {
        *--p = char16_t(u'0' + n % 10);
        n /= 10;
    } while (n);
    if (ObjectID < 0)
        *--p = u'-';
    return QString(reinterpret_cast<const QChar*>(p), end - p);
}
