#pragma once
// Root of the platform's own objects: a component with an owner (QObject parent ownership),
// a process-wide number and an upper-case code.
#include <QObject>
#include <QString>
#include <QtGlobal>
#include <atomic>
#include <utility>

// The code of an object: the object's number as text until a code is given. The number is
// written out when the code is first read, not when the object is made: objects are made by
// the thousand (the commands of a batch) and few are ever asked for their code. Reads from
// several threads are safe; a write is not, alongside anything else, as for any string.
class PCObjectNo {
public:
    explicit PCObjectNo(qint32 number) : number_(number) {}
    explicit PCObjectNo(QString code) : text_(std::move(code)), made_(true) {}
    PCObjectNo(const PCObjectNo&) = delete;

    PCObjectNo& operator=(const PCObjectNo& other) { return *this = other.get(); }
    PCObjectNo& operator=(const QString& code) {
        text_ = code;
        made_.store(true, std::memory_order_release);
        return *this;
    }
    PCObjectNo& operator=(QString&& code) {
        text_ = std::move(code);
        made_.store(true, std::memory_order_release);
        return *this;
    }

    const QString& get() const {
        if (!made_.load(std::memory_order_acquire))
            make();
        return text_;
    }
    operator const QString&() const { return get(); }
    bool isEmpty() const { return get().isEmpty(); }

    friend bool operator==(const PCObjectNo& a, const QString& b) { return a.get() == b; }
    friend bool operator==(const QString& a, const PCObjectNo& b) { return a == b.get(); }
    friend bool operator!=(const PCObjectNo& a, const QString& b) { return a.get() != b; }
    friend bool operator!=(const QString& a, const PCObjectNo& b) { return a != b.get(); }

private:
    void make() const;

    mutable QString text_;
    qint32 number_ = 0;
    mutable std::atomic<bool> made_{false};
};

class PCObject : public QObject {
    Q_OBJECT
    Q_PROPERTY(int ObjectID READ GetObjectID CONSTANT)
    Q_PROPERTY(QString ObjectNo READ getObjectNo WRITE setObjectNo)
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
    // Code of the object (trimmed, upper case when given to the constructor; else the number as
    // text); writable.
    PCObjectNo ObjectNo;

    qint32 GetObjectID() const { return ObjectID; }
    QString GetObjectIDStr() const;
    // The object's number as QString::number writes it.
    static QString numberText(qint32 number);

private:
    QString getObjectNo() const { return ObjectNo; }
    void setObjectNo(const QString& code) { ObjectNo = code; }
};
