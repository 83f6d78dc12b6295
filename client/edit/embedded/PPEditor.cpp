#include "client/edit/embedded/PPEditor.h"

PPDomainDataSetSvr* PPEditor::GetDataSetSvr(int index) const {
    return index >= 0 && index < int(dataSets_.size()) ? dataSets_[size_t(index)] : nullptr;
}
