#pragma once
// The designer's item of an attribute of an entity, its actions below it: the definition edited as
// text on a memo page and stored below its entity; read-only exactly when its entity is. The
// data-set and edit kinds replace the template, the page and its text control.
#include "client/model/designer/PPDomainModelItem.h"

class PPDomainModelItemAttribute : public PPDomainModelItem {
    Q_OBJECT

public:
    PPDomainModelItemAttribute(PPDomainModelSvr* svr, const QString& id, PPDomainModelItem* parent);

    QString GetCaption() override;
    bool CanOpenAttribute() override { return false; }
    bool CanActive() override { return true; }
    bool GetModified() override { return PageModified(); }
    void SetModified(bool modified) override { SetPageModified(modified); }
    QString GetTitle() override { return PathTitle(); }
    // Actions only, once stored, and not while the entity is another's.
    bool CanAddSubItem(PPDomainModelItemType type) override;
    // The entity's answer: under versioning only its holder may change what is below it.
    bool GetReadOnly() override;
    void FreshView() override { ShowXMLInPage(); }
    void SetActive(bool active) override { ActivateMemoPage(active, true); }
    void LoadDef() override;
    bool Save() override;
    bool CanDelete() override;
    void DeleteDef() override;
    void ClosePage() override { CloseMemoPage(); }
    void OpenAttribute() override;

    // The templates of a new attribute of each kind: plain (TYPE to be chosen), data set, edit.
    static QString PlainTemplate();
    static QString DataSetTemplate();
    static QString EditTemplate();

protected:
    // The definition text the page holds, which a save stores.
    virtual QString DefinitionText() { return PageText(); }
};
