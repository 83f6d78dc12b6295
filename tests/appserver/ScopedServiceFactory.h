#pragma once
// Puts a service factory under a name for a test's life and gives back what was there before,
// so a test never leaves its own services in the process-wide registry.
#include "appserver/base/ASServiceRegistry.h"

#include <QString>

class ScopedServiceFactory {
public:
    ScopedServiceFactory(const QString& name, ASServiceFactory factory)
        : m_name(name), m_previous(ASServiceRegistry::Factory(name)) {
        ASServiceRegistry::Register(name, std::move(factory));
    }
    ~ScopedServiceFactory() {
        if (m_previous)
            ASServiceRegistry::Register(m_name, m_previous);
        else
            ASServiceRegistry::Unregister(m_name);
    }
    ScopedServiceFactory(const ScopedServiceFactory&) = delete;
    ScopedServiceFactory& operator=(const ScopedServiceFactory&) = delete;

private:
    QString m_name;
    ASServiceFactory m_previous;
};
