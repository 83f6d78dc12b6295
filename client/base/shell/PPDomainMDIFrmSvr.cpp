#include "client/base/shell/PPDomainMDIFrmSvr.h"

#include "client/base/kernel/PPClassRegistry.h"

#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDeploy.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "client/base/kernel/QVECLogging.h"
#include "client/base/shell/PPDomainSheetSvr.h"
#include "client/base/shell/TPPMDIForm.h"
#include "client/base/shell/TPPSheet.h"
#include "core/base/PCLog.h"
#include "core/base/PCXML.h"
#include "core/gui/QVUserInteraction.h"
#include "core/meta/PCAttributeDef.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QUrl>

namespace {

QList<TPPSheet*> openSheets() {
    QList<TPPSheet*> sheets;
    if (!PPMDIForm)
        return sheets;
    for (QMdiSubWindow* w : PPMDIForm->MdiArea()->subWindowList())
        if (auto* sheet = qobject_cast<TPPSheet*>(w->widget()); sheet && sheet->SheetSvr)
            sheets << sheet;
    return sheets;
}

// The enterprise manager of the sheet the user works in: the current MDI child, which stays
// current while a menu of the main window has the focus.
PPMetaDataMngrCOMP* activeEnterpriseManager() {
    if (!PPMDIForm)
        return nullptr;
    QMdiSubWindow* w = PPMDIForm->MdiArea()->currentSubWindow();
    auto* sheet = w ? qobject_cast<TPPSheet*>(w->widget()) : nullptr;
    return sheet && sheet->SheetSvr ? dynamic_cast<PPMetaDataMngrCOMP*>(sheet->SheetSvr->MetaDataMngr) : nullptr;
}

const QLatin1String kExec("EXEC");

} // namespace

PPDomainMDIFrmSvr::PPDomainMDIFrmSvr(PPEntity* entity, const QString& code) : PPFrameSvr(entity, code) {}

void PPDomainMDIFrmSvr::SetStatusMsg(int panel, const QString& text) {
    if (PPMDIForm)
        PPMDIForm->SetStatusText(panel, text);
}

int PPDomainMDIFrmSvr::GetSheetCount() const {
    return int(openSheets().size());
}

PPSheetHost* PPDomainMDIFrmSvr::GetSheetSvrByIndex(int index) const {
    const QList<TPPSheet*> sheets = openSheets();
    return index >= 0 && index < sheets.size() ? sheets[index]->SheetSvr : nullptr;
}

QList<PPSheetHost*> PPDomainMDIFrmSvr::GetSheetSvrs() const {
    QList<PPSheetHost*> services;
    for (TPPSheet* sheet : openSheets())
        services << sheet->SheetSvr;
    return services;
}

void PPDomainMDIFrmSvr::DiscardSheet(PPDomainSheetSvr* sheet, QWidget* window) {
    if (sheet && sheet->MetaDataMngr)
        if (auto* manager = qobject_cast<PPMetaDataMngrCOMP*>(sheet->MetaDataMngr);
            manager && manager->getSheetSvr() == sheet)
            manager->setSheetSvr(nullptr);
    delete sheet;
    if (window) {
        if (QMdiSubWindow* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget()))
            delete sub;
        else
            delete window;
    }
}

QString PPDomainMDIFrmSvr::AppIconFile() {
    const QString icon = qv::trimStr(PPDeploy::Attribute(QStringLiteral("SYSTEM"), QStringLiteral("APPICON")));
    if (icon.isEmpty())
        return QString();
    QString folder = PCTools::GetPathOf(QStringLiteral("PIC"));
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return QFileInfo(folder + icon).isFile() ? folder + icon : QString();
}

void PPDomainMDIFrmSvr::PrepareMDIFrm() {
    const QString name = PPDeploy::Attribute(QStringLiteral("SYSTEM"), QStringLiteral("APPNAME"));
    if (!name.isEmpty())
        QApplication::setApplicationDisplayName(name);
    if (const QString file = AppIconFile(); !file.isEmpty()) {
        QApplication::setWindowIcon(QIcon(file));
        if (PPMDIForm)
            PPMDIForm->setWindowIcon(QIcon(file));
    }
    if (PPMDIForm) {
        PPMDIForm->setWindowTitle(name);
        PPMDIForm->resize(PPMDIForm->size()); // lays the status line out again
    }
}

PPDomainSheetSvr* PPDomainMDIFrmSvr::OpenSheet(const QString& enterpriseCode) {
    TPPSheet* window = nullptr;
    PPDomainSheetSvr* sheet = nullptr;
    try {
        if (!PPMDIForm || !Marketplace)
            throw Exception(QStringLiteral("无法打开窗口"));
        window = new TPPSheet;
        sheet = new PPDomainSheetSvr(GetEntity(), QStringLiteral("SHEET"), window);
        const QString code = PCTools::ERIMDMCode(qv::upTrim(enterpriseCode));
        PPMetaDataMngrCOMP* manager = Marketplace->GetMetaDataMngrCOMP(code);
        if (!manager)
            throw Exception(QStringLiteral("错误ERI，实体不存在") + code);
        sheet->MetaDataMngr = manager;
        manager->setSheetSvr(sheet);
        QString caption;
        const QString defaultERI = code + QStringLiteral(".ENTERPRISE.DEFAULT");
        if (PCAttributeDef* def =
                Marketplace->AttDefExists(defaultERI) ? Marketplace->GetAttDefByERI(defaultERI) : nullptr)
            if (const XMLNode node = def->GetDefNode().FindNode(QStringLiteral("NAME")))
                caption = node.Text();
        window->setWindowTitle(caption + QLatin1Char('(') + code + QLatin1Char(')'));
        PPMDIForm->MdiArea()->addSubWindow(window)->showMaximized();
        Marketplace->SheetOpened(sheet);
        return sheet;
    } catch (const std::exception& e) {
        DiscardSheet(sheet, window);
        if (Marketplace)
            Marketplace->LogException(Exception(qv::messageOf(e)));
        return nullptr;
    }
}

void PPDomainMDIFrmSvr::ExeCommand(PPCommand* command, PPDataPack* packet) {
    // Verb is upper case; the path or address after the verb is taken as written.
    const QString written = qv::trimStr(command->writtenVerb());
    if (!written.startsWith(kExec, Qt::CaseInsensitive)) {
        PPService::ExeCommand(command, packet);
        return;
    }
    QString text = written.mid(kExec.size());
    // Without a sheet of an enterprise there is no formula to evaluate: the text stands as written.
    if (PPMetaDataMngrCOMP* manager = activeEnterpriseManager())
        text = manager->replaceSysValue(text);
    text = qv::trimStr(text);
    if (text.isEmpty())
        return;
    // Handed to the desktop, never to a shell: the text can hold user values, and a shell would
    // run whatever they spell.
    const QUrl url = QUrl::fromUserInput(text, QDir::currentPath());
    if (!QVUserInteraction::current().openUrl(url))
        qvWarning(lcECBase, QStringLiteral("EXEC could not open ") + url.toDisplayString());
}

namespace {

const PPClassRegistration registration("PPDomainMDIFrmSvr", PPMakeWithCode<PPDomainMDIFrmSvr>);

} // namespace
