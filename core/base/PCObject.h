#pragma once
// Root of the platform's own objects: a component with an owner (QObject parent ownership),
// a process-wide number and an upper-case code.
#include <QObject>
#include <QString>
#include <QtGlobal>
#include <atomic>

class PCObject : public QObject {
    Q_OBJECT
    Q_PROPERTY(int ObjectID READ GetObjectID CONSTANT)
    Q_PROPERTY(QString ObjectNo MEMBER ObjectNo)
    Q_PROPERTY(QString ObjectIDStr READ GetObjectIDStr CONSTANT)

public:
    // The number last given out; request threads of the web host create objects at the
    // same moment, so the increment is atomic.
    static std::atomic<qint32> fCurrentObjectID;

    explicit PCObject(QObject* owner = nullptr);
    PCObject(QObject* owner, const QString& code);
    ~PCObject() override;

    // Number of the object; never changes after construction.
    const qint32 ObjectID;
    // Code of the object (trimmed, upper case when given to the constructor); writable.
    QString ObjectNo;

    qint32 GetObjectID() const { return ObjectID; }
    QString GetObjectIDStr() const;
};
