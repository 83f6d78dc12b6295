#pragma once
// The frame of a tabs layout item: the page control PageEdit filling it.
#include <QWidget>

class QTabWidget;

class TPPFrameDomainEditMutiTabs : public QWidget {
    Q_OBJECT

public:
    explicit TPPFrameDomainEditMutiTabs(QWidget* owner = nullptr);

    QTabWidget* PageEdit;
};
