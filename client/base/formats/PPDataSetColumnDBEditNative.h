#pragma once
// The panel's scanned-code editor of a field (TYPE "NATCOL"): a plain line edit that only shows
// the field; entering or clicking it opens the barcode window over it, and what is scanned or
// typed there is written when the window passes on Tab, Enter, Up, Down or Escape, and only
// when it differs from the shown text by more than case and blanks. Enter, Up and Down then move
// on as in the panel. Nothing is written while the format or the column (READONLY) is read-only.
#include "client/base/formats/PPDataSetColumn.h"
#include "client/base/formats/PPDataSetFieldLink.h"
#include "client/base/kernel/PPOwned.h"

class QLineEdit;
class TPPBarcodeWin;

class PPDataSetColumnDBEditNative : public PPDataSetColumn {
    Q_OBJECT

public:
    PPDataSetColumnDBEditNative(PPDataSetCFormat* format, const XMLNode& node);
    ~PPDataSetColumnDBEditNative() override;

    QWidget* CreateControl() override;
    void SetBackColor(const QColor& color) override;
    // The barcode window's edit field takes the size.
    void SetFontSize(int size) override;
    void SetFontColor(const QColor& color) override;
    void SetReadOnly(bool readOnly) override;
    void SetFocused(bool focused) override;
    void OnColKeyDown(QObject* sender, unsigned short& key, Qt::KeyboardModifiers shift) override;
    void setField() override;

    // The barcode window over the edit, made on first use.
    void ShowBarcodeWin();
    // The window's special key: its text into the field when it differs, then the key as the
    // edit's own.
    void BarcodeKey();

    QLineEdit* GetEdit() const;
    TPPBarcodeWin* GetBarcodeWin() const;

    PPOwned<TPPBarcodeWin> BarcodeWin;
    PPOwned<PPDataSetFieldLink> DataLink;

protected:
    // The edit's enter and click open the window, its keys and double-click reach the column.
    bool eventFilter(QObject* watched, QEvent* event) override;
};
