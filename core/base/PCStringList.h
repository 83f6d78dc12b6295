#pragma once
// The platform's string list: unsorted items (duplicates allowed) with an optional object
// each, case-insensitive lookups, name=value items, and a separator ("~" by default) that
// joins the items into one text and splits a text into trimmed items.
#include "platform/Exception.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVarLengthArray>

#include <memory>

// Raised for an item index outside the list.
class ListIndexError : public Exception {
public:
    explicit ListIndexError(qsizetype index);
};

namespace pcItems {
// Whether the objects of the items (each with its object), in their order, are the given objects.
template <typename Items> bool objectsAre(const Items& items, const QObjectList& objects) {
    if (objects.size() != items.size())
        return false;
    for (qsizetype i = 0; i < items.size(); ++i)
        if (items[i].object != objects[i])
            return false;
    return true;
}
} // namespace pcItems

class PCStringList : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Count READ Count)
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(QString QuotedString READ GetQuotedString WRITE SetQuotedString)
    Q_PROPERTY(QString Separator MEMBER Separator)
    Q_PROPERTY(QString SeparatedString READ GetSeparatorString WRITE SetSeparatorString)

public:
    PCStringList();
    // Separator "~", then the text read as by SetQuotedString.
    explicit PCStringList(const QString& text);
    // The separator kept as given, then the text read as by SetSeparatorString.
    PCStringList(const QString& text, const QString& separator);
    ~PCStringList() override;

    QString Separator;

    int Count() const { return int(items_.size()); }
    int Add(const QString& s) { return AddObject(s, nullptr); }
    int AddObject(const QString& s, void* object);
    void Insert(int index, const QString& s) { InsertObject(index, s, nullptr); }
    void InsertObject(int index, const QString& s, void* object);
    void Delete(int index);
    void Clear() { items_.clear(); }

    // Item text and object; an index outside the list raises ListIndexError.
    const QString& Strings(int index) const;
    void SetStrings(int index, const QString& s);
    QString& operator[](int index);
    const QString& operator[](int index) const { return Strings(index); }
    void* Objects(int index) const;
    void SetObjects(int index, void* object);

    // First item equal to s without regard to case, or -1.
    int IndexOf(const QString& s) const;
    int IndexOfObject(const void* object) const;
    // The object of entry `index`, or of the first entry equal to `s`, as a T; null when there is none.
    template <typename T> T* ObjectAt(int index) const {
        return index < 0 || index >= Count() ? nullptr : static_cast<T*>(Objects(index));
    }
    template <typename T> T* ObjectOf(const QString& s) const {
        const int i = IndexOf(s);
        return i < 0 ? nullptr : static_cast<T*>(Objects(i));
    }
    // Destroys the objects of the items, the last first, and empties the list. The objects'
    // owner lets them go front to back beforehand, so that a long list is freed in linear time
    // (an owner looks a leaving child up from the front of its children).
    template <typename T> void FreeObjectsLastFirst() {
        for (const Item& it : items_)
            if (it.object)
                static_cast<T*>(it.object)->setParent(nullptr);
        DeleteObjectsLastFirst<T>();
    }
    // As FreeObjectsLastFirst, for objects that their owner's child list no longer holds.
    template <typename T> void DeleteObjectsLastFirst() {
        for (qsizetype i = items_.size() - 1; i >= 0; --i)
            delete static_cast<T*>(items_[i].object);
        items_.clear();
    }
    // Whether the objects of the items, in their order, are the given objects.
    bool HoldsObjects(const QObjectList& objects) const { return pcItems::objectsAre(items_, objects); }

    // name=value items: the name is the text before the first "=".
    QString Names(int index) const;
    QString ValueFromIndex(int index) const;
    int IndexOfName(const QString& name) const;
    // Value of the first item of that name (without regard to case); empty when none.
    QString Values(const QString& name) const;
    // Replaces the value of the first item of that name or adds name=value; an empty value
    // removes the item.
    void SetValue(const QString& name, const QString& value);

    // The items as lines, each ended by CR LF; setting splits at CR LF, LF or CR.
    QString Text() const;
    void SetText(const QString& text);

    QString GetSeparatorString() const;
    void SetSeparatorString(const QString& text);
    QString GetQuotedString() const;
    void SetQuotedString(const QString& text);
    // Value part of the first item whose name is that of the item at the index.
    QString GetValueByIndex(int index) const;

    // The text's items without repetitions (compared without regard to case; first wins),
    // joined again by the separator.
    static QString getDistinctList(const QString& text, const QString& separator);

private:
    struct Item {
        QString text;
        void* object;
    };
    void checkIndex(qsizetype index) const;
    void split(const QString& text, bool emptySeparatorMeansWhole);
    QString join(bool quoted) const;

    QList<Item> items_;
};

// The items of a batch (its commands, its results): each object with the text it was added
// under, as a PCStringList holds them. The PCStringList is made when a caller first asks for it
// and from then on holds the items; until then they stand in a plain array, so that a batch of a
// command or two, which nobody asks for its list, makes no list object. The items are looked up
// as the list looks them up (the first text equal without regard to case), and an index outside
// raises the list's ListIndexError.
template <typename T> class PCItemList {
public:
    PCItemList() = default;
    PCItemList(const PCItemList&) = delete;
    PCItemList& operator=(const PCItemList&) = delete;

    PCStringList* operator->() const { return Ptr(); }
    PCStringList& operator*() const { return *Ptr(); }
    // The list, made from the items on first use; the same list afterwards.
    PCStringList* Ptr() const {
        if (!list_) {
            auto list = std::make_unique<PCStringList>();
            for (const Item& it : items_)
                list->AddObject(it.text, it.object);
            list_ = std::move(list);
            items_.clear();
            items_.squeeze();
        }
        return list_.get();
    }
    // The list when it has been made; never makes it.
    PCStringList* made() const { return list_.get(); }

    int count() const { return list_ ? list_->Count() : int(items_.size()); }
    // The object of the item; ListIndexError outside the list.
    T* object(int index) const {
        if (list_)
            return static_cast<T*>(list_->Objects(index));
        check(index, items_.size());
        return items_[index].object;
    }
    // The object of the item, or null outside the list.
    T* at(int index) const { return index < 0 || index >= count() ? nullptr : object(index); }
    // The object of the first item whose text equals the text without regard to case, or null.
    T* of(const QString& text) const {
        if (list_)
            return list_->ObjectOf<T>(text);
        for (const Item& it : items_)
            if (it.text.compare(text, Qt::CaseInsensitive) == 0)
                return it.object;
        return nullptr;
    }
    void append(const QString& text, T* object) {
        if (list_)
            list_->AddObject(text, object);
        else
            items_.append(Item{text, object});
    }
    // At the index, 0 <= index <= count; ListIndexError otherwise.
    void insert(int index, const QString& text, T* object) {
        if (list_)
            return list_->InsertObject(index, text, object);
        check(index, items_.size() + 1);
        items_.insert(index, Item{text, object});
    }
    // Takes the item out of the list (its object stays); ListIndexError outside the list.
    void remove(int index) {
        if (list_)
            return list_->Delete(index);
        check(index, items_.size());
        items_.remove(index);
    }
    // Whether the objects of the items, in their order, are the given objects.
    bool holdsObjects(const QObjectList& objects) const {
        return list_ ? list_->HoldsObjects(objects) : pcItems::objectsAre(items_, objects);
    }
    // As PCStringList::FreeObjectsLastFirst and DeleteObjectsLastFirst.
    void freeObjectsLastFirst() {
        if (list_)
            return list_->FreeObjectsLastFirst<T>();
        for (const Item& it : items_)
            if (it.object)
                it.object->setParent(nullptr);
        deleteObjectsLastFirst();
    }
    void deleteObjectsLastFirst() {
        if (list_)
            return list_->DeleteObjectsLastFirst<T>();
        // Taken off one by one: emptying the array at once reallocates it.
        while (!items_.isEmpty()) {
            delete items_.last().object;
            items_.removeLast();
        }
    }

private:
    struct Item {
        QString text;
        T* object;
    };
    static void check(qsizetype index, qsizetype end) {
        if (index < 0 || index >= end)
            throw ListIndexError(index);
    }

    mutable QVarLengthArray<Item, 1> items_;
    mutable std::unique_ptr<PCStringList> list_;
};
