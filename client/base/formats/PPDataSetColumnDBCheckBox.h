#pragma once
// The panel's check box of a field (TYPE "CBX"), captioned by LABLE. Its value map (EXPRESSION,
// else the field's expression of the record operations, else "TRUE=1~FALSE=0") gives the values
// the field holds when the box is ticked (TRUE), cleared (FALSE) and grayed (GRAY).
#include "client/base/formats/PPDataSetColumn.h"
#include "client/base/formats/PPDataSetFieldLink.h"
#include "client/base/kernel/PPOwned.h"

class QCheckBox;

class PPDataSetColumnDBCheckBox : public PPDataSetColumn {
    Q_OBJECT

public:
    PPDataSetColumnDBCheckBox(PPDataSetCFormat* format, const XMLNode& node);
    ~PPDataSetColumnDBCheckBox() override;

    QWidget* CreateControl() override;
    void SetBackColor(const QColor& color) override;
    void SetFontSize(int size) override;
    void SetFontColor(const QColor& color) override;
    void SetReadOnly(bool readOnly) override;
    void setField() override;

    QCheckBox* GetCheckBox() const;
    PPDataSetFieldLink* GetLink() const { return link_.get(); }
    const QString& GetCheckedValue() const { return checked_; }
    const QString& GetUncheckedValue() const { return unchecked_; }
    const QString& GetGrayedValue() const { return grayed_; }

private:
    void show();
    void commit();

    PPOwned<PPDataSetFieldLink> link_;
    QString checked_, unchecked_, grayed_;
    bool readOnly_ = false;
};
