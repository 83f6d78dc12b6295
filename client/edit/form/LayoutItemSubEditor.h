#pragma once
// EDITOR: a second edit form inside this one, editing the records of another entity that belong
// to the record shown here (its sub records). Its edit service is made for the service of ERI's
// definition into the item's plain frame and marked embedded, so that nothing else takes it for
// an independent one; it opens ERI under ACTION. The list of sub records is its browse data set
// RELATIONDS, retrieved with the parameter named by the right side of IDMAP ("parent=sub") set
// to the text of the left side's value on this form's main record (and TYPECOL to TYPEID's);
// every loaded record of this form retrieves it again and leaves the embedded form empty, or
// with OPENFIRST opens its first sub record for viewing. A new sub record takes the parent's
// values in its link fields. The embedded form takes new records only with the right
// "edtSubEditWrite" while this form has a record (or ENABLEEXP holds on it); "edtSubEditRead"
// alone still lists the sub records and opens them for viewing. Without a parent record (or
// when ENABLEEXP fails) the list is empty and so is the embedded form. Before it is emptied the
// embedded form asks its own close question and lets its edit mark go.
#include "client/base/dataset/PPDataSetEventListener.h"
#include "client/base/kernel/PPOwned.h"
#include "client/edit/form/LayoutItemFrame.h"
#include "client/edit/form/PPEditEventListener.h"

#include <memory>

class LayoutItemSubEditor;
class PPDomainEditSvr;

// Enter and a double click on the list open the sub record.
class PPLayoutItemSubEditorRelationDSListener : public PPDataSetEventListener {
public:
    PPLayoutItemSubEditorRelationDSListener(LayoutItemSubEditor* item, PPDomainDataSetSvr* service);
    void keyUp(const QString& column, unsigned short& key, Qt::KeyboardModifiers shift, bool& handled) override;
    void dblClickRecord(QVField* field) override;

private:
    LayoutItemSubEditor* item_; // not owned
};

// This form's record: loaded, created, its status and its close question.
class LayoutItemSubEditorParentListener : public PPEditEventListener {
    Q_OBJECT

public:
    LayoutItemSubEditorParentListener(LayoutItemSubEditor* item, PPEditDSMngr* manager);
    void editStatusChanged(PPEditStatus status) override;
    void recCreated() override;
    void recLoaded() override;
    int canClose() override;

private:
    LayoutItemSubEditor* item_; // not owned
};

// The embedded form's record: a new one takes the link values, a saved one refreshes the list.
class LayoutItemSubEditorSubListener : public PPEditEventListener {
    Q_OBJECT

public:
    LayoutItemSubEditorSubListener(LayoutItemSubEditor* item, PPEditDSMngr* manager);
    void recCreated() override;
    void afterSave() override;

private:
    LayoutItemSubEditor* item_; // not owned
};

class LayoutItemSubEditor : public LayoutItemFrame {
    Q_OBJECT

public:
    // "子编辑,元数据配置不完全" without ERI, ACTION, IDMAP or RELATIONDS, or when the embedded
    // form has no browse data set RELATIONDS; "(*错误命令格式,没有指定的服务存在*)" + ERI when
    // ERI's definition names no service.
    LayoutItemSubEditor(PPDomainEditReqMutiDouble* requirement, const XMLNode& node);
    // The listeners, then the embedded form, then the frame.
    ~LayoutItemSubEditor() override;

    void SetParent(QWidget* parent) override;
    void Arrange() override;
    void Resize() override;
    void Idle() override;
    void BroadcastMsg(PPDataPack* pack) override;

    virtual void RefreshEnabled();
    // The embedded form's browse data set RELATIONDS; null without one.
    PPDomainDataSetSvr* GetRelationDS() const;

    PPDomainEditSvr* GetEditor() const { return editor_.get(); }
    bool GetReadRight() const { return readRight_; }
    bool GetWriteRight() const { return writeRight_; }

    // ---- for the listeners ----
    // The parent's record was loaded: the list follows it.
    void ParentLoaded();
    // A new sub record was prepared.
    void SubCreated();
    // The sub record of the list's current row, for viewing; with focus the embedded form's main
    // data set takes the focus.
    void OpenCurrent(bool focus);
    bool EditorCanClose();

private:
    // The embedded form empty, after its close question; its edit mark goes.
    void resetEditor();
    PPDomainDataSetSvr* parentMain() const;
    // ENABLEEXP on the parent's main record, else a record open (or just loaded) there.
    bool parentAllows(bool loaded) const;
    void refresh(bool loaded);
    PPEditStatus parentStatus() const;
    // The list was just read for these values: the embedded form's relations over the same
    // parameters take them as their last fetch.
    void rememberRelationValues(const QString& parentValue, const QString& typeValue);

    std::unique_ptr<PPDomainEditSvr> editor_;
    std::unique_ptr<PPLayoutItemSubEditorRelationDSListener> relationListener_;
    // Owned, and also by their managers, whichever goes first.
    PPOwned<LayoutItemSubEditorParentListener> parentListener_;
    PPOwned<LayoutItemSubEditorSubListener> subListener_;
    QString parentExp_;
    QString subName_;
    QString enableExp_;
    QString relationDS_;
    QString typeCol_;
    QString typeId_;
    bool readRight_ = false;
    bool writeRight_ = false;
    bool openFirst_ = false;
};
