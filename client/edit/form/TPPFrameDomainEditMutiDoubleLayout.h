#pragma once
// The frame of the edit form: the record's main data set on a panel above the other data sets,
// each in a captioned box that its data set's format fills (a panel or a grid).
#include <QWidget>

class QVBoxLayout;

class TPPFrameDomainEditMutiDoubleLayout : public QWidget {
    Q_OBJECT

public:
    explicit TPPFrameDomainEditMutiDoubleLayout(QWidget* owner = nullptr);

    // A captioned box at the bottom of the stack; its inner host takes the data set's format
    // (panel: a panel format, else a grid).
    QWidget* AddHost(const QString& caption, bool panel);

    bool Resized = true;

private:
    QVBoxLayout* stack_ = nullptr;
};
