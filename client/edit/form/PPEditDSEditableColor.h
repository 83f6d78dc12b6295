#pragma once
// The font colour of data sets of an edit form (COLOR of an editable data set): after every fetch
// of its data set, and when one of the columns SOURCE names changes, FORECOLOR is worked out on the
// current row and becomes the font colour of the display formats of the editable data sets
// DATASET names (an empty value is black; a text that is no colour is the conversion error).
#include "client/base/dataset/PPDataSetEventListener.h"
#include "core/base/XMLNode.h"

#include <memory>

class PCStringList;
class PPEditDSEditable;

class PPEditDSEditableColor : public PPDataSetEventListener {
    Q_OBJECT

public:
    PPEditDSEditableColor(PPEditDSEditable* dataSet, const XMLNode& node);
    ~PPEditDSEditableColor() override;

    void afterRetrieve() override;
    void afterFieldChange(QVField* field) override;
    void Recolour();

private:
    PPEditDSEditable* dataSet_; // not owned
    std::unique_ptr<PCStringList> watched_;
    std::unique_ptr<PCStringList> targets_;
    QString foreColor_;
};
