#pragma once
// The panel's memo of a field (TYPE "MEMO"): several lines that wrap at words, Enter giving a new
// line. Enter, Up and Down stay in the text and never move to another editor. SCROLLBAR says
// which scroll bars it has: "VERTICAL", "HORIZON", "NONE", anything else both.
#include "client/base/formats/PPDataSetColumn.h"
#include "client/base/formats/PPDataSetFieldLink.h"
#include "client/base/kernel/PPOwned.h"

class QPlainTextEdit;
class QAbstractScrollArea;

class PPDataSetColumnDBMemo : public PPDataSetColumn {
    Q_OBJECT

public:
    PPDataSetColumnDBMemo(PPDataSetCFormat* format, const XMLNode& node);
    ~PPDataSetColumnDBMemo() override;

    QWidget* CreateControl() override;
    void SetBackColor(const QColor& color) override;
    void SetFontSize(int size) override;
    void SetFontColor(const QColor& color) override;
    void SetReadOnly(bool readOnly) override;
    void OnColKeyDown(QObject* sender, unsigned short& key, Qt::KeyboardModifiers shift) override;
    void setField() override;
    int pastFromClipboard(const QString& text, int position) override;

    QPlainTextEdit* GetMemo() const;
    PPDataSetFieldLink* GetLink() const { return link_.get(); }
    // The scroll bars of SCROLLBAR on a text area (also the rich text's).
    static void applyScrollBars(QAbstractScrollArea* area, const QString& scrollBar);

    QString ScrollBarText;

private:
    void commit();

    PPOwned<PPDataSetFieldLink> link_;
};
