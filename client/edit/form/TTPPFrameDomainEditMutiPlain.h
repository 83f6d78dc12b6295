#pragma once
// An empty plain frame that hosts the frame of an edit requirement when the edit service has no
// tab page of its own.
#include <QWidget>

class TTPPFrameDomainEditMutiPlain : public QWidget {
    Q_OBJECT

public:
    explicit TTPPFrameDomainEditMutiPlain(QWidget* owner = nullptr);
};
