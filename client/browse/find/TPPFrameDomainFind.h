#pragma once
// The find service's page: one frame per data set, one above the other, each with a grid bound
// to its data-set service; a splitter below every frame but the last, which fills the rest.
#include <QFrame>
#include <QString>

#include <memory>
#include <vector>

class PPDomainDataSetSvr;
class QSplitter;
class QVBoxLayout;

// One data set's frame: a panel filling it and the grid host of the data-set service.
class TPPFrameDomainFindDataSet : public QFrame {
    Q_OBJECT

public:
    explicit TPPFrameDomainFindDataSet(QWidget* parent = nullptr);
    // Lets go of the service's grid (SetControl of none).
    ~TPPFrameDomainFindDataSet() override;

    // The service shows its rows in fStringGrid; the frame keeps it (not owned).
    void BindDataSetSvr(PPDomainDataSetSvr* service);
    PPDomainDataSetSvr* GetDataSetSvr() const { return service_; }
    // Kept, not shown.
    void SetTitle(const QString& title) { title_ = title; }
    QString GetTitle() const { return title_; }
    // The grid view's column filtering, off by default: the option of the service's grid format
    // once it shows one, the frame's own before.
    void SetColumnFiltering(bool on);
    bool GetColumnFiltering() const;

    QFrame* Panel1;
    QWidget* fStringGrid; // the host of the data-set service's grid format

private:
    PPDomainDataSetSvr* service_ = nullptr; // not owned
    QString title_;
    bool columnFiltering_ = false;
};

class TPPFrameDomainFind : public QFrame {
    Q_OBJECT

public:
    explicit TPPFrameDomainFind(QWidget* parent = nullptr);
    ~TPPFrameDomainFind() override;

    // One frame per (title, service), in order, after the ones there were are gone; an error
    // destroys the frames made so far and goes on to the caller.
    void ShowDataSets(const std::vector<std::pair<QString, PPDomainDataSetSvr*>>& dataSets);
    // Destroys the data-set frames and splitters, the last first.
    void ClearDataSets();
    // None when the index is out of range.
    TPPFrameDomainFindDataSet* GetDataSetFrame(int index) const;
    int GetDataSetFrameCount() const { return static_cast<int>(frames_.size()); }
    int GetSplitterCount() const { return static_cast<int>(splitters_.size()); }
    QSplitter* GetSplitter(int index) const;

private:
    QVBoxLayout* layout_;
    std::vector<std::unique_ptr<TPPFrameDomainFindDataSet>> frames_;
    std::vector<std::unique_ptr<QSplitter>> splitters_;
};
