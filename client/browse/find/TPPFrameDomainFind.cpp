/*
 * Lays out one grid frame per data set in a chain of nested vertical splitters and hands each
 * frame's grid host to its data-set service. ShowDataSets clears the page, then creates, places
 * and binds the frames in order. The two vectors own the frames and splitters although Qt parents
 * them as well, so ClearDataSets has to delete children before the parents that hold them. The
 * services are borrowed and must outlive their frames, since a frame's destructor still calls its
 * service.
 */
#include "client/browse/find/TPPFrameDomainFind.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/formats/PPDataSetCFormatEQGrid.h"

#include <QSplitter>
#include <QVBoxLayout>

namespace {

constexpr int kDataSetFrameHeight = 196;

QVBoxLayout* fillingLayout(QWidget* on) {
    auto* layout = new QVBoxLayout(on);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

} // namespace

TPPFrameDomainFindDataSet::TPPFrameDomainFindDataSet(QWidget* parent) : QFrame(parent) {
    resize(572, kDataSetFrameHeight);
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::NoFrame);
    fillingLayout(this)->addWidget(Panel1);
    fStringGrid = new QWidget(Panel1);
    fStringGrid->setObjectName(QStringLiteral("fStringGrid"));
    fStringGrid->setProperty("qvHostKind", QStringLiteral("TcxGrid"));
    fillingLayout(Panel1)->addWidget(fStringGrid);
}

// The grid host is deleted with the frame's children after this body, so the service has to let go
// of it here, while it still exists.
TPPFrameDomainFindDataSet::~TPPFrameDomainFindDataSet() {
    if (service_)
        service_->SetControl(nullptr);
}

void TPPFrameDomainFindDataSet::BindDataSetSvr(PPDomainDataSetSvr* service) {
    if (service)
        service->SetControl(fStringGrid);
    service_ = service;
}

// The cast gives null for a format of another kind as well as for no format; the value is then
// held in the frame.
void TPPFrameDomainFindDataSet::SetColumnFiltering(bool on) {
    if (auto* grid = service_ ? dynamic_cast<PPDataSetCFormatEQGrid*>(service_->GetFormat()) : nullptr)
        grid->SetColumnFiltering(on);
    else
        columnFiltering_ = on;
}

bool TPPFrameDomainFindDataSet::GetColumnFiltering() const {
    if (auto* grid = service_ ? dynamic_cast<PPDataSetCFormatEQGrid*>(service_->GetFormat()) : nullptr)
        return grid->GetColumnFiltering();
    return columnFiltering_;
}

TPPFrameDomainFind::TPPFrameDomainFind(QWidget* parent) : QFrame(parent), layout_(fillingLayout(this)) {
    resize(764, 487);
}

TPPFrameDomainFind::~TPPFrameDomainFind() {
    ClearDataSets();
}

void TPPFrameDomainFind::ShowDataSets(const std::vector<std::pair<QString, PPDomainDataSetSvr*>>& dataSets) {
    ClearDataSets();
    try {
        // Every frame but the last keeps its design height at the top of a splitter whose lower
        // part holds the rest of the page; the last fills what remains.
        QSplitter* holder = nullptr;
        // Three data sets give two splitters: splitter 0 sits in the page layout and holds frame 0
        // and splitter 1, which holds frames 1 and 2. A single data set goes straight into the
        // layout.
        for (std::size_t i = 0; i < dataSets.size(); ++i) {
            const QString n = QString::number(i);
            frames_.push_back(std::make_unique<TPPFrameDomainFindDataSet>());
            TPPFrameDomainFindDataSet* frame = frames_.back().get();
            frame->setObjectName(QStringLiteral("DSFrame") + n);
            QWidget* placed = frame;
            if (i + 1 < dataSets.size()) {
                splitters_.push_back(std::make_unique<QSplitter>(Qt::Vertical));
                QSplitter* splitter = splitters_.back().get();
                splitter->setObjectName(QStringLiteral("DSSplitter") + n);
                splitter->setChildrenCollapsible(false);
                splitter->setHandleWidth(3);
                splitter->addWidget(frame);
                splitter->setStretchFactor(0, 0);
                placed = splitter;
            }
            if (holder) {
                holder->addWidget(placed);
                holder->setStretchFactor(1, 1);
                // At the constructor's height of 487 the parts get 196 and 291. A page lower than
                // 196 would give a negative size, which qMax raises to 1.
                holder->setSizes({kDataSetFrameHeight, qMax(1, height() - kDataSetFrameHeight)});
            } else {
                layout_->addWidget(placed);
            }
            if (placed != frame)
                holder = static_cast<QSplitter*>(placed);
            frame->BindDataSetSvr(dataSets[i].second);
            frame->SetTitle(dataSets[i].first);
        }
    } catch (...) {
        ClearDataSets();
        throw;
    }
}

void TPPFrameDomainFind::ClearDataSets() {
    // Frames go before splitters, and inner splitters before outer ones. A deleted widget detaches
    // itself from its parent, whereas deleting an outer splitter first would delete its contents
    // too and leave dangling pointers in the vectors.
    while (!frames_.empty())
        frames_.pop_back();
    while (!splitters_.empty())
        splitters_.pop_back();
}

TPPFrameDomainFindDataSet* TPPFrameDomainFind::GetDataSetFrame(int index) const {
    return index >= 0 && index < GetDataSetFrameCount() ? frames_[std::size_t(index)].get() : nullptr;
}

QSplitter* TPPFrameDomainFind::GetSplitter(int index) const {
    return index >= 0 && index < GetSplitterCount() ? splitters_[std::size_t(index)].get() : nullptr;
}
