#pragma once
// The block view of a template: one detail range per record of its data set.
#include "client/base/documents/PPDocView.h"

#include <memory>

class PPDocRange;

class PPDocViewBlock : public PPDocView {
    Q_OBJECT

public:
    PPDocViewBlock(PPDocPageFormat* page, PPDocView* parent, const XMLNode& element);
    ~PPDocViewBlock() override;

    void Fill(bool counting) override;
    PPDocRange* GetDetail() const { return detail_.get(); }

private:
    std::unique_ptr<PPDocRange> detail_;
};
