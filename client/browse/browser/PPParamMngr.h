#pragma once
// The condition bar's parameter manager: it follows the list's data-set service and builds, from
// the PARAMS element of the alias (a working copy of the data set's parameters), one editor per
// visible PARAM in document order. HGAP, VGAP, COLPERROW and COLHEIGHT set the layout (empty or 0:
// 20, 2, 4, 33; a text that is no integer fails the bar). A retrieval composes the alias from the
// editors in the copy; after any retrieval the editors show the values it used.
#include "client/base/dataset/PPDataSetEventListener.h"
#include "core/base/PCSet.h"

#include <memory>

class PCDataSetParams;
class QObject;
class TPPDataSetCond_Param;
class TPPFrameViewItemCondition;

class PPParamMngr : public PPDataSetEventListener {
    Q_OBJECT

public:
    // Follows the frame's service; builds and lays out the editors.
    explicit PPParamMngr(TPPFrameViewItemCondition* frame);
    ~PPParamMngr() override;

    void afterRetrieve() override;
    // The values of an alias text shown in the editors.
    void LoadParamValues(const QString& text);
    // The alias text with the editors' values.
    QString GetRetrieveParams();
    void BuildParams();
    void ArrangeParams();
    // The "..." of an editor: the calendar for a date parameter, else its lookup.
    void ParamButtonClick(QObject* sender);

    int GetBarHeight() const { return barHeight_; }
    int GetColHeight() const { return colHeight_; }
    int GetColPerRow() const { return colPerRow_; }
    int GetHGap() const { return hGap_; }
    int GetVGap() const { return vGap_; }
    PCSet<TPPDataSetCond_Param>* GetParams() const { return params_.get(); }
    PCDataSetParams* GetWorkParams() const { return work_.get(); }

private:
    std::unique_ptr<PCDataSetParams> work_;
    std::unique_ptr<PCSet<TPPDataSetCond_Param>> params_;
    PPDomainDataSetSvr* service_;      // not owned
    TPPFrameViewItemCondition* frame_; // not owned
    int barHeight_ = 0;
    int colHeight_ = 33;
    int colPerRow_ = 4;
    int hGap_ = 20;
    int vGap_ = 2;
};
