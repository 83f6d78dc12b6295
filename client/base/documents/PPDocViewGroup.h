#pragma once
// The group view of a template: a header when a group of records begins, a detail range per
// record (or a nested group one grouping level deeper), empty detail rows up to ROWPERGROUP with
// FILLPAGE, and a summary when the group ends. The root group sorts its data set by GROUPBY with
// one grouping level per item; a group of level n follows the boundaries of level n.
#include "client/base/documents/PPDocView.h"

#include <memory>

class PPDocRange;

class PPDocViewGroup : public PPDocView {
    Q_OBJECT

public:
    // "PPDocPage:错误属性定义,没有定义DETAIL节点" for a DETAIL child without its RANGE.
    PPDocViewGroup(PPDocPageFormat* page, PPDocView* parent, const XMLNode& element, int level);
    ~PPDocViewGroup() override;

    void PrepareData() override;
    void Fill(bool counting) override;
    void BeginPage(bool counting) override;
    bool NeedPageBreak() override;
    void SetGroupStart(bool start);
    void SetGroupEnded(bool ended) { groupEnded_ = ended; }

    PPDocRange* GetHeader() const { return header_.get(); }
    PPDocRange* GetSummary() const { return summary_.get(); }
    PPDocRange* GetDetail() const { return detail_.get(); }
    PPDocViewGroup* GetNestedGroup() const { return nested_.get(); }
    int GetLevel() const { return level_; }

private:
    bool isGroupFirst();
    bool isGroupLast();

    std::unique_ptr<PPDocViewGroup> nested_;
    QString groupBy_;
    bool groupEnded_ = false;
    int level_;
    int rowsPerGroup_ = 0;
    int rowsOnPage_ = 0;
    bool fill_ = false;
    std::unique_ptr<PPDocRange> header_;
    std::unique_ptr<PPDocRange> summary_;
    std::unique_ptr<PPDocRange> detail_;
};
