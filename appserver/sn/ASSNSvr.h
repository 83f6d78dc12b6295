#pragma once
// Numbers from named sequences in s_serialnumber: document numbers, run numbers and the IDs of
// rows the server creates in its own tables. Made on the caller's connection for one call or
// command; every change runs in the caller's transaction, so a batch that rolls back gives its
// numbers back.
#include "appserver/base/ASAttribute.h"
#include "platform/QVFieldType.h"

#include <QString>

class ASSNSvr : public ASAttribute {
    Q_OBJECT

public:
    ASSNSvr(ASDBConnection* connection, const QString& eri);

    // The sequence key of an entity ERI and a code: a code that begins with "@" alone
    // (trimmed, upper-cased), otherwise the relative ERI followed by the code.
    static QString SequenceKey(const QString& entityERI, const QString& code);

    // The sequence's next number; the sequence keeps it plus one. A new key hands out 1.
    QString GetCurSN(const QString& entityERI, const QString& code);
    // The sequence hands out the value next.
    void SetCurSN(const QString& entityERI, const QString& code, const QString& value);
    // A number of the sequence "@code" ("@TABLE:COLUMN" for a blank code) that the column does
    // not hold yet: a sequence behind the column jumps to its maximum plus one. "无法获得SN编号"
    // and the column when even that one is taken.
    QString GetCurSNField(const QString& tableName, const QString& fieldName, QVFieldType fieldType,
                          const QString& code);

private:
    QString drawNumber(const QString& key);
    void ensureRow(const QString& key);
};
