#pragma once
// The panel's picture of a field (TYPE "IMG"): the picture in the field's bytes, shown in a
// scroll box (the object's control), at its own size or stretched to the box (STRETCH="TRUE").
// Its context menu saves the picture to a file the user picks, and while writable also cuts,
// copies, pastes, deletes and loads one from a file the user picks.
#include "client/base/formats/PPDataSetColumn.h"
#include "client/base/formats/PPDataSetFieldLink.h"
#include "client/base/kernel/PPOwned.h"

#include <QImage>

class QLabel;
class QScrollArea;

class PPDataSetColumnDBImage : public PPDataSetColumn {
    Q_OBJECT

public:
    PPDataSetColumnDBImage(PPDataSetCFormat* format, const XMLNode& node);
    ~PPDataSetColumnDBImage() override;

    QWidget* CreateControl() override;
    void SetBackColor(const QColor& color) override;
    void SetFontColor(const QColor& color) override;
    void SetReadOnly(bool readOnly) override;
    void setField() override;

    QScrollArea* GetScrollBox() const;
    QLabel* GetImageEditor() const;
    PPDataSetFieldLink* GetLink() const { return link_.get(); }
    const QImage& GetImage() const { return picture_; }

    // The menu's verbs.
    void CutPicture();
    void CopyPicture();
    void PastePicture();
    void DeletePicture();
    void LoadPicture();
    void SavePicture();

private:
    void show();
    void writeImage(const QImage& image);
    void buildMenu(bool readOnly);

    QPointer<QLabel> image_; // the scroll box's child
    PPOwned<PPDataSetFieldLink> link_;
    QImage picture_;
    bool stretch_ = false;
};
