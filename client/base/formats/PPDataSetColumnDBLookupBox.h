#pragma once
// The panel's lookup box of a field (TYPE "LOOKUP"): a drop-down over the rows of a second data
// set, its list columns the fields that setInitialPopupEvent names ("NAME:120~CODE": NAME 120
// pixels wide, then CODE); picking a row writes the row's key field into the field, and the box
// shows the list field of the field's row. Until a list is given it shows the field's own text.
// The input method is off.
#include "client/base/formats/PPDataSetColumn.h"
#include "client/base/formats/PPDataSetFieldLink.h"
#include "client/base/kernel/PPOwned.h"

#include <QPointer>

class QComboBox;
class QStandardItemModel;
class QTreeView;

class PPDataSetColumnDBLookupBox : public PPDataSetColumn {
    Q_OBJECT

public:
    PPDataSetColumnDBLookupBox(PPDataSetCFormat* format, const XMLNode& node);
    ~PPDataSetColumnDBLookupBox() override;

    QWidget* CreateControl() override;
    void SetBackColor(const QColor& color) override;
    void SetFontSize(int size) override;
    void SetFontColor(const QColor& color) override;
    void SetReadOnly(bool readOnly) override;
    void setField() override;
    void SetPromptButtonOn() override {}
    // The handler (run with the box before its list drops), the list's data set, the list
    // fields ("~"-joined, each with ":" and a width when it has one), the key fields and which
    // list field shows. A width that is no integer raises the conversion error; the columns
    // before it keep theirs.
    void setInitialPopupEvent(std::function<void(QObject*)> handler, PCDataSet* dataSource, const QString& fields,
                              const QString& keyFields, int listFieldIndex) override;

    QComboBox* GetComboBox() const;
    QTreeView* GetListView() const;
    PPDataSetFieldLink* GetLink() const { return link_.get(); }
    // The list field names joined by ";".
    const QString& GetListFieldNames() const { return listFields_; }
    const QString& GetKeyFieldNames() const { return keyFields_; }
    int GetListFieldIndex() const { return listFieldIndex_; }
    int GetListColumnWidth(int column) const;
    // Fills the list from the list's data set (the handler first).
    void FillList();

    std::function<void(QObject*)> PopupEvent;

private:
    void show();
    void pick(int row);

    PPOwned<PPDataSetFieldLink> link_;
    QPointer<QTreeView> view_;
    QPointer<QStandardItemModel> model_;
    PCDataSet* listSource_ = nullptr; // not owned
    QString listFields_;
    QString keyFields_;
    int listFieldIndex_ = 0;
    QList<int> widths_;
    bool readOnly_ = false;
};
