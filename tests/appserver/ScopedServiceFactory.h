#pragma once
// Puts a service factory under a name for a test's life and gives back what was there before,
// so a test never leaves its own services in the process-wide registry.
#include "appserver/base/ASServiceRegistry.h"

#include <QString>

class ScopedServiceFactory {
public:
    ScopedServiceFactory(const QString& name, ASServiceFactory factory)
        : name_(name), previous_(ASServiceRegistry::Factory(name)) {
        ASServiceRegistry::Register(name, std::move(factory));
    }
    ~ScopedServiceFactory() {
        if (previous_)
            ASServiceRegistry::Register(name_, previous_);
        else
            ASServiceRegistry::Unregister(name_);
    }
    ScopedServiceFactory(const ScopedServiceFactory&) = delete;
    ScopedServiceFactory& operator=(const ScopedServiceFactory&) = delete;

private:
    QString name_;
    ASServiceFactory previous_;
};
