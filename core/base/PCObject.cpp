#include "core/base/PCObject.h"

#include "platform/QVText.h"

std::atomic<qint32> PCObject::fCurrentObjectID{0};

PCObject::PCObject(QObject* owner) : QObject(owner), ObjectID(++fCurrentObjectID) {
    ObjectNo = GetObjectIDStr();
}

PCObject::PCObject(QObject* owner, const QString& code)
    : QObject(owner), ObjectID(++fCurrentObjectID), ObjectNo(qv::trimStr(code).toUpper()) {}

PCObject::~PCObject() = default;

QString PCObject::GetObjectIDStr() const {
    return QString::number(ObjectID);
}
