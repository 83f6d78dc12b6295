#pragma once
// The panel's line editor of a field (TYPE "COL" of a field that is no date-time): a line edit
// bound to the field, writing what is typed when Enter is pressed or the editor is left.
// PASSWORD="TRUE" shows the text masked; prompt buttons open the service's lookup of the field;
// the input method is off.
#include "client/base/formats/PPDataSetColumn.h"
#include "client/base/formats/PPDataSetFieldLink.h"
#include "client/base/kernel/PPOwned.h"

class QLineEdit;

class PPDataSetColumnDBEdit : public PPDataSetColumn {
    Q_OBJECT

public:
    PPDataSetColumnDBEdit(PPDataSetCFormat* format, const XMLNode& node);
    ~PPDataSetColumnDBEdit() override;

    QWidget* CreateControl() override;
    void SetBackColor(const QColor& color) override;
    void SetFontSize(int size) override;
    void SetFontColor(const QColor& color) override;
    void SetReadOnly(bool readOnly) override;
    void setField() override;
    // Each call adds one more button ("…"); a click prompts for the field's value.
    void SetPromptButtonOn() override;
    // The text into the field at the character position (0 or less: the caret), the caret
    // after it; answers that position. Nothing is written without the field.
    int pastFromClipboard(const QString& text, int position) override;
    // Enter writes the pending text before the panel moves on.
    void OnColKeyDown(QObject* sender, unsigned short& key, Qt::KeyboardModifiers shift) override;

    QLineEdit* GetEdit() const;
    PPDataSetFieldLink* GetLink() const { return link_.get(); }
    int GetButtonCount() const { return buttons_; }

private:
    void commit();

    PPOwned<PPDataSetFieldLink> link_;
    int buttons_ = 0;
};
