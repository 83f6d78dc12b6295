/*
 * Presents one data set to the client and joins the parts that work on it. Retrieval, row
 * operations, conditions, blobs and printing are handed to helper objects that work back through
 * the service, while the event wiring, the list of formats and the formula names are handled here.
 * Table and field events run through the On… handlers to the current format and, through notify,
 * to the enabled listeners. Formulas are evaluated by GetValues with a parser list put together
 * for that call, and the service's own names are answered by GetValueOfToken. The handlers share
 * the busy count, the event switch and the current format, so the order of guards and hooks
 * matters.
 */
#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/dataset/PPDataSetSvrSteps.h"

#include "appserver/facade/ASAppServer.h"
#include "client/base/kernel/PPClassRegistry.h"
#include "client/base/kernel/PPDataSetFormat.h"

#include "client/base/dataset/PPDataSetBlobs.h"
#include "client/base/dataset/PPDataSetConditions.h"
#include "client/base/dataset/PPDataSetEventListener.h"
#include "client/base/dataset/PPDataSetPrinting.h"
#include "client/base/dataset/PPDataSetRetrieval.h"
#include "client/base/dataset/PPDataSetRows.h"
#include "client/base/dataset/PPDomainDataAreaSvr.h"
#include "client/base/dataset/PPExpTkParserDataSetSvr.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPException.h"
#include "client/base/kernel/PPExpTkParserMetaData.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngr.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/kernel/QVECTools.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "core/base/PCException.h"
#include "core/base/PCStringList.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "core/formula/PCExpression.h"
#include "core/meta/PCAttributeDef.h"
#include "core/session/PCLoginSession.h"
#include "core/tools/PCTools.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <algorithm>

namespace {

using ppdataset::ControlsOff;
using ppdataset::OnExit;

// Notes whether the format has the focus and gives it back when the object goes.
struct FocusBack : OnExit<&PPDomainDataSetSvr::SetFocus> {
    // GetFocused does more than ask: when the format has the focus, the enabled listeners hear
    // focusGot. Making this object therefore already calls listeners. Without the focus a null
    // service is handed on, so there is nothing to give back.
    explicit FocusBack(PPDomainDataSetSvr* service) : OnExit(service->GetFocused() ? service : nullptr) {}
};

// Counts one row operation for the life of the object.
struct Busy {
    // The guards nest because setIsBusy counts up and down. AddRow holds 1, the insert inside it
    // runs OnNewRecord, whose guard makes it 2, and leaving the handler brings it back to 1, so
    // the service still counts as busy.
    explicit Busy(PPDomainDataSetSvr* service) : service_(service) { service_->setIsBusy(true); }
    ~Busy() { service_->setIsBusy(false); }
    // A copy would lower the count a second time on destruction and leave it below the number of
    // running operations.
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
    PPDomainDataSetSvr* service_;
};

} // namespace

// Goes through the entity's own attribute factory, so the result may be of a class derived from
// this one. The caller owns it.
std::unique_ptr<PPDomainDataSetSvr> PPDomainDataSetSvr::CreateOf(const QString& eri) {
    PPEntity* entity = Marketplace->GetEntityByERI(eri);
    std::unique_ptr<PPAttribute> made(entity->CreateAtt(PCTools::ERIAttCode(eri), nullptr));
    // The type is tested while the first pointer still owns the object, so an attribute of another
    // kind is destroyed when the exception leaves.
    if (!qobject_cast<PPDomainDataSetSvr*>(made.get()))
        throw PCException(etError, eri, QStringLiteral("PPDomainDataSetSvr"), eri + QStringLiteral(" 不是数据集"));
    // The cast needs no second test after the check above. Ownership passes from one pointer to
    // the other without a step that could throw between them.
    return std::unique_ptr<PPDomainDataSetSvr>(static_cast<PPDomainDataSetSvr*>(made.release()));
}

// Members are built in the order the class declares them: the data set first, then the listeners
// and the helpers. The current format, the busy count, the read-only flag and the event switch are
// declared after the helpers and are not yet set here, so a helper's constructor may store the
// service pointer but must not ask the service for those.
PPDomainDataSetSvr::PPDomainDataSetSvr(PPEntity* entity, const QString& code)
    : PPDataSetService(entity, code), dataSet_(std::make_unique<PCDataSet>(GetAttDef())),
      listeners_(std::make_unique<PCSet<PPDataSetEventListener>>(false)),
      blobs_(std::make_unique<PPDataSetBlobs>(this)), printing_(std::make_unique<PPDataSetPrinting>(this)),
      conditions_(std::make_unique<PPDataSetConditions>(this)), rows_(std::make_unique<PPDataSetRows>(this)),
      retrieval_(std::make_unique<PPDataSetRetrieval>(this)) {
    GetTKParser();
    // Called from a constructor, this runs the version of this class even when a derived class
    // overrides it. Field events are hooked only if the table is already open; otherwise
    // OnAfterOpen hooks them.
    reDirectFieldEvents(true);
    // The callback holds a bare pointer to the service, which is why the destructor takes it out
    // again.
    dataSet_->setDistinctRetrieve(
        [this](PCDataSet* dataSet, const QString& groupBy, const QString& orderBy, QVTable* destination) {
            distRetrieve(dataSet, groupBy, orderBy, destination);
        });
}

PPDomainDataSetSvr::~PPDomainDataSetSvr() {
    // Counting down keeps the indexes still to be visited valid when a listener leaves the list
    // while it is being detached.
    for (int i = listeners_->Count() - 1; i >= 0; --i)
        listeners_->Items(i)->setDataSetSvr(nullptr);
    // Cleared before the formats go, so an event raised while one of them is being destroyed finds
    // no current format to call.
    format_ = nullptr;
    // The last made first; each is taken out of the list before it goes, so its leaving finds
    // nothing to forget.
    while (!formats_.empty()) {
        std::unique_ptr<PPDataSetFormat> format = std::move(formats_.back());
        formats_.pop_back();
        format.reset();
    }
    // The table belongs to the data set, which is destroyed after the listener list and the
    // helpers. With the hooks left in place, an event raised by the table in between would enter a
    // service that is already partly gone.
    reDirectFieldEvents(false);
    dataSet_->setDistinctRetrieve(PCDistinctRetrieve());
}

void PPDomainDataSetSvr::retrieveBlobs() {
    blobs_->retrieveBlobs();
}

void PPDomainDataSetSvr::retrieveBlobByDS(const QString& eri, const QString& alias, const QString& paramID,
                                          const QString& paramValue, const QString& blobField, const QString& dir,
                                          const QString& file, const QString& code) {
    blobs_->retrieveBlobByDS(eri, alias, paramID, paramValue, blobField, dir, file, code);
}

void PPDomainDataSetSvr::retrieveURLField(const QString& dir, const QString& file, const QString& code,
                                          const QString& url) {
    blobs_->retrieveURLField(dir, file, code, url);
}

QString PPDomainDataSetSvr::loadFieldFile(const QString& fieldPath) {
    return blobs_->loadFieldFile(fieldPath);
}

void PPDomainDataSetSvr::Print(const QString& documentFormat, bool prompt) {
    printing_->Print(documentFormat, prompt);
}

void PPDomainDataSetSvr::PrintPreview(const QString& documentFormat) {
    printing_->PrintPreview(documentFormat);
}

void PPDomainDataSetSvr::SaveAs(const QString& documentFormat, QString& fileName) {
    printing_->SaveAll(documentFormat, fileName);
}

// The third argument serves to choose this overload, which goes to SaveShown, while the one with
// two arguments goes to SaveAll.
void PPDomainDataSetSvr::SaveAs(const QString& documentFormat, QString& fileName, const QString&) {
    printing_->SaveShown(documentFormat, fileName);
}

// The flag is stored even when there is no table or format to pass it to, so GetReadOnly answers
// the last value set here.
void PPDomainDataSetSvr::SetReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    if (QVTable* table = dataSet_->GetDS())
        table->setReadOnly(readOnly);
    if (format_)
        format_->SetReadOnly(readOnly);
}

bool PPDomainDataSetSvr::GetHasData() const {
    return dataSet_->GetHasData();
}

// ---- retrieval ----

void PPDomainDataSetSvr::Retrieve() {
    retrieval_->Retrieve();
}

void PPDomainDataSetSvr::Retrieve(const QString& aliasText) {
    retrieval_->Retrieve(aliasText);
}

void PPDomainDataSetSvr::RetrieveByIDs(const QString& ids) {
    retrieval_->RetrieveByIDs(ids);
}

void PPDomainDataSetSvr::distRetrieve(PCDataSet* dataSet, const QString& groupBy, const QString& orderBy,
                                      QVTable* destination) {
    retrieval_->distRetrieve(dataSet, groupBy, orderBy, destination);
}

void PPDomainDataSetSvr::retrieveSubDSdist(PCDataSet* subDataSet, QVTable* destination) {
    retrieval_->retrieveSubDSdist(subDataSet, destination);
}

void PPDomainDataSetSvr::clearRecords() {
    retrieval_->clearRecords();
}

// ---- rows ----

int PPDomainDataSetSvr::AddRow(int index) {
    // Tested before the guard below, which raises the count itself and would otherwise make every
    // call refuse. A listener that calls AddRow while a new row is being made gets -1.
    if (getIsBusy())
        return -1;
    Busy busy(this);
    QVTable* table = dataSet_->GetDS();
    // Ends an edit left open when a later step throws. A destructor that let an exception out
    // would end the program, hence the catch. Being declared after the busy guard and before the
    // controls guard, it runs once the controls guard has gone and while the service still counts
    // as busy.
    struct Restore {
        PCDataSet* dataSet;
        ~Restore() {
            try {
                dataSet->endEdit();
            } catch (...) {
                // The insert's own error is the one that passes on.
            }
        }
    } restore{dataSet_.get()};
    // An edit still open on the current record is finished before the position moves to the place
    // of the new row.
    dataSet_->endEdit();
    ControlsOff off(this);
    if (format_)
        format_->AcceptText();
    int recNo;
    // With 3 records, -1 and 4 append, while 3 inserts before the third record. An index equal to
    // the record count is therefore still an insert; the end is reached with a negative or larger
    // one.
    if (index < 0 || index > table->recordCount()) {
        if (table->readOnly())
            table->setReadOnly(false);
        table->append();
        recNo = table->recNo();
    } else {
        // Record numbers start at 1, so 0 is not a position that could be set; it means the top,
        // the same place as 1.
        if (index == 0)
            table->first();
        else
            table->setRecNo(index);
        table->insert();
        // Taken before the format is refreshed, so the answer does not depend on where the refresh
        // leaves the current record.
        recNo = table->recNo();
    }
    if (format_) {
        // The view is re-read first so that it knows the new row; then its first column, if it has
        // one, becomes the active one.
        format_->FreshData(true);
        if (PCStringList* columns = format_->GetColumnList(); columns->Count() > 0)
            format_->SetActiveColName(columns->Strings(0));
    }
    dataSet_->endEdit();
    off.end();
    return recNo;
}

// ---- the display format ----

void PPDomainDataSetSvr::SetCurFormat(PPDataSetFormat* format) {
    // The current format is a bare pointer into the owned list. Accepting a format from elsewhere
    // would leave a pointer whose lifetime the service does not control. Null passes without a
    // search.
    if (format && std::none_of(formats_.begin(), formats_.end(), [format](const auto& f) { return f.get() == format; }))
        throw PCException(etError, GetERI(), QStringLiteral("PPDomainDataSetSvr"),
                          QStringLiteral("没有发现指定的对象"));
    format_ = format;
}

void PPDomainDataSetSvr::RegisterFormat(PPDataSetFormat* format) {
    // A second registration must be ignored: two owning pointers to one format would destroy it
    // twice.
    if (!format || std::any_of(formats_.begin(), formats_.end(), [format](const auto& f) { return f.get() == format; }))
        return;
    formats_.emplace_back(format);
}

void PPDomainDataSetSvr::UnRegisterFormat(PPDataSetFormat* format) {
    // Done before the search, because a format the destructor has already taken out of the list
    // must be forgotten here as well.
    if (format_ == format)
        format_ = nullptr;
    const auto it =
        std::find_if(formats_.begin(), formats_.end(), [format](const auto& f) { return f.get() == format; });
    if (it == formats_.end())
        return; // the service is letting it go itself
    // The format is already being destroyed when it calls this. Erasing the entry while it still
    // owned the pointer would destroy the format again, so ownership is given up first.
    it->release();
    formats_.erase(it);
}

void PPDomainDataSetSvr::DisableControls() {
    if (QVTable* table = dataSet_->GetDS())
        table->disableControls();
    if (format_)
        format_->DisableControls();
}

void PPDomainDataSetSvr::EnableControls() {
    if (QVTable* table = dataSet_->GetDS())
        table->enableControls();
    if (format_)
        format_->EnableControls();
}

void PPDomainDataSetSvr::FreshData(bool reread) {
    if (format_)
        format_->FreshData(reread);
}

void PPDomainDataSetSvr::SetActiveColName(const QString& code) {
    if (format_)
        format_->SetActiveColName(code);
}

QString PPDomainDataSetSvr::GetActiveColName() {
    return format_ ? format_->GetActiveColName() : QString();
}

bool PPDomainDataSetSvr::GetFocused() {
    if (!format_ || !format_->GetFocus())
        return false;
    notify([](PPDataSetEventListener* l) { l->focusGot(); });
    return true;
}

void PPDomainDataSetSvr::SetFocus() {
    if (format_)
        format_->SetFocus(true);
}

QString PPDomainDataSetSvr::GetSelectedIDs() {
    return rows_->GetSelectedIDs();
}

QString PPDomainDataSetSvr::GetSelectedValues(const QString& code) {
    return rows_->GetSelectedValues(code);
}

QString PPDomainDataSetSvr::GetSelectedRecNo() {
    return rows_->GetSelectedRecNo();
}

void PPDomainDataSetSvr::SetSelectedRecNo(const QString& recNos) {
    rows_->SetSelectedRecNo(recNos);
}

// ---- listeners and events ----

int PPDomainDataSetSvr::GetListenerCount() const {
    return listeners_->Count();
}

PPDataSetEventListener* PPDomainDataSetSvr::GetListener(int index) const {
    return listeners_->Items(index);
}

void PPDomainDataSetSvr::addListener(PPDataSetEventListener* listener) {
    // Filed under the listener's ID text, whereas removeListener searches by the object itself.
    listeners_->Add(listener->GetObjectIDStr(), listener);
}

void PPDomainDataSetSvr::removeListener(PPDataSetEventListener* listener) {
    const int i = listeners_->IndexOfObject(listener);
    if (i < 0)
        throw PCException(etError, GetERI(), QStringLiteral("PPDomainDataSetSvr"),
                          QStringLiteral("没有发现指定的对象"));
    listeners_->Delete(i);
}

// Reading the count at each step keeps the index within the list when a handler adds or removes
// listeners. An exception from one listener ends the round, so those after it do not hear the
// event, and it passes on to whoever raised the event.
template <typename F> void PPDomainDataSetSvr::notify(F&& event) {
    for (int i = 0; i < listeners_->Count(); ++i) {
        PPDataSetEventListener* listener = listeners_->Items(i);
        if (listener->getEnabled())
            event(listener);
    }
}

void PPDomainDataSetSvr::reDirectFieldEvents(bool on) {
    QVTable* table = dataSet_ ? dataSet_->GetDS() : nullptr;
    if (!table)
        return;
    // Assigning replaces the handler set before, so hooking twice, as the constructor and
    // OnAfterOpen do, does not make an event arrive twice.
    if (on) {
        table->onDataChange = [this](QVTable&, QVField* field) { OnDataChange(field); };
        table->afterDelete = [this](QVTable&) { OnAfterDeleteRec(); };
        table->beforeDelete = [this](QVTable&) { OnBeforeDeleteRec(); };
        table->onNewRecord = [this](QVTable&) { OnNewRecord(); };
        table->afterInsert = [this](QVTable&) { OnafternewRecord(); };
        table->beforePost = [this](QVTable&) { OnBeforePost(); };
        table->afterOpen = [this](QVTable&) { OnAfterOpen(); };
    } else {
        table->onDataChange = nullptr;
        table->afterDelete = nullptr;
        table->beforeDelete = nullptr;
        table->onNewRecord = nullptr;
        table->afterInsert = nullptr;
        table->beforePost = nullptr;
        table->afterOpen = nullptr;
    }
    hookFields(on);
}

void PPDomainDataSetSvr::hookFields(bool on) {
    QVTable* table = dataSet_->GetDS();
    // Fields are touched only on an open table. That is why opening has to run the hooking again:
    // a call made before it reaches the table's events but not the fields'.
    if (!table || !table->active())
        return;
    for (int i = 0; i < table->fieldCount(); ++i) {
        QVField* field = table->field(i);
        if (on) {
            // The validate event stands for "before the change" and the change event for "after".
            // The value that comes with the validate event is not passed on; listeners get the
            // field alone.
            field->onValidate = [this](QVField& f, const PCVariant&) { OnBeforeFieldChange(&f); };
            field->onChange = [this](QVField& f) { OnAfterFieldChange(&f); };
        } else {
            field->onValidate = nullptr;
            field->onChange = nullptr;
        }
    }
}

// Both the flag and the hooks are needed. The hooks silence the table and its fields, afterOpen
// included, while AttendeePrompt is not a table event and looks at the flag. Switching on again
// also hooks the fields of a table that was opened in the meantime.
void PPDomainDataSetSvr::setEventEnabled(bool enabled) {
    eventEnabled_ = enabled;
    reDirectFieldEvents(enabled);
}

void PPDomainDataSetSvr::OnDataChange(QVField* field) {
    if (!eventEnabled_)
        return;
    if (format_)
        format_->DataChange(this, field);
    // Three full rounds, not three calls per listener. With listeners A and B the order is A
    // before, B before, A change, B change, A after, B after, so the whole first stage is over
    // before the second begins.
    notify([field](PPDataSetEventListener* l) { l->beforedataChange(field); });
    notify([field](PPDataSetEventListener* l) { l->dataChange(field); });
    notify([field](PPDataSetEventListener* l) { l->afterdataChange(field); });
}

void PPDomainDataSetSvr::OnBeforePost() {
    if (eventEnabled_)
        notify([](PPDataSetEventListener* l) { l->beforePost(); });
}

void PPDomainDataSetSvr::OnBeforeDeleteRec() {
    if (!eventEnabled_)
        return;
    // Noted now because after the deletion the current record is another one or none.
    // OnAfterDeleteRec hands this ID to the listeners.
    deletingRecID_ = dataSet_->GetCurRecID();
    notify([](PPDataSetEventListener* l) { l->beforeDeleteRec(); });
}

void PPDomainDataSetSvr::OnAfterDeleteRec() {
    if (eventEnabled_)
        notify([this](PPDataSetEventListener* l) { l->afterDeleteRec(deletingRecID_); });
}

void PPDomainDataSetSvr::OnNewRecord() {
    // The focus is asked for first, before the controls go off. If something below throws, the
    // guards undo themselves in reverse order: controls, busy count, focus.
    FocusBack back(this);
    Busy busy(this);
    ControlsOff off(this);
    // A blank key list stops the insert before any listener hears of the new row.
    if (qv::trimStr(dataSet_->GetIDCols()).isEmpty())
        throw PPException(QStringLiteral("(*必须指定数据集的主键才能插入行*)") + GetERI(), nullptr);
    // Listeners get the row while it is still unposted, so values they set here go in with the
    // post that follows.
    if (eventEnabled_)
        notify([](PPDataSetEventListener* l) { l->onNewRecord(); });
    // Ended by hand so that the focus is back before the row is posted, not only when the handler
    // returns.
    back.end();
    // The new row is posted inside the insert that makes it.
    dataSet_->endEdit();
    off.end();
}

void PPDomainDataSetSvr::OnafternewRecord() {
    FocusBack back(this);
    Busy busy(this);
    ControlsOff off(this);
    if (eventEnabled_) {
        // Read once before the round, so the listeners are given the same ID even if one of them
        // moves the current record.
        const QString id = dataSet_->GetCurRecID();
        notify([&id](PPDataSetEventListener* l) { l->afternewRecord(id); });
    }
    off.end();
    back.end();
}

void PPDomainDataSetSvr::OnBeforeFieldChange(QVField* field) {
    if (!field)
        return;
    // The event switch is not tested here or in OnAfterFieldChange; these two are silenced by
    // hookFields taking the handlers off the fields. Only listeners that care for the field name
    // are called.
    const QString name = field->name();
    notify([field, &name](PPDataSetEventListener* l) {
        if (l->isCaredField(name))
            l->beforeFieldChange(field);
    });
}

void PPDomainDataSetSvr::OnAfterFieldChange(QVField* field) {
    if (!field)
        return;
    const QString name = field->name();
    notify([field, &name](PPDataSetEventListener* l) {
        if (l->isCaredField(name))
            l->afterFieldChange(field);
    });
}

void PPDomainDataSetSvr::OnAfterOpen() {
    // Hooked before the listeners are told, so a field they change in afterRetrieve already raises
    // its change events.
    reDirectFieldEvents(true);
    notify([](PPDataSetEventListener* l) { l->afterRetrieve(); });
}

void PPDomainDataSetSvr::OnBeforeRetrieve() {
    notify([](PPDataSetEventListener* l) { l->beforeRetrieve(); });
}

void PPDomainDataSetSvr::OnColEnter(PPDataSetFormatColumn* column, const QString& fieldName) {
    notify([column, &fieldName](PPDataSetEventListener* l) {
        if (l->isCaredField(fieldName))
            l->colEnter(column);
    });
    // Set after the round and whether or not a listener cares for the field. During colEnter the
    // member therefore still names the column entered before; OnColExit leaves it as it is.
    CurColumn = column;
}

void PPDomainDataSetSvr::OnColExit(PPDataSetFormatColumn* column, const QString& fieldName) {
    notify([column, &fieldName](PPDataSetEventListener* l) {
        if (l->isCaredField(fieldName))
            l->colExit(column);
    });
}

void PPDomainDataSetSvr::AttendeePrompt(const QString& fieldName) {
    if (!eventEnabled_)
        return;
    // The name is evaluated as a formula, so the parsers decide what it yields. One value is
    // shared by the round: a caring listener sees what an earlier one made of it, and nothing is
    // written back to the field here.
    QString value = VariantToStr(GetValues(fieldName));
    QVField* field = dataSet_->GetDS()->findField(qv::trimStr(fieldName));
    notify([&](PPDataSetEventListener* l) {
        if (l->isCaredField(fieldName))
            l->PromptButtonClicked(field, value);
    });
}

// ---- formulas ----

PCExpTkParserList PPDomainDataSetSvr::parserList() {
    // The order is the data set's names, the service's, the login's, the metadata manager's, then
    // the registered ones. The enterprise's server is asked for its session only when the metadata
    // manager already holds one, so a formula can also be evaluated before a login, without the
    // login's names.
    PCExpTkParserList list{dataSet_->GetTKParser(), GetTKParser()};
    // The login's names once the enterprise's manager holds a session.
    if (Marketplace)
        if (PPMetaDataMngrCOMP* manager = Marketplace->GetMetaDataMngrCOMP(GetERI()))
            if (manager->getSession())
                if (const std::shared_ptr<PCLoginSession> session =
                        PPEnterpriseServer::of(GetERI()).GetFacade()->GetSession())
                    list << session->getTKParser();
    if (GetEntity() && GetEntity()->GetMetaDataMngr())
        if (PCExpTkParser* metaData = GetEntity()->GetMetaDataMngr()->GetTKParser())
            list << metaData;
    // Removed parsers are taken out before the registered ones are added. A parser found in both
    // lists therefore stays in use, but at the end of the order instead of its old place.
    for (PCExpTkParser* removed : removedParsers_)
        list.removeAll(removed);
    for (PCExpTkParser* registered : registeredParsers_)
        if (!list.contains(registered))
            list << registered;
    return list;
}

PCVariant PPDomainDataSetSvr::GetValues(const QString& formula) {
    // Put together afresh for each evaluation, so a login or a parser registered since the last
    // call counts at once.
    PCExpTkParserList list = parserList();
    PCExpression expression;
    return expression.GetValueOfExp(formula, &list);
}

PPExpTkParserDataSetSvr* PPDomainDataSetSvr::GetTKParser() {
    if (!tkParser_)
        tkParser_ = std::make_unique<PPExpTkParserDataSetSvr>(this);
    return tkParser_.get();
}

PCVariant PPDomainDataSetSvr::GetValueOfToken(const QString& token, PCVariantArray& args, bool& handled) {
    // Names are compared trimmed and in upper case, so " selectedSum" is found as SELECTEDSUM. The
    // flag is set to true in advance and taken back only at the end, so a branch that answers just
    // returns its value.
    const QString name = qv::upTrim(token);
    handled = true;
    if (name == QLatin1String("_DSALIASPATH"))
        return AliasPath;
    if (name == QLatin1String("_DSFORMATPATH"))
        return FormatPath;
    if (name == QLatin1String("_ATTID")) {
        // The code is completed to a full ERI from this service's entity, but the entity is then
        // looked up by that ERI, since the argument may point to another one.
        const QString eri = GetEntity()->AttFullERI(VariantToStr(args.arg(0)));
        PPEntity* entity = Marketplace->GetEntityByERI(eri);
        return entity->GetAttDefByCode(eri)->GetAttID();
    }
    if (name == QLatin1String("SELECTEDSUM"))
        return selectedSum(args);
    if (name == QLatin1String("SELECTEDVALUES"))
        return selectedValues(args);
    // Has to stand before the branches that call the server. A new name that reaches the server
    // belongs in this condition too, or it would be answered even while serverNames_ is off.
    if (!serverNames_ &&
        (name == QLatin1String("GETGRAPHFIELDCONTENT") || name == QLatin1String("GETBLOBLEFIELDCONTENT") ||
         name == QLatin1String("DBSQLVALUE") || name == QLatin1String("SCRIPTVALUE")))
        throw PPException(QStringLiteral("条件值中不能使用服务器函数:") + token, nullptr);
    if (name == QLatin1String("GETGRAPHFIELDCONTENT")) {
        PPEnterpriseServer& server = PPEnterpriseServer::of(GetERI());
        // With four arguments the first is the ERI to read from. Three arguments (a, b, c) become
        // (own ERI, a, b, c), and two (a, b) become (own ERI, a, b, empty text). The server is
        // chosen by the service's own ERI in each case.
        switch (args.size()) {
        case 4:
            return server.GetFacade()->getGraphFieldContent(VariantToStr(args[0]), VariantToStr(args[1]),
                                                            VariantToStr(args[2]), VariantToStr(args[3]));
        case 3:
            return server.GetFacade()->getGraphFieldContent(GetERI(), VariantToStr(args[0]), VariantToStr(args[1]),
                                                            VariantToStr(args[2]));
        case 2:
            return server.GetFacade()->getGraphFieldContent(GetERI(), VariantToStr(args[0]), VariantToStr(args[1]),
                                                            QString());
        default:
            throw PPException(token + QStringLiteral("参数数量不合法"), nullptr);
        }
    }
    if (name == QLatin1String("GETBLOBLEFIELDCONTENT")) {
        PPEnterpriseServer& server = PPEnterpriseServer::of(GetERI());
        const QString noFileName; // the server's answer names the file
        // The counts mean something else than for GETGRAPHFIELDCONTENT: here three arguments
        // already start with an ERI, and two use the service's own.
        switch (args.size()) {
        case 3:
            return server.GetFacade()->getBlobFieldContent(VariantToStr(args[0]), VariantToStr(args[1]),
                                                           VariantToStr(args[2]), noFileName);
        case 2:
            return server.GetFacade()->getBlobFieldContent(GetERI(), VariantToStr(args[0]), VariantToStr(args[1]),
                                                           noFileName);
        default:
            throw PPException(token + QStringLiteral("参数数量不合法"), nullptr);
        }
    }
    if (name == QLatin1String("DBSQLVALUE"))
        return PPEnterpriseServer::of(GetERI()).GetFacade()->DBSQLVALUE(GetERI(), VariantToStr(args.arg(0)));
    if (name == QLatin1String("SCRIPTVALUE"))
        return PPEnterpriseServer::of(GetERI()).GetFacade()->ScriptValue(GetERI(), VariantToStr(args.arg(0)));
    // Tells the caller that the name is not one of the service's own; the empty value is then no
    // answer.
    handled = false;
    return PCVariant();
}

PCVariant PPDomainDataSetSvr::selectedSum(PCVariantArray& args) {
    const QString expression = VariantToStr(args.arg(0));
    // The selected record numbers, such as "2~5", become a list that limits the sum to those
    // records. The expression is evaluated by the data set, not through GetValues as in
    // selectedValues.
    PCStringList rows(GetSelectedRecNo());
    return dataSet_->GetAggValue(dataSet_->GetDS(), QStringLiteral("SUM"), expression, &rows);
}

PCVariant PPDomainDataSetSvr::selectedValues(PCVariantArray& args) {
    const QString formula = VariantToStr(args.arg(0));
    // Arguments after the formula are optional: a comma separates, nothing is quoted and repeats
    // are kept unless the call says otherwise.
    const QString separator = args.size() >= 2 ? VariantToStr(args[1]) : QStringLiteral(",");
    const bool quoted = args.size() >= 3 && args[2].toBool();
    const bool distinct = args.size() >= 4 && args[3].toBool();
    if (qv::trimStr(formula).isEmpty())
        return PCVariant();
    const PCStringList rows(GetSelectedRecNo());
    PCStringList values(QString(), separator);
    QVTable* table = dataSet_->GetDS();
    for (int i = 0; i < rows.Count(); ++i) {
        // GetValues works on the current record, so each selected row is made current before the
        // formula is evaluated.
        table->setRecNo(qv::trimStr(rows.Strings(i)).toInt());
        const QString text = VariantToStr(GetValues(formula));
        // Blank results are left out and leave no empty place between separators. Trimming serves
        // the test alone; a kept value keeps its spaces.
        if (qv::trimStr(text).isEmpty())
            continue;
        bool seen = false;
        // Without the distinct flag the loop does not run and the value is added. With it, case is
        // ignored and the first spelling stays: the values A, a, B give "A,B", against "A,a,B"
        // without the flag.
        for (int j = 0; distinct && j < values.Count() && !seen; ++j)
            seen = values.Strings(j).compare(text, Qt::CaseInsensitive) == 0;
        if (!seen)
            values.Add(text);
    }
    return quoted ? values.GetQuotedString() : values.GetSeparatorString();
}

// ---- rows, focus and events reported by the format ----
// Row operations.

void PPDomainDataSetSvr::FocusLast() {
    rows_->FocusLast();
}

QWidget* PPDomainDataSetSvr::GetControl() {
    return rows_->GetControl();
}

void PPDomainDataSetSvr::ScrollToRec(int recNo) {
    rows_->ScrollToRec(recNo);
}

PCStringList* PPDomainDataSetSvr::GetEditableColsList() {
    return rows_->GetEditableColsList();
}

void PPDomainDataSetSvr::SetPromptButton(const QString& columns) {
    rows_->SetPromptButton(columns);
}

void PPDomainDataSetSvr::SetFormatFilter(const QString& filter) {
    rows_->SetFormatFilter(filter);
}

int PPDomainDataSetSvr::PointToRow(const QPoint& point) {
    return rows_->PointToRow(point);
}

void PPDomainDataSetSvr::DeleteRow(int recNo) {
    rows_->DeleteRow(recNo);
}

QString PPDomainDataSetSvr::GetXMLData() {
    return rows_->GetXMLData();
}

void PPDomainDataSetSvr::SetXMLData(const QString& text) {
    rows_->SetXMLData(text);
}

bool PPDomainDataSetSvr::GetControlsDisabled() {
    return rows_->GetControlsDisabled();
}

void PPDomainDataSetSvr::SetControlsDisabled(bool disabled) {
    rows_->SetControlsDisabled(disabled);
}

void PPDomainDataSetSvr::RegisterTKParser(PCExpTkParser* parser) {
    rows_->RegisterTKParser(parser);
}

void PPDomainDataSetSvr::UnRegisterTKParser(PCExpTkParser* parser) {
    rows_->UnRegisterTKParser(parser);
}

void PPDomainDataSetSvr::setEnableDelete(bool on) {
    rows_->setEnableDelete(on);
}

void PPDomainDataSetSvr::setEnableInsert(bool on) {
    rows_->setEnableInsert(on);
}

void PPDomainDataSetSvr::setEnableEdit(bool on) {
    rows_->setEnableEdit(on);
}

// ---- preparing the conditions ----

QString PPDomainDataSetSvr::preparedParams(PCDataSet* dataSet) {
    return conditions_->preparedParams(dataSet);
}

void PPDomainDataSetSvr::PrepareParams(QString& params) {
    conditions_->PrepareParams(params);
}

QString PPDomainDataSetSvr::ReplaceSysValue(const QString& text) {
    return conditions_->ReplaceSysValue(text);
}

// Differs from ReplaceSysValue in name by the case of one letter, yet counts positions in another
// unit. The two must not be exchanged.
QString PPDomainDataSetSvr::replaceSysValue(const QString& text) {
    return conditions_->replaceSysValue(text);
}

void PPDomainDataSetSvr::ReplaceColParamValue(const XMLNode& group) {
    conditions_->ReplaceColParamValue(group);
}

QString PPDomainDataSetSvr::TestParams(PCDataSetParams* params) {
    return conditions_->TestParams(params);
}

QString PPDomainDataSetSvr::GetFieldExpression(const QString& code) {
    return conditions_->columnValueList(code);
}

QString PPDomainDataSetSvr::PromptForConditions(bool allParams) {
    return conditions_->PromptForConditions(allParams);
}

// ---- the server ----

QString PPDomainDataSetSvr::RetrieveDS(const QString& params) {
    // The ERI serves twice: it picks the enterprise's server and names the data set in the
    // request. The parameter text is sent as given, so it has to be prepared beforehand.
    const QString eri = GetERI();
    return PPEnterpriseServer::of(eri).GetFacade()->RetrieveDS(eri, params);
}

QString PPDomainDataSetSvr::RetrieveDSByID(const QString& params, const QString& ids) {
    const QString eri = GetERI();
    return PPEnterpriseServer::of(eri).GetFacade()->RetrieveDSByID(eri, params, ids);
}

QString PPDomainDataSetSvr::RetrieveDSOf(const QString& eri, const QString& params) {
    // The server is picked by the given ERI, not the service's own, so the request goes to the
    // enterprise that ERI belongs to.
    return PPEnterpriseServer::of(eri).GetFacade()->RetrieveDS(eri, params);
}

namespace {

// Building this constant at program start enters the class under its name, together with a maker
// that uses the constructor taking entity and code. Nothing else refers to the constant, and the
// text must stay the same as the name the class is asked for by.
const PPClassRegistration registration("PPDomainDataSetSvr", PPMakeWithCode<PPDomainDataSetSvr>);

} // namespace
