#pragma once
// The frame of a grid layout item: the grid host cxGrid1 inside the captioned group box PanelDS,
// or straight on the frame when there is no caption.
#include <QWidget>

class QGroupBox;

class TPPFrameDomainEditMutiGrid : public QWidget {
    Q_OBJECT

public:
    explicit TPPFrameDomainEditMutiGrid(QWidget* owner = nullptr);

    void SetCaption(const QString& text);

    QGroupBox* PanelDS;
    QWidget* cxGrid1; // the host of the item's grid format
};
