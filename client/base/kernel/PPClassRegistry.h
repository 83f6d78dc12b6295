#pragma once
// Client classes by name. Each folder registers the classes it holds when the library loads
// (a static PPClassRegistration beside the class), so the marketplace makes by name whatever has
// been built, the classes of the libraries above included, and no file includes every class.
// Names compare trimmed, in any case.
#include <QString>
#include <QStringList>

#include <initializer_list>

class PPAttribute;
class PPEntity;

// Makes an object of the class: (entity, attribute code, the caller's parameter).
using PPClassMaker = PPAttribute* (*)(PPEntity* entity, const QString& code, void* param);

class PPClassRegistry {
public:
    // Null for a name no class was registered under.
    static PPClassMaker find(const QString& className);
    // The names registered, as they were written, sorted.
    static QStringList names();
};

class PPClassRegistration {
public:
    // A second registration of a name replaces the first; one that ends takes its name away only
    // while the name is still its own.
    PPClassRegistration(const char* className, PPClassMaker maker);
    // One class under each of the names the definitions give it (the edit requirement is
    // PPDomainEditReqMutiDouble, PPDomainEditReqDouble and PPDomainEditReqSingle).
    PPClassRegistration(std::initializer_list<const char*> classNames, PPClassMaker maker);
    ~PPClassRegistration();
    PPClassRegistration(const PPClassRegistration&) = delete;
    PPClassRegistration& operator=(const PPClassRegistration&) = delete;

private:
    QStringList names_;
    PPClassMaker maker_;
};

// Makers of the two usual constructor forms.
template <typename T> PPAttribute* PPMakeWithCode(PPEntity* entity, const QString& code, void*) {
    return new T(entity, code);
}

template <typename T> PPAttribute* PPMakeWithParam(PPEntity* entity, const QString& code, void* param) {
    return new T(entity, code, param);
}
