#pragma once
// The panel's rich-text memo of a field (TYPE "RICH"): the field holds RTF (PPRtfText), the memo
// shows it with its bold, italic, underline, sizes and colours and writes it back as RTF when
// left. Enter, Up and Down stay in the text; SCROLLBAR as for the memo.
#include "client/base/formats/PPDataSetColumn.h"
#include "client/base/formats/PPDataSetFieldLink.h"
#include "client/base/kernel/PPOwned.h"

class QTextEdit;

class PPDataSetColumnDBRich : public PPDataSetColumn {
    Q_OBJECT

public:
    PPDataSetColumnDBRich(PPDataSetCFormat* format, const XMLNode& node);
    ~PPDataSetColumnDBRich() override;

    QWidget* CreateControl() override;
    void SetBackColor(const QColor& color) override;
    void SetFontSize(int size) override;
    void SetFontColor(const QColor& color) override;
    void SetReadOnly(bool readOnly) override;
    void OnColKeyDown(QObject* sender, unsigned short& key, Qt::KeyboardModifiers shift) override;
    void setField() override;
    // The text at the character position of the shown text (0 or less: the caret); the field
    // takes the whole text as RTF again.
    int pastFromClipboard(const QString& text, int position) override;

    QTextEdit* GetRich() const;
    PPDataSetFieldLink* GetLink() const { return link_.get(); }

    QString ScrollBarText;

private:
    void commit();

    PPOwned<PPDataSetFieldLink> link_;
};
