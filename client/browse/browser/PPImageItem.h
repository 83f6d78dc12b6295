#pragma once
// The elements of a picture board: a label (TEXT) or an image button (ITEM) at a rectangle of the
// board's design grid, with a sound for the pointer's arrival, a view item to focus and commands
// to queue when clicked. Files are names in the picture folder; a name that would leave it, or a
// file that is not there, counts as missing.
#include "core/base/PCObject.h"
#include "core/base/XMLNode.h"

#include <QLabel>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

class PPImageItem : public PCObject {
    Q_OBJECT

public:
    // SOUND (kept only when the file exists), LEFT, TOP, WIDTH, HEIGHT (trimmed; empty reads 0, a
    // text that is no integer raises the conversion error), TARGETID, and the whole first COMMANDS
    // child as text.
    explicit PPImageItem(const XMLNode& node);

    virtual void ItemMouseEnter(QObject* sender);
    virtual void ItemMouseLeave(QObject* sender);
    // The sound plays on true and stops on false (when there is one); the flag is kept.
    virtual void setActive(bool active);
    // The click handler gets the element itself.
    virtual void ItemClick(QObject* sender);
    virtual void adjustSize(double horizontal, double vertical);

    // The picture folder's file of the name (trimmed), cleaned: empty when the name is empty,
    // would leave the folder, or names no file there.
    static QString PictureFile(const QString& name);
    // A trimmed definition number: 0 when empty; the conversion error for any other text.
    static int NumberOf(const QString& text);

    QString GetSoundPath() const { return soundPath_; }
    bool GetActive() const { return active_; }
    int GetLeft() const { return left_; }
    int GetTop() const { return top_; }
    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    QString GetTargetID() const { return targetID_; }
    QString GetCommands() const { return commands_; }

    std::function<void(QObject*)> OnClick;

protected:
    // The control's clicks, arrivals and departures of the pointer reach this element.
    void follow(QWidget* control);
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The design rectangle scaled, each product truncated toward zero.
    QRect scaled(double horizontal, double vertical) const;

private:
    QString soundPath_;
    bool active_ = false;
    int left_ = 0;
    int top_ = 0;
    int width_ = 0;
    int height_ = 0;
    QString targetID_;
    QString commands_;
};

// A caption on the board: bold and underlined while the pointer is over it.
class PPImageText : public PPImageItem {
    Q_OBJECT

public:
    PPImageText(QWidget* board, const XMLNode& node);
    ~PPImageText() override;

    void setActive(bool active) override;
    void adjustSize(double horizontal, double vertical) override;

    QLabel* GetLabel() const { return label_; }

private:
    QPointer<QLabel> label_; // a child of the board
};

// A picture on the board (IMAGE), swapped for ACTIVEIMAGE while the pointer is over it.
class PPImageButton : public PPImageItem {
    Q_OBJECT

public:
    PPImageButton(QWidget* board, const XMLNode& node);
    ~PPImageButton() override;

    void setActive(bool active) override;
    void adjustSize(double horizontal, double vertical) override;
    // The pictures' clicks and the pointer's arrivals and departures reach the element.
    void setEvent();

    QString GetImageName() const { return imageName_; }
    QString GetActiveImageName() const { return activeImageName_; }
    // Null when its file is missing.
    QLabel* GetPicture() const { return picture_; }
    QLabel* GetActivePicture() const { return activePicture_; }

private:
    QLabel* makePicture(QWidget* board, const QString& name);

    QString imageName_;
    QString activeImageName_;
    QPointer<QLabel> activePicture_; // children of the board
    QPointer<QLabel> picture_;
};
