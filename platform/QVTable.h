#pragma once
// The in-memory table: a cursor over rows held in a QVTableStore. It gives fields with the
// system's type codes, record states with original values (the change log), navigation by
// record number, edit/insert/post/cancel/delete, named indexes with descending and
// case-insensitive fields and grouping levels, the filter language, maintained aggregates,
// clones sharing the rows, locate and nearest-key search, events, and packets.
#include "platform/QVTableStore.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <memory>

class QVTable;
class QVTableExpr;

enum class QVTableState { Inactive, Browse, Edit, Insert };

// Position of the current record in its group at one grouping level.
enum QVGroupPos { QVGroupMiddle = 0, QVGroupFirst = 1, QVGroupLast = 2 };

enum QVLocateOption { QVLocateCaseInsensitive = 1, QVLocatePartialKey = 2 };

class QVField {
public:
    QVField(QVTable& table, int index, const QVFieldDef& def);

    QVTable& table() const { return table_; }
    int index() const { return index_; }
    const QString& name() const { return def_.name; }
    QVFieldType type() const { return def_.type; }
    int typeCode() const { return int(def_.type); }
    int size() const { return def_.size; }
    int precision() const { return def_.precision; }
    bool required() const { return def_.required; }
    void setRequired(bool on) { def_.required = on; }
    bool readOnly() const { return def_.readOnly; }
    void setReadOnly(bool on) { def_.readOnly = on; }
    bool calculated() const { return def_.calculated; }
    quint8 providerFlags() const { return def_.providerFlags; }
    void setProviderFlags(quint8 flags) { def_.providerFlags = flags; }
    bool inUpdate() const { return def_.providerFlags & QVInUpdate; }
    bool inWhere() const { return def_.providerFlags & QVInWhere; }
    bool inKey() const { return def_.providerFlags & QVInKey; }
    bool isBlob() const { return qvft::isBlob(def_.type); }
    // Neither the field nor its table is read-only.
    bool canModify() const;
    const QVFieldDef& def() const { return def_; }

    // Value on the current record (the edit buffer while editing or inserting).
    bool isNull() const;
    PCVariant value() const;
    QString asString() const;
    qint64 asInteger() const;
    double asFloat() const;
    bool asBoolean() const;
    QByteArray asBytes() const;
    // Value of the record when it was loaded or last merged (null for an inserted record).
    PCVariant oldValue() const;
    // The value where the record changed the field (every value of an inserted record),
    // unassigned where it did not.
    PCVariant newValue() const;

    // Setting needs edit or insert state; the value is converted to the field's type.
    void setValue(const PCVariant& v);
    void setAsString(const QString& text);
    void setAsBytes(const QByteArray& bytes);
    void clear() { setValue(PCVariant::null()); }

    // Before a new value is stored (raise to refuse it), and after.
    std::function<void(QVField&, const PCVariant& newValue)> onValidate;
    std::function<void(QVField&)> onChange;

    // How the field is shown and typed: a display format (a float pattern such as "#,##0.00",
    // or a date pattern such as "yyyy-mm-dd"), the format a number is edited in, and an edit
    // mask ("0000/00/00;1; "). The table keeps them for whoever shows the field; it never
    // applies them itself.
    QString displayFormat;
    QString editFormat;
    QString editMask;
    // Whoever shows the field may take over its texts: the text shown (display: for showing,
    // not for editing) and the text typed. Without a handler the field's own text is used.
    std::function<void(QVField&, QString& text, bool display)> onGetText;
    std::function<void(QVField&, const QString& text)> onSetText;
    // The text through the get-text handler, else asString.
    QString text(bool display = true);
    // The text through the set-text handler, else setAsString.
    void setText(const QString& text);

private:
    friend class QVTable;
    QVTable& table_;
    int index_;
    QVFieldDef def_;
};

struct QVIndexDef {
    QString name;
    QString fields;          // "A;B"
    QString descFields;      // the fields of `fields` sorted descending
    QString caseInsFields;   // the text fields of `fields` compared without case
    bool descending = false; // every field descending
    bool caseInsensitive = false;
    int groupingLevel = 0;
};

class QVAggregate {
public:
    const QString& name() const { return name_; }
    const QString& expression() const { return expression_; }
    const QString& indexName() const { return indexName_; }
    void setIndexName(const QString& n);
    int groupingLevel() const { return level_; }
    bool active() const { return active_; }
    void setActive(bool on);
    // Over the rows that pass the filter: all of them at level 0, else the group of the
    // current record; null when not in use (table aggregates off, another index current).
    PCVariant value() const;

private:
    friend class QVTable;
    QVAggregate(QVTable& t, const QString& name, const QString& expr, const QString& index, int level);
    QVTable& table_;
    QString name_, expression_, indexName_;
    int level_;
    bool active_ = false;
    mutable std::unique_ptr<QVTableExpr> expr_;
    mutable quint64 cacheVersion_ = 0, cacheGen_ = 0;
    mutable qint64 cacheFrom_ = -1, cacheTo_ = -1;
    mutable PCVariant cache_;
};

class QVTable {
public:
    using Event = std::function<void(QVTable&)>;

    QVTable();
    ~QVTable();
    QVTable(const QVTable&) = delete;
    QVTable& operator=(const QVTable&) = delete;

    // --- structure -----------------------------------------------------------------------
    std::vector<QVFieldDef>& fieldDefs() { return fieldDefs_; }
    QVFieldDef& addFieldDef(const QString& name, QVFieldType type, int size = 0, bool required = false,
                            int precision = 0);
    void clearFieldDefs();
    // New empty rows from the field definitions; opens the table.
    void createTable();
    void open();
    void close();
    bool active() const { return state_ != QVTableState::Inactive; }
    // Removes every row without logging.
    void emptyTable();
    void reserve(quint32 rows);

    int fieldCount() const { return int(fields_.size()); }
    QVField* field(int i) const { return fields_.at(size_t(i)).get(); }
    QVField* findField(QStringView name) const;
    QVField& fieldByName(QStringView name) const; // raises "Field 'X' not found"
    QStringList fieldNames() const;

    // --- cursor --------------------------------------------------------------------------
    int recordCount();
    bool isEmpty() { return recordCount() == 0; }
    int recNo();
    void setRecNo(int no);
    void first();
    void last();
    void next();
    void prior();
    int moveBy(int distance);
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }

    // --- state and editing ---------------------------------------------------------------
    QVTableState state() const { return state_; }
    bool editing() const { return state_ == QVTableState::Edit || state_ == QVTableState::Insert; }
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool on) { readOnly_ = on; }
    void append();
    void insert();
    void edit();
    void post();
    void cancel();
    void deleteRecord();
    // Posts a pending edit or insert.
    void checkBrowseMode();
    bool modified() const { return modified_; }

    // --- change log ----------------------------------------------------------------------
    QVRecordStatus updateStatus();
    bool logChanges() const;
    void setLogChanges(bool on);
    int changeCount() const;
    void mergeChangeLog();
    void cancelUpdates();
    bool revertRecord();

    // --- indexes -------------------------------------------------------------------------
    const std::vector<QVIndexDef>& indexDefs() const { return indexDefs_; }
    void addIndex(const QVIndexDef& def);
    void addIndex(const QString& name, const QString& fields, const QString& descFields = QString(),
                  const QString& caseInsFields = QString(), int groupingLevel = 0);
    QVIndexDef* findIndex(const QString& name);
    void deleteIndex(const QString& name);
    void clearIndexDefs();
    const QString& indexName() const { return indexName_; }
    void setIndexName(const QString& name); // "" gives the natural order
    const QString& indexFieldNames() const { return indexFieldNames_; }
    void setIndexFieldNames(const QString& fields);
    int groupingLevel() const;
    // QVGroupFirst / QVGroupLast bits of the current record at a grouping level (1..).
    int groupState(int level);

    // --- filter --------------------------------------------------------------------------
    const QString& filter() const { return filterText_; }
    void setFilter(const QString& text);
    bool filtered() const { return filtered_; }
    void setFiltered(bool on);
    bool filterCaseInsensitive() const { return filterCI_; }
    void setFilterCaseInsensitive(bool on);

    // --- aggregates ----------------------------------------------------------------------
    QVAggregate& addAggregate(const QString& name, const QString& expression, const QString& indexName = QString(),
                              int groupingLevel = 0);
    QVAggregate* findAggregate(const QString& name) const;
    const std::vector<std::unique_ptr<QVAggregate>>& aggregates() const { return aggregates_; }
    void clearAggregates();
    bool aggregatesActive() const { return aggregatesActive_; }
    void setAggregatesActive(bool on) { aggregatesActive_ = on; }

    // --- clones and copies ---------------------------------------------------------------
    // Shares the rows of another open table with a cursor of its own. Reset: no index, no
    // filter, not read-only; otherwise those are taken over.
    void cloneCursor(QVTable& source, bool reset = true);
    // Replaces structure and rows (with the change log) by a copy of another table's.
    void copyFrom(QVTable& source);
    bool sharesRowsWith(const QVTable& other) const { return store_ && store_ == other.store_; }

    // --- search --------------------------------------------------------------------------
    // Fields separated by ";"; one value per field. Searches the visible rows from the first.
    bool locate(const QString& fields, const QList<PCVariant>& values, int options = 0);
    PCVariant lookup(const QString& fields, const QList<PCVariant>& values, const QString& resultField);
    // On the current index: the first record whose leading key fields equal the values.
    bool findKey(const QList<PCVariant>& values);
    // On the current index: the first record at or after the values.
    void findNearest(const QList<PCVariant>& values);

    // --- packets -------------------------------------------------------------------------
    QByteArray saveToBytes();
    // Replaces structure and content; on a bad packet the table is left closed.
    void loadFromBytes(const QByteArray& packet);

    // --- bulk loading --------------------------------------------------------------------
    // Appends a record of values without events or logging (data as loaded); fields beyond
    // the list stay null.
    void appendLoaded(const QList<PCVariant>& values);

    // --- events --------------------------------------------------------------------------
    Event beforeOpen, afterOpen, beforeClose, afterClose;
    Event beforeScroll, afterScroll;
    Event beforeInsert, afterInsert, beforeEdit, afterEdit;
    Event beforePost, afterPost, beforeCancel, afterCancel, beforeDelete, afterDelete;
    Event onNewRecord;
    // The record or a field (nullptr: the whole record or position) changed; deferred while
    // controls are disabled and sent once when they are enabled again.
    std::function<void(QVTable&, QVField*)> onDataChange;
    void disableControls() { ++disabled_; }
    void enableControls();
    bool controlsDisabled() const { return disabled_ > 0; }

    // --- for the provider, packets and the loader ----------------------------------------
    QVTableStore& store() const;
    std::shared_ptr<QVTableStore> sharedStore() const { return store_; }
    // Slot of the current record, -1 when none.
    qint64 currentSlot();
    // Bytes held by the rows and this cursor.
    size_t memoryUsed() const;

private:
    friend class QVField;
    friend class QVAggregate;
    friend class QVTableLoader;
    friend class QVTablePacket;
    struct Key {
        int col;
        bool desc;
        bool ci;
    };

    void checkActive() const;
    void checkCanModify() const;
    void buildFields();
    void openStore(std::shared_ptr<QVTableStore> store);
    void resetCursor();
    // The rows this cursor shows, in its order.
    const std::vector<quint32>& view();
    bool plainView() const { return keys_.empty() && !(filtered_ && filterExpr_); }
    void syncView();
    void rebuildView();
    void sortView();
    bool passes(quint32 slot) const;
    int compareSlots(quint32 a, quint32 b, size_t keyCount) const;
    bool lessSlot(quint32 a, quint32 b) const;
    void compileIndex();
    void applyIndex(const QString& name, const QString& fields);
    void compileFilter();
    void moveTo(qint64 pos, bool scrollEvents = true);
    void dataChanged(QVField* f);
    PCVariant bufferValue(int col) const;
    void setFieldValue(QVField& f, const PCVariant& v);
    int compareKey(quint32 slot, const QList<PCVariant>& values, size_t n) const;
    void groupRange(int level, qint64& from, qint64& to);
    void beginInsert(bool appending);

    std::vector<QVFieldDef> fieldDefs_;
    std::shared_ptr<QVTableStore> store_;
    std::vector<std::unique_ptr<QVField>> fields_;
    QVTableState state_ = QVTableState::Inactive;
    bool readOnly_ = false;

    // cursor
    std::vector<quint32> view_;
    quint64 viewVersion_ = 0, viewLayout_ = 0;
    quint64 viewGen_ = 0; // bumped whenever order or filter change the view
    qint64 pos_ = 0;      // place in the view
    qint64 curSlot_ = -1; // record the cursor stands on
    bool bof_ = true, eof_ = true;

    // editing
    std::vector<PCVariant> buf_;
    bool modified_ = false;
    qint64 insertBefore_ = -1; // slot before which an insert goes; -1 appends

    // order and filter
    std::vector<QVIndexDef> indexDefs_;
    QString indexName_, indexFieldNames_;
    std::vector<Key> keys_;
    int groupingLevel_ = 0;
    QString filterText_;
    bool filtered_ = false, filterCI_ = false;
    std::unique_ptr<QVTableExpr> filterExpr_;

    std::vector<std::unique_ptr<QVAggregate>> aggregates_;
    bool aggregatesActive_ = false;

    int disabled_ = 0;
    bool pendingChange_ = false;
};

// The guard of a walk over a table's rows: the table's bound controls stop updating while it
// lives, and when it goes, errors included, the cursor goes back to the row it stood on (unless
// the walk only needs the controls off) and the controls update again. A null table is none.
class QVWalkGuard {
public:
    enum Mode { KeepRow, ControlsOnly };
    explicit QVWalkGuard(QVTable* table, Mode mode = KeepRow);
    ~QVWalkGuard();
    QVWalkGuard(const QVWalkGuard&) = delete;
    QVWalkGuard& operator=(const QVWalkGuard&) = delete;
    // The row the table stood on (0: none, or the row is not kept).
    int recNo() const { return recNo_; }

private:
    QVTable* table_;
    int recNo_ = 0;
};

// Fills a table with loaded rows column by column, without events or logging: the fast path
// for packets and query results.
class QVTableLoader {
public:
    explicit QVTableLoader(QVTable& table);
    ~QVTableLoader();
    void setNull(int col);
    void setInt(int col, qint64 v);
    void setDouble(int col, double v); // date-times as serials
    void setText(int col, QStringView v);
    void setBytes(int col, const QByteArray& v);
    void setValue(int col, const PCVariant& v);
    // Finishes the row and starts the next.
    void commit();

private:
    QVTable& table_;
    QVTableStore& store_;
    qint64 slot_ = -1;
    void ensureSlot();
};
