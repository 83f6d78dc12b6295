#pragma once
// The panel's value-list box of a field (TYPE "DL"): the operator picks or types a text of the
// value list, the field stores its code. The list is the record statuses for "estatus", else
// EXPRESSION, else the field's expression of the record operations ("code=text" items joined by
// "~"). With a pop-up event the box shows and stores the field's own texts. Enter, Up and Down
// belong to the box.
#include "client/base/formats/PPDataSetColumn.h"
#include "client/base/formats/PPDataSetFieldLink.h"
#include "client/base/kernel/PPOwned.h"

#include <memory>

class PCStringList;

class QComboBox;

class PPDataSetColumnDBComboBox : public PPDataSetColumn {
    Q_OBJECT

public:
    PPDataSetColumnDBComboBox(PPDataSetCFormat* format, const XMLNode& node);
    ~PPDataSetColumnDBComboBox() override;

    QWidget* CreateControl() override;
    void SetBackColor(const QColor& color) override;
    void SetFontSize(int size) override;
    void SetFontColor(const QColor& color) override;
    void SetReadOnly(bool readOnly) override;
    void OnColKeyDown(QObject* sender, unsigned short& key, Qt::KeyboardModifiers shift) override;
    void OnColKeyUp(QObject* sender, unsigned short& key, Qt::KeyboardModifiers shift) override;
    // The list drops down when the box is entered.
    void OnColEnter(QObject* sender) override;
    // The text of the field's code in the value list (codes in any case); empty for a code
    // without entry; with a pop-up event the field's own text.
    void GetFieldText(QVField* field, QString& text, bool display) override;
    // Blank: clears the field and posts. With a pop-up event the text itself, not posted. Else
    // the code of the first item whose text is the text (trimmed, any case), posted; no such
    // item leaves the field as it was.
    void SetFieldText(QVField* field, const QString& text) override;
    void setField() override;
    void setFieldValueNameList(const QString& list) override;
    // Only the handler is kept: it runs before the list drops down.
    void setInitialPopupEvent(std::function<void(QObject*)> handler, PCDataSet* dataSource, const QString& text1,
                              const QString& text2, int value) override;

    QComboBox* GetComboBox() const;
    PPDataSetFieldLink* GetLink() const { return link_.get(); }

    std::unique_ptr<PCStringList> ValueList;
    std::function<void(QObject*)> PopupEvent;

private:
    void commit();

    PPOwned<PPDataSetFieldLink> link_;
    bool readOnly_ = false;
};
