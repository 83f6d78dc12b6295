#pragma once
// The frame of one operation-plan indicator: a panel with the button "刷新" at its top right,
// the indicator's grid below it.
#include <QWidget>

class PPPlnOpIndicator;
class QPushButton;

class TPPFrameDomainOpIndicator : public QWidget {
    Q_OBJECT

public:
    explicit TPPFrameDomainOpIndicator(PPPlnOpIndicator* indicator);

    QWidget* Panel1 = nullptr;
    QPushButton* cxButton1 = nullptr; // "刷新": the indicator's UserRetrieve
    QWidget* cxGrid1 = nullptr;       // the grid's host, bound to the indicator's data set

private:
    PPPlnOpIndicator* indicator_; // not owned
};
