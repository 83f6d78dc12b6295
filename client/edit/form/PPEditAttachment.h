#pragma once
// A column of an edit data set that keeps a whole file in its record: the column holds the
// file's name, the blob field the file compressed as text. Its popup menu (a double click on the
// column or its prompt button) opens, imports, saves, clears or prints it; open and print first
// write a copy into the enterprise's data folder, named only from the plain file name.
#include "client/base/dataset/PPDataSetEventListener.h"

#include <QString>

#include <memory>

class PPDomainEditSvr;
class QMenu;
class QVTable;
class XMLNode;

class PPEditAttachment : public PPDataSetEventListener {
    Q_OBJECT

public:
    // The menu items' numbers, which select their actions.
    enum Action { Import = 1, SaveToFile = 2, Clear = 3, Open = 4, Print = 5 };

    // "附件定义错误,必须制定文件存放的字段" without BLOBFIELD, "没有发现文件内容字段" when the
    // data set has no such field.
    PPEditAttachment(PPDomainEditSvr* editSvr, const XMLNode& node, int index);
    ~PPEditAttachment() override;

    void dblClickRecord(QVField* field) override;
    void PromptButtonClicked(QVField* field, QString& text) override;

    // The menu at the mouse, each item enabled by what can run on the current row now.
    void ShowMenu();
    // Enables the items as ShowMenu does, without showing the menu.
    void UpdateMenu();
    void RunAction(int number);

    QMenu* GetPopupMenu() const { return popup_.get(); }
    QString GetBlobField() const { return blobField_; }
    QString GetColCode() const { return colCode_; }
    // The copy of the attachment for open and print: empty without blob field or name.
    QString TemporaryCopy();

private:
    QVTable* rows() const;
    void importFile();
    void saveToFile();
    void clear();
    void openCopy(bool print);

    QString blobField_;
    QString colCode_;
    std::unique_ptr<QMenu> popup_;
    bool hasBlobField_ = false;
    PPDomainEditSvr* editSvr_; // not owned: the service owns its field editors
    int index_;
};
