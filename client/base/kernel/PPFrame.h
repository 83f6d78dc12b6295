#pragma once
// What the kernel asks of the main window: re-captioning, its child count, the status line, the
// progress bar, the task timer and the marketplace's one-second timer. The shell's main window
// implements it and publishes itself while it lives, so the kernel never sees a widget.
#include <QColor>
#include <QFont>
#include <QString>

class QTimer;

// The colours and font of one kind of editor field (read-only, required, normal).
struct TPPEditStyle {
    QColor Color;
    QColor TextColor;
    QFont Font;
};

class PPFrame {
public:
    virtual ~PPFrame();

    virtual void LanguageChanged() = 0;
    virtual int MDIChildCount() const = 0;
    virtual void SetStatusText(int panel, const QString& text) = 0;
    // 1 to 99 show the progress bar at that position; other values hide it.
    virtual void ShowProgress(int value) = 0;
    virtual bool GetTimer() const = 0;
    virtual void SetTimer(bool on) = 0;
    virtual QString GetTaskName() const = 0;
    virtual void SetTaskName(const QString& name) = 0;
    virtual QString GetTaskMessage() const = 0;
    // The marketplace's timer; its handler and its switching belong to the marketplace.
    virtual QTimer* GetMarketTimer() const = 0;
    // The three shared styles that grid columns, card rows and panel editors copy their colours
    // from (and never change): read-only columns (clBtnFace), required columns (a light green,
    // 14872546) and normal ones (white). A frame that keeps none answers these colours.
    virtual TPPEditStyle GetStyle_Normal() const;
    virtual TPPEditStyle GetStyle_ReadOnlyCol() const;
    virtual TPPEditStyle GetStyle_RequiredCol() const;
    // The style of the main window while it exists, else the built-in one.
    static TPPEditStyle styleNormal();
    static TPPEditStyle styleReadOnlyCol();
    static TPPEditStyle styleRequiredCol();

    // The main window while it exists; null before it is made and after it is gone.
    static PPFrame* current();
    // The window publishes itself when made and withdraws when it goes (only itself).
    static void publish(PPFrame* frame);
    static void withdraw(PPFrame* frame);
};
