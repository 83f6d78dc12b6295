#pragma once
// Base of the data sets of an edit form, editable and browse ones: the code and caption of the
// DATASET node, the manager that made it, its position among the data sets of its kind, the
// data-set service that fetches and shows its rows, the data-set listeners that belong to it and
// its command bar. The manager drives all data sets alike through it.
#include "core/base/PCObject.h"
#include "core/base/PCSet.h"
#include "core/base/XMLNode.h"

#include <memory>

class PPDataSetEventListener;
class PPDomainDataSetSvr;
class PPEditDSCommand;
class PPEditDSMngr;
class QVTable;
class QWidget;

class PPEditDS : public PCObject {
    Q_OBJECT

public:
    // Code from CODE; caption from CAPTION, the code when that is blank.
    PPEditDS(PPEditDSMngr* manager, int index, const XMLNode& node);
    // The command bar, the listeners, then the service.
    ~PPEditDS() override;

    // This data set's effective DATASET node, asked of the manager by its code.
    virtual XMLNode GetDefNode() = 0;
    virtual PPDomainDataSetSvr* GetDataSetSvr() const { return service_.get(); }
    // The client data set of the service; none without a service.
    virtual QVTable* GetDataSet() const;
    // Makes a copy-and-paste command of each COPYPAST child; the subclasses read the rest.
    virtual void LoadDef(const XMLNode& node);
    // The key operations of the node's KEYNAVI and KEYCOMMAND children, then the path under which
    // the user's display formats of this data set are kept, loaded into the service.
    virtual void InitialKeyOps();
    virtual void SetEventEnabled(bool on);
    virtual bool GetEventEnabled() const;
    virtual void SetControlsEnabled(bool on);
    // Moves the listener onto the service; "没有创建数据集" without one.
    virtual void AddListener(PPDataSetEventListener* listener);
    // The service shows its rows in the control; "没有创建数据集" without a service.
    virtual void SetControl(QWidget* control);
    virtual void AfterLoad() {}
    virtual void BeforeLoad() {}

    PPEditDSMngr* GetManager() const { return manager_; }
    int GetIndex() const { return index_; }
    QString GetCaption() const { return caption_; }
    QString GetCode() const { return ObjectNo; }
    PPEditDSCommand* GetCommandBar() const { return commandBar_.get(); }
    PCSet<PPDataSetEventListener>* GetListeners() const { return listeners_.get(); }
    bool detailSide = false; // set by a master-detail relation on its detail data set

protected:
    // The data set takes the service over.
    void SetDataSetSvr(std::unique_ptr<PPDomainDataSetSvr> service);
    // The service of the data set's full ERI, made by its entity; "错误ERI" + ERI when the ERI names
    // no data set.
    static std::unique_ptr<PPDomainDataSetSvr> CreateService(const QString& fullERI);
    // A later command bar replaces and destroys an earlier one.
    void SetCommandBar(std::unique_ptr<PPEditDSCommand> bar);
    // The translated text of the edit definition.
    QString Translate(const QString& text) const;

private:
    std::unique_ptr<PPDomainDataSetSvr> service_;
    PPEditDSMngr* manager_; // not owned
    int index_;
    QString caption_;
    std::unique_ptr<PCSet<PPDataSetEventListener>> listeners_; // owning
    std::unique_ptr<PPEditDSCommand> commandBar_;
};
