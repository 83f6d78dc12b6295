#pragma once
// A server object working for one metadata object (its ERI) on one database connection and
// in the connection's enterprise. Base of services and requirements; never owns the
// connection or the enterprise and must not outlive the connection.
#include "core/base/PCObject.h"

#include <QString>

class ASDBConnection;
class ASEnterprise;
class PCAttributeDef;

class ASAttribute : public PCObject {
    Q_OBJECT
    Q_PROPERTY(QString ERI READ GetERI WRITE SetERI)
    Q_PROPERTY(QObject* DBConnection READ dbConnectionObject)
    Q_PROPERTY(QObject* Enterprise READ enterpriseObject)
    Q_PROPERTY(QObject* Def READ defObject)
    Q_PROPERTY(QString EntityCode READ getEntityCode)

public:
    ASAttribute(ASDBConnection* connection, const QString& eri);
    ~ASAttribute() override;

    QString GetERI() const { return FERI; }
    void SetERI(const QString& eri);
    ASDBConnection* GetDBConnection() const { return dbConnection_; }
    ASEnterprise* GetEnterprise() const { return enterprise_; }

    // The definition of the object's ERI from the enterprise; "属性定义不存在" + ERI when there
    // is none (or no enterprise to ask).
    PCAttributeDef* GetAttributeDef() const;
    // The entity part of the ERI.
    QString getEntityCode() const;

protected:
    QString FERI;
    ASDBConnection* dbConnection_;
    ASEnterprise* enterprise_;

private:
    QObject* dbConnectionObject() const;
    QObject* enterpriseObject() const;
    QObject* defObject() const;
};
