#pragma once
// SOAP 1.1 envelopes of the document/literal form the web service speaks: the body holds one
// element named after the operation (its answer: the operation and "Response") in the
// interface's namespace, with one unqualified child per part; a failure is a Fault with its
// faultstring. Both ends of the web service (the invoker's client, the web library) write and
// read them here.
#include <QByteArray>
#include <QList>
#include <QString>

struct QVSoapPart {
    QString name;
    QString value;
};

struct QVSoapMessage {
    QString operation;
    QString nameSpace;
    QList<QVSoapPart> parts;
    // The text of the part of that name; "" when there is none.
    QString value(const QString& name) const;
    bool has(const QString& name) const;
};

class QVSoapEnvelope {
public:
    QVSoapEnvelope() = delete;

    // The envelope as UTF-8 bytes. Carriage returns in values are written as character
    // references, so the texts come back byte for byte.
    static QByteArray write(const QVSoapMessage& message);
    static QByteArray writeFault(const QString& faultCode, const QString& faultString);
    // The message in the body of an envelope, parsed without DTD processing. A Fault raises its
    // faultstring; a text that is no envelope raises "错误的SOAP消息".
    static QVSoapMessage read(const QByteArray& text);
    // The same, parsing the text where it lies (its bytes may be changed).
    static QVSoapMessage read(QByteArray&& text);
    // The same, always through the general XML parser; read() takes the usual form of an
    // envelope apart by a direct scan and gives the same message.
    static QVSoapMessage readGeneral(QByteArray&& text);
};
