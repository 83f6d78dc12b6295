#pragma once
// The panel's colour box of a field (TYPE "COLOR"): a list of named colours and a choice of any
// other; the field holds the colour as a colour text of the formats (a VCL colour number).
#include "client/base/formats/PPDataSetColumn.h"
#include "client/base/formats/PPDataSetFieldLink.h"
#include "client/base/kernel/PPOwned.h"

class QComboBox;

class PPDataSetColumnDBColorEdit : public PPDataSetColumn {
    Q_OBJECT

public:
    PPDataSetColumnDBColorEdit(PPDataSetCFormat* format, const XMLNode& node);
    ~PPDataSetColumnDBColorEdit() override;

    QWidget* CreateControl() override;
    void SetBackColor(const QColor& color) override;
    // The box's own font size.
    int GetFontSize() const override;
    void SetFontSize(int size) override;
    void SetFontColor(const QColor& color) override;
    void SetReadOnly(bool readOnly) override;
    void setField() override;

    QComboBox* GetComboBox() const;
    PPDataSetFieldLink* GetLink() const { return link_.get(); }
    // The colour shown; invalid for none.
    QColor GetColor() const;
    // Shows and writes a colour (a user's choice).
    void ChooseColor(const QColor& color);

private:
    void show(const QColor& color);

    PPOwned<PPDataSetFieldLink> link_;
    bool readOnly_ = false;
};
