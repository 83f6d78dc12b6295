/*
 * Holds record IDs and named properties per entity in an XML document and applies them to the rows
 * of a data-set service. The ID and property accessors reach their entity element through
 * GetERINode. An entity's IDS attribute and its ID_ record elements are filled separately, and a
 * status packet needs both: IDS names the rows, the records give their states. UpdateDS is the
 * consuming end: depending on Type it copies rows from DataSetSvr, changes or deletes rows by IDS,
 * or has the service retrieve again.
 */
#include "client/base/kernel/PPDataPack.h"

#include "client/base/kernel/PPDataSetService.h"
#include "core/base/PCStringList.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSet.h"
#include "core/tools/PCTools.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QHash>

namespace {

const QString kInitialText = QStringLiteral("<?xml version='1.0' encoding = 'GB2312' ?><RECS/>");

// The prefix lets a numeric ID serve as an XML element name, which may not begin with a digit: "
// 42 " gives ID_42. IDs that differ only in outer blanks share one record.
QString recordElement(const QString& id) {
    return QStringLiteral("ID_") + qv::trimStr(id);
}

// The trimmed IDs of a "~" list, in order.
QStringList idList(const QString& ids) {
    PCStringList list(ids);
    QStringList out;
    for (int i = 0; i < list.Count(); ++i)
        if (!list[i].isEmpty())
            out << qv::trimStr(list[i]);
    return out;
}

} // namespace

PPDataPack::PPDataPack(PPDataPackType type)
    : PCObject(nullptr), Doc(std::make_unique<PCXML>(kInitialText)), Type(type) {}

// Defaulted here because unique_ptr needs the complete PCXML type to delete it, and the header
// only declares the class.
PPDataPack::~PPDataPack() = default;

void PPDataPack::Clear() {
    Doc->LoadFromXML(kInitialText);
}

// Looking up also writes: a missing entity element is appended, so even GetIDsOfERI or GetPropOfID
// for an unknown entity raises GetCount by one.
XMLNode PPDataPack::GetERINode(const QString& eri) {
    const QString name = PCTools::EntityERI(eri);
    const XMLNode root = Doc->DocumentElement();
    const XMLNode found = root.FindNode(name);
    return found ? found : root.AddChild(name);
}

QString PPDataPack::GetIDsOfERI(const QString& eri) {
    return GetERINode(eri).Attributes(QStringLiteral("IDS"));
}

void PPDataPack::SetIDsOfERI(const QString& eri, const QString& ids) {
    GetERINode(eri).SetAttribute(QStringLiteral("IDS"), ids);
}

void PPDataPack::SetSource(PPService* service, const QString& eri, const QString& action) {
    SourceService = service;
    SourceERI = eri;
    SourceAction = action;
}

QString PPDataPack::GetPropOfID(const QString& eri, const QString& id, const QString& name) {
    const XMLNode record = GetERINode(eri).FindNode(recordElement(id));
    return record ? record.Attributes(name) : QString();
}

// Leaves the IDS attribute alone; UpdateDS skips a record whose ID is not also listed through
// SetIDsOfERI.
void PPDataPack::SetPropOfID(const QString& eri, const QString& id, const QString& name, const QString& value) {
    const XMLNode entity = GetERINode(eri);
    const QString element = recordElement(id);
    XMLNode record = entity.FindNode(element);
    if (!record)
        record = entity.AddChild(element);
    record.SetAttribute(name, value);
}

void PPDataPack::SetPropOfIDs(const QString& eri, const QStringList& ids, const QString& name, const QString& value) {
    const XMLNode entity = GetERINode(eri);
    QHash<QString, XMLNode> records;
    for (XMLNode c = entity.FirstChild(); c; c = c.NextSibling())
        if (c.IsElement() && !records.contains(c.NodeName()))
            records.insert(c.NodeName(), c);
    for (const QString& id : ids) {
        const QString element = recordElement(id);
        XMLNode record = records.value(element);
        if (!record) {
            record = entity.AddChild(element);
            // Entered at once, so that an ID repeated later in the list finds this element instead
            // of adding a second one.
            records.insert(element, record);
        }
        record.SetAttribute(name, value);
    }
}

int PPDataPack::GetCount() const {
    int n = 0;
    for (XMLNode c = Doc->DocumentElement().FirstChild(); c; c = c.NextSibling())
        if (c.IsElement())
            ++n;
    return n;
}

// The counter advances on element children only, in step with GetCount; a negative index matches
// nothing and gives the empty string.
QString PPDataPack::GetERIByIndex(int index) const {
    int n = 0;
    for (XMLNode c = Doc->DocumentElement().FirstChild(); c; c = c.NextSibling())
        if (c.IsElement() && n++ == index)
            return c.NodeName();
    return QString();
}

int PPDataPack::UpdateDS(PPDataSetService* service, bool addMissing) {
    const bool readOnly = service->GetReadOnly();
    // The destructor puts the service's flag back on every way out, the early returns and
    // exceptions included, and calls SetReadOnly only when the flag really differs.
    struct Restore {
        PPDataSetService* service;
        bool readOnly;
        ~Restore() {
            if (service->GetReadOnly() != readOnly)
                service->SetReadOnly(readOnly);
        }
    } restore{service, readOnly};

    PCDataSet* data = service->GetDataSet();
    QVTable* target = data->GetShareSet();
    if (target)
        target->setReadOnly(false);
    PCDataSet* sourceData = DataSetSvr ? DataSetSvr->GetDataSet() : nullptr;
    QVTable* source = sourceData ? sourceData->GetShareSet() : nullptr;

    switch (Type) {
    case dptChanged:
    case dptAdded:
        if (source) {
            // An empty source ends here, so the copy below gets a range from 1 to at least 1.
            // Unlike a missing source, it does not cause a retrieval.
            if (source->recordCount() == 0)
                return 0;
            return data->UpdateDataFrom(source, sourceData->GetIDCols(), 1, source->recordCount(), 1, addMissing);
        }
        // A type-3 packet without its records has nothing to add.
        if (Type == dptChanged && service->GetHasData())
            service->Retrieve();
        return 0;
    case dptStatus:
    case dptDeleted: {
        const QString serviceERI = service->GetERI();
        const QStringList ids = idList(GetIDsOfERI(serviceERI));
        QVField* key = target ? target->findField(data->GetIDCols()) : nullptr;
        QVField* status = target ? target->findField(QStringLiteral("estatus")) : nullptr;
        if (ids.isEmpty() || !key || (Type == dptStatus && !status))
            return 0;
        // One pass over the rows whatever the number of IDs: each ID with how often the packet
        // names it (every naming counts a changed row, as the rows are counted per ID) and, for a
        // status packet, its state; an ID without a state changes nothing.
        struct Wanted {
            int times = 0;
            QString value;
        };
        QHash<QString, XMLNode> records; // the packet's record elements by name, the first of each
        if (Type == dptStatus) {
            const XMLNode entity = GetERINode(serviceERI);
            for (XMLNode c = entity.FirstChild(); c; c = c.NextSibling())
                if (c.IsElement() && !records.contains(c.NodeName()))
                    records.insert(c.NodeName(), c);
        }
        QHash<QString, Wanted> wanted;
        for (const QString& id : ids) {
            Wanted& w = wanted[id];
            // The state is read only at the first naming of an ID; repeats just raise the counter.
            if (w.times++ == 0 && Type == dptStatus) {
                const XMLNode record = records.value(recordElement(id));
                w.value = record ? qv::trimStr(record.Attributes(QStringLiteral("estatus"))) : QString();
            }
        }
        int count = 0;
        target->first();
        while (!target->eof()) {
            // Both sides are trimmed, so blanks padding the key field do not prevent a match.
            const auto found = wanted.constFind(qv::trimStr(key->asString()));
            if (found == wanted.cend()) {
                target->next();
                continue;
            }
            if (Type == dptDeleted) {
                target->deleteRecord(); // the cursor is on the next record now
                ++count;
                continue;
            }
            if (!found->value.isEmpty()) {
                target->edit();
                status->setAsString(found->value);
                target->post();
                // With IDS "7~7~9", state 3 on record 7 and none on 9, the row with key 7 is
                // edited once but adds 2, and row 9 adds nothing. A deletion adds 1 per row
                // however often its ID is named.
                count += found->times;
            }
            target->next();
        }
        return count;
    }
    case dptReread:
        // The IDs come from the service's own data set, not from the packet, so the rows it holds
        // now are fetched again; they are not counted.
        service->RetrieveByIDs(data->GetIDs());
        return 0;
    default:
        return 0;
    }
}
