#pragma once
// The editors of the multi-record editor: one edit service per EDITOR, each in a tab of the
// frame's page control, the current one receiving the commands; a record opens in the editor of
// its type, read from the type data set.
#include "client/base/kernel/PPOwned.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "core/base/PCObject.h"
#include "core/base/XMLNode.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class PPCommand;
class PPDataPack;
class PPDomainDataSetSvr;
class PPDomainEditSvr;
class PPDomainMultiEditSvr;
class QWidget;

class PPQVEditorMngr : public PCObject {
    Q_OBJECT

public:
    // Reads TYPEDSERI (completed against the service's ERI), TYPEDSALIAS, IDPARAM and TYPEEXP and
    // makes the type data set.
    PPQVEditorMngr(PPDomainMultiEditSvr* service, const XMLNode& editors);
    // The editors from the last to the first, then their tab sheets.
    ~PPQVEditorMngr() override;

    // A tab on the page control and the service of the ERI's definition shown in it; "错误命令格式,
    // 没有指定的服务存在" for a definition without a service.
    PPDomainEditSvr* AddEditor(const QString& eri);
    // A command from elsewhere goes to the editor of its IDs' type ("错误纪录类型，无法打开纪录"
    // without one) with that editor's ERI and action; one of an editor runs there unchanged.
    void ExeCommand(PPCommand* command, PPDataPack* packet);
    void OpenRecord(const QString& id);
    PPDomainEditSvr* FindEditorByID(const QString& id);
    void SetActiveIndex(int index);
    void ActivateEditor(PPDomainEditSvr* editor);
    PPDomainEditSvr* GetCurEditor() const;
    QString GetCurID() const;

    void UpdCommand(PPCommand* command);
    void PrepareSelectedIDs(PPDataPack* packet);
    bool EnvIDChanged(PPCommand* command, PPDataPack* packet);
    void PageActive();
    void PageDeactive();
    void Idle();
    void Resize();
    bool CanClose();
    void BroadcastMsg(PPDataPack* packet);

    int Count() const { return int(editors_.size()); }
    PPDomainEditSvr* Editor(int index) const;
    QWidget* TabSheet(int index) const;
    QString Key(int index) const;
    int IndexOf(const PPDomainEditSvr* editor) const;
    int CurIndex() const { return curIndex_; }
    // The ACTION and TYPE of each EDITOR, at its editor's index.
    QStringList Actions;
    QList<int> Types;

private:
    struct Slot {
        QString key;
        PPOwned<PPDomainEditSvr> editor;
        PPOwned<QWidget> tabSheet;
    };
    PPDomainMultiEditSvr* service_;
    std::vector<std::unique_ptr<Slot>> editors_;
    // The tab of an editor whose definition was refused stays until the manager goes.
    std::vector<std::unique_ptr<PPOwned<QWidget>>> refusedTabs_;
    int curIndex_ = 0;
    std::unique_ptr<PPDomainDataSetSvr> typeDataSet_;
    QString idParam_;
    QString typeExp_;
};
