#pragma once
// One data set of an edit form (the document header, its lines, ...), with the column behaviour
// that a save needs besides the rows: attachment columns written to files, and reference columns
// that copy a value of another edited data set. While the connection writes its inserts it is the
// connection's edited data set, and takes the IDs the database generates for its new rows.
#include "appserver/base/ASNewIDReceiver.h"
#include "core/base/PCSet.h"
#include "core/base/XMLNode.h"
#include "platform/PCVariant.h"

#include <QHash>
#include <QString>

#include <memory>
#include <vector>

class ASDataSetSvr;
class ASEditDataSet;
class ASEditSvr;
class QVTable;

// What an edit form's definition says of one of its edited data sets: read once per definition
// and shared by every edit service made from it (ASEditSvr keeps it with the definition, so a
// changed definition is read anew).
struct ASEditDataSetDef {
    // An ATTENDEE with a content field and a path formula: a column whose content goes to a file.
    struct Attachment {
        int position = 0; // among the elements of ATTENDEES
        QString codeCol, contentField, filePathExp;
        bool isImage = false, notSaveInField = false;
    };
    // A COL of REFCOLS naming both columns.
    struct RefColumn {
        int position = 0; // among the elements of REFCOLS
        QString refColCode, colCode;
        int sourceIndex = 0;
    };
    // The DATASET element at that position among all DATASET elements of EDITDS.
    ASEditDataSetDef(const XMLNode& node, int defIndex);

    XMLNode node;
    int defIndex = 0;
    QString eri; // as written, relative to the edit form
    QString code, type, alias;
    bool saveToDB = true;
    std::vector<Attachment> attachments;
    std::vector<RefColumn> refColumns;
};

// An attachment or picture column of an edited data set: its content goes to a file whose path a
// formula over the row gives, below the enterprise's data folder.
class ASEditDataSetAttachment {
public:
    ASEditDataSetAttachment(ASEditDataSet* owner, const ASEditDataSetDef::Attachment& def);

    // The file of the data set's current row: the formula's text as a path below the enterprise's
    // data folder, whose folder exists afterwards. "没有制定附件或图片文件名称" for an empty text,
    // "无法创建数据文件路径" + folder for a folder that cannot be made or lies outside.
    QString GetFilePath();
    // Writes the content of every row to its file, or deletes the file of a row without content
    // code or of a deleted row.
    void SaveFiles();

    QString CodeCol;
    QString ContentField;
    QString FilePathExp;
    bool IsImage = false;
    bool NotSaveInField = false;
    ASEditDataSet* OwnerDataSet;

private:
    // What one pass over the rows found: the data folder is made once, and a path text that rows
    // share (as a rule their folder) is confined once.
    struct Paths {
        bool rootMade = false;
        QHash<QString, QString> confined;
    };
    QString filePath(Paths* pass);
    void saveRow(QVTable& table, Paths& pass);
    void deleteFilesOfDeletedRows(Paths& pass);
};

// A column of an edited data set that takes its value from a column of another one (as a rule the
// header's ID or number copied into every line).
class ASEditRefValues {
public:
    ASEditRefValues(ASEditDataSet* owner, const ASEditDataSetDef::RefColumn& def);

    // From the header (position 0) at its current row into every row of the own data set; only
    // for a source DefIndex of 0.
    void FillFromFirstDataSet();
    // A column of the data set with that DefIndex changed from old to new: every row of the own
    // data set that held the old value takes the new one (every row when the source is the first
    // data set of the definition).
    void ValueChanged(int sourceIndex, const QString& column, const QString& newValue, const QString& oldValue);

    QString RefColCode;
    QString ColCode;
    int SourceIndex = 0;
    ASEditDataSet* OwnerDataSet;
};

class ASEditDataSet : public ASNewIDReceiver {
public:
    // The data set of the definition's element, over the data set of the full ERI.
    ASEditDataSet(ASEditSvr* editSvr, const ASEditDataSetDef& def, const QString& fullERI);
    ~ASEditDataSet() override;
    ASEditDataSet(const ASEditDataSet&) = delete;
    ASEditDataSet& operator=(const ASEditDataSet&) = delete;

    // Tells every reference column of the edit form that a column of this data set changed.
    void RefValueChanged(const QString& column, const QString& oldValue, const QString& newValue);
    // The generated ID of an inserted row replaces its provisional one, here and wherever the
    // definition links it; "没有发现更新的ID记录" when no row holds the provisional ID.
    void ReplaceIDValue(const QString& column, const QString& oldID, const QString& newID) override;
    // The data set's generated column (COL GENERATED="TRUE" of its definition).
    QString GeneratedCol() const override;

    // The rows; null while the data set has none loaded.
    QVTable* table() const;

    std::unique_ptr<ASDataSetSvr> DataSetSvr;
    int DefIndex = 0;
    QString Code;
    QString Type;
    QString Alias;
    ASEditSvr* EditSvr;
    bool SaveToDB = true;
    XMLNode DefNode;
    PCSet<ASEditDataSetAttachment> Attachments{true};
    PCSet<ASEditRefValues> RefValues{true};
};
