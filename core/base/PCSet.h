#pragma once
// A string list that keeps objects by name (trimmed, upper case); when owning, it destroys
// them with itself. Names are not checked for uniqueness.
#include "core/base/PCStringList.h"
#include "platform/QVText.h"

template <typename T> class PCSet : public PCStringList {
public:
    explicit PCSet(bool ownsObjects) : OwnsObjects(ownsObjects) {}
    ~PCSet() override {
        if (OwnsObjects)
            FreeAll();
    }

    const bool OwnsObjects;

    using PCStringList::Add;

    // A negative index appends; gives the index of the new item.
    int Add(const QString& name, T* object, int index = -1) {
        QString key = qv::trimStr(name).toUpper();
        if (index < 0)
            return AddObject(key, object);
        InsertObject(index, key, object);
        return index;
    }

    T* Find(const QString& name) const {
        int i = IndexOf(qv::trimStr(name).toUpper());
        return i < 0 ? nullptr : Items(i);
    }

    // Object of the item at the index; an index outside the set raises ListIndexError.
    T* Items(int index) const { return static_cast<T*>(Objects(index)); }
    T* operator[](int index) const { return Items(index); }

    // Destroys every object, last first, then empties the set.
    void FreeAll() {
        for (int i = Count() - 1; i >= 0; --i) {
            T* object = Items(i);
            SetObjects(i, nullptr);
            delete object;
        }
        Clear();
    }
};
