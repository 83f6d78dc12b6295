#pragma once
// The overlay a list cell opens for typed barcodes: a borderless light-green text box over the
// cell. The window sees every key first: it remembers the key and its shift state and tells the
// owner of Tab, Enter, Up, Down and Esc, which still reach the box. Leaving it closes it. Its
// box comes from the form TPPBarcodeWin.ui.
#include "client/base/kernel/PPWindow.h"
#include "ui_TPPBarcodeWin.h"

#include <QWidget>

#include <functional>

class TPPBarcodeWin : public PPWindow<QWidget>, public Ui::TPPBarcodeWin {
    Q_OBJECT

public:
    explicit TPPBarcodeWin(QWidget* owner);

    int LastKey = 0;
    Qt::KeyboardModifiers LastShift;
    std::function<void(TPPBarcodeWin* sender)> OnSpecialKey;

    void FormShow();
    // A key: remembered; the special ones are told. Never consumed.
    void FormKeyDown(int key, Qt::KeyboardModifiers shift);
    void FormDeactivate();
    void EditorExit();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
