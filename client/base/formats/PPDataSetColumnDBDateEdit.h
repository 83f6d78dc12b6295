#pragma once
// The panel's date editor of a field (TYPE "DT", and "COL" of a date-time field): the date, and
// the time too when TIME is "TRUE", picked from a calendar or typed section by section. An empty
// field shows an empty editor.
#include "client/base/formats/PPDataSetColumn.h"
#include "client/base/formats/PPDataSetFieldLink.h"
#include "client/base/kernel/PPOwned.h"

class QDateTimeEdit;

class PPDataSetColumnDBDateEdit : public PPDataSetColumn {
    Q_OBJECT

public:
    PPDataSetColumnDBDateEdit(PPDataSetCFormat* format, const XMLNode& node);
    ~PPDataSetColumnDBDateEdit() override;

    QWidget* CreateControl() override;
    void SetBackColor(const QColor& color) override;
    void SetFontSize(int size) override;
    void SetFontColor(const QColor& color) override;
    void SetReadOnly(bool readOnly) override;
    void clearEditorContent() override;
    void setField() override;
    // A typed key writes the date before the panel moves on.
    void OnColKeyDown(QObject* sender, unsigned short& key, Qt::KeyboardModifiers shift) override;

    QDateTimeEdit* GetDateEdit() const;
    PPDataSetFieldLink* GetLink() const { return link_.get(); }
    bool GetWithTime() const { return withTime_; }

private:
    void commit();

    PPOwned<PPDataSetFieldLink> link_;
    bool withTime_ = false;
    bool changed_ = false;
};
