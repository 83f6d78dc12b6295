#include "client/base/shell/PPDomainMDIFrmSvr.h"

#include "client/base/kernel/PPClassRegistry.h"

#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/kernel/PPDeploy.h"
#include "client/base/kernel/PPDomainAppSvr.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPGlobleCommands.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/kernel/PPRights.h"
#include "client/base/kernel/QVECLogging.h"
#include "client/base/rights/TPPRightMngr.h"
#include "client/base/shell/PPDomainMenuAndToolBarSvr.h"
#include "client/base/shell/PPDomainSheetSvr.h"
#include "client/base/shell/PPPanel.h"
#include "client/base/shell/TPPMDIForm.h"
#include "client/base/shell/TPPSNSetFrm.h"
#include "client/base/shell/TPPSheet.h"
#include "core/base/PCLog.h"
#include "core/base/PCXML.h"
#include "core/gui/QVUserInteraction.h"
#include "core/meta/PCAttributeDef.h"
#include "core/session/PCLoginSession.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTabWidget>
#include <QUrl>

#include <memory>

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

// The verb compared exactly, as the command holds it (written as in the definition).
bool isVerb(const PPCommand* command, const char* name) {
    return command->writtenVerb() == QLatin1String(name);
}

// The verb compared with the name trimmed and upper-cased: definitions write these verbs in
// upper case, and a verb in another case is not this one.
bool isSameVerb(const PPCommand* command, const char* name) {
    return command->writtenVerb() == QString::fromLatin1(name).toUpper();
}

// EXEC and its target: the first five characters of the verb, trimmed and upper-cased, are "EXEC".
bool isExec(const PPCommand* command) {
    return qv::upTrim(command->writtenVerb().left(5)) == QLatin1String("EXEC");
}

// The position of the first separator outside the formulas between braces; -1 when none.
qsizetype indexOutsideFormulas(const QString& text, QChar separator) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('{')) {
            const qsizetype close = text.indexOf(QLatin1Char('}'), i + 1);
            if (close < 0)
                return -1;
            i = close;
        } else if (text[i] == separator) {
            return i;
        }
    }
    return -1;
}

// The words of a parameter text: blanks separate them outside double quotes and formulas; the
// quotes group and go. A formula stays inside its word, so the value it gives later is part of
// one argument whatever it holds.
QStringList parameterWords(const QString& text) {
    QStringList words;
    QString word;
    bool inWord = false;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('{')) {
            qsizetype close = text.indexOf(QLatin1Char('}'), i + 1);
            if (close < 0)
                close = text.size() - 1; // left open: the replacement reports it
            word += text.mid(i, close - i + 1);
            inWord = true;
            i = close;
        } else if (c == QLatin1Char('"')) {
            quoted = !quoted;
            inWord = true;
        } else if (c.isSpace() && !quoted) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words << word;
    return words;
}

// Minimised windows side by side along the bottom of the area, rows upwards.
void arrangeIcons(QMdiArea* area) {
    const int width = area->viewport()->width();
    int x = 0;
    int bottom = area->viewport()->height();
    int rowHeight = 0;
    for (QMdiSubWindow* w : area->subWindowList()) {
        if (!w->isMinimized() || w->isHidden())
            continue;
        const QSize size = w->size();
        if (x > 0 && x + size.width() > width) {
            x = 0;
            bottom -= rowHeight;
            rowHeight = 0;
        }
        w->move(x, bottom - size.height());
        x += size.width();
        rowHeight = qMax(rowHeight, size.height());
    }
}

// Whether the user may open the rights manager of the sheet's enterprise.
bool rightsManagerAllowed(PPDomainSheetSvr* sheet) {
    auto* manager = qobject_cast<PPMetaDataMngrCOMP*>(sheet->MetaDataMngr);
    if (!manager || !manager->getSession())
        return false;
    const QString user = qv::upTrim(manager->getSession()->getUserCode());
    if (user == QLatin1String("ADMIN") || user == QLatin1String("MADMIN"))
        return true;
    return !qv::trimStr(manager->GetActionsOfAtt(manager->GetMDMCode() + QStringLiteral(".ENTERPRISE.RIGHT")))
                .isEmpty();
}

QString enterpriseCodeOf(PPDomainSheetSvr* sheet) {
    return sheet->MetaDataMngr ? sheet->MetaDataMngr->GetMDMCode() : QString();
}

// A main-menu command that names a DOMAIN runs on the active sheet's enterprise, as the sheet's
// own commands do: the DOMAIN completed with its code, through the global command service.
QString globalERIOf(PPDomainSheetSvr* sheet, const PPCommand* command) {
    return PCTools::GetFullERI(enterpriseCodeOf(sheet), command->DomainERI);
}

bool globalCommandAllowed(PPDomainSheetSvr* sheet, const PPCommand* command) {
    PPRights* rights = PPRights::current();
    try {
        return rights && rights->HasActionRight(globalERIOf(sheet, command), qv::upTrim(command->ActionCode));
    } catch (const std::exception&) {
        return false; // an enterprise without the command's attribute
    }
}

void runOnSheet(PPDomainSheetSvr* sheet, const PPCommand* command) {
    PPMetaDataMngrPP* pp = Marketplace ? Marketplace->GetPresentationMngr() : nullptr;
    if (!pp || !pp->GlobleCommandSvr)
        return;
    PPCommand run(globalERIOf(sheet, command), command->ActionCode, command->Verb);
    run.setEnvService(sheet);
    PPDataPack packet(dptCommand);
    packet.SetSource(sheet, QString(), QString());
    pp->GlobleCommandSvr->ExeCommand(&run, &packet);
}

} // namespace

PPDomainMDIFrmSvr::PPDomainMDIFrmSvr(PPEntity* entity, const QString& code) : PPFrameSvr(entity, code) {}

void PPDomainMDIFrmSvr::SetStatusMsg(int panel, const QString& text) {
    if (PPMDIForm)
        PPMDIForm->ShowStatusMsg(panel, text);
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

PPDomainSheetSvr* PPDomainMDIFrmSvr::GetActiveSheetSvr() const {
    if (!PPMDIForm)
        return nullptr;
    QMdiSubWindow* w = PPMDIForm->MdiArea()->currentSubWindow();
    auto* sheet = w ? qobject_cast<TPPSheet*>(w->widget()) : nullptr;
    return sheet ? sheet->SheetSvr : nullptr;
}

void PPDomainMDIFrmSvr::DiscardSheet(PPDomainSheetSvr* sheet, QWidget* window) {
    if (sheet && sheet->MetaDataMngr)
        if (auto* manager = qobject_cast<PPMetaDataMngrCOMP*>(sheet->MetaDataMngr);
            manager && manager->getSheetSvr() == sheet)
            manager->setSheetSvr(nullptr);
    { const std::unique_ptr<PPDomainSheetSvr> discarded(sheet); }
    if (window) {
        // The window goes with the sub-window that frames it.
        QMdiSubWindow* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget());
        const std::unique_ptr<QWidget> discarded(sub ? static_cast<QWidget*>(sub) : window);
    }
}

QString PPDomainMDIFrmSvr::PictureFolder() {
    QString folder = PCTools::GetPathOf(QStringLiteral("PIC"));
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    // The windows read "pic/" of the installation by that name, the definitions' pictures come
    // from "PIC": on a file system that tells case apart, one folder of either spelling serves.
    if (!QFileInfo(folder).isDir()) {
        const QFileInfo wanted(folder);
        const QDir parent = wanted.dir();
        for (const QString& entry : parent.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            if (entry.compare(wanted.fileName(), Qt::CaseInsensitive) == 0) {
                folder = parent.filePath(entry);
                break;
            }
    }
    return folder + QLatin1Char('/');
}

QString PPDomainMDIFrmSvr::AppIconFile() {
    const QString icon = qv::trimStr(PPDeploy::Attribute(QStringLiteral("SYSTEM"), QStringLiteral("APPICON")));
    if (icon.isEmpty())
        return QString();
    const QString folder = PictureFolder();
    return QFileInfo(folder + icon).isFile() ? folder + icon : QString();
}

void PPDomainMDIFrmSvr::PrepareMDIFrm() {
    // The main menu and toolbar stand behind every page's entries; this service enables and
    // runs their commands.
    PPMetaDataMngrPP* pp = Marketplace ? Marketplace->GetPresentationMngr() : nullptr;
    if (auto* menus = pp ? qobject_cast<PPDomainMenuAndToolBarSvr*>(pp->MenuAndToolBarSvr) : nullptr)
        menus->ShowMenuAndToolBar(QStringLiteral("_PP.MDI.REQMTB"), QStringLiteral("DEFAULT"), this, this, 9000);
    const QString name = PPDeploy::Attribute(QStringLiteral("SYSTEM"), QStringLiteral("APPNAME"));
    if (!name.isEmpty())
        QApplication::setApplicationDisplayName(name);
    const QString iconName = PPDeploy::Attribute(QStringLiteral("SYSTEM"), QStringLiteral("APPICON"));
    QIcon icon;
    if (!qv::trimStr(iconName).isEmpty() && LoadGraph(qv::trimStr(iconName), icon) == 1) {
        QApplication::setWindowIcon(icon);
        if (PPMDIForm)
            PPMDIForm->setWindowIcon(icon);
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
        QString iconName;
        const QString defaultERI = code + QStringLiteral(".ENTERPRISE.DEFAULT");
        if (PCAttributeDef* def =
                Marketplace->AttDefExists(defaultERI) ? Marketplace->GetAttDefByERI(defaultERI) : nullptr) {
            if (const XMLNode node = def->GetDefNode().FindNode(QStringLiteral("NAME")))
                caption = node.Text();
            if (const XMLNode node = def->GetDefNode().FindNode(QStringLiteral("ICON")))
                iconName = qv::trimStr(node.Text());
        }
        window->setWindowTitle(caption + QLatin1Char('(') + code + QLatin1Char(')'));
        QIcon icon;
        if (!iconName.isEmpty() && LoadGraph(iconName, icon) == 1)
            window->setWindowIcon(icon);
        PPMDIForm->MdiArea()->addSubWindow(window, Qt::FramelessWindowHint)->showMaximized();
        Marketplace->SheetOpened(sheet);
        return sheet;
    } catch (const std::exception& e) {
        DiscardSheet(sheet, window);
        if (Marketplace)
            Marketplace->LogException(Exception(qv::messageOf(e)));
        return nullptr;
    }
}

void PPDomainMDIFrmSvr::UpdCommand(PPCommand* command) {
    if (isVerb(command, "EXIT") || isVerb(command, "LOGIN") || isVerb(command, "ABOUT")) {
        command->EnabledState = true;
        return;
    }
    PPDomainSheetSvr* sheet = PPMDIForm && PPMDIForm->MDIChildCount() > 0 ? GetActiveSheetSvr() : nullptr;
    if (!sheet) {
        command->EnabledState = false;
        return;
    }
    TPPSheet* window = sheet->GetWindow();
    if (isVerb(command, "CLOSETABSHEET"))
        command->EnabledState = window && window->PageControl1->currentIndex() > 0;
    else if (isVerb(command, "LOGINRIGHT"))
        command->EnabledState = rightsManagerAllowed(sheet);
    else if (isSameVerb(command, "MdiFrameBottom"))
        command->EnabledState = window && window->GetBottomPanel()->GetFrameCount() > 0;
    else if (command->GetIsGloble())
        command->EnabledState = globalCommandAllowed(sheet, command);
    else
        command->EnabledState = true;
}

void PPDomainMDIFrmSvr::ExeCommand(PPCommand* command, PPDataPack*) {
    if (isVerb(command, "EXIT")) {
        PPMetaDataMngrPP* pp = Marketplace ? Marketplace->GetPresentationMngr() : nullptr;
        if (pp && pp->AppSvr)
            pp->AppSvr->RunState = 3; // the main window closes at its next idle moment
        return;
    }
    if (isVerb(command, "LOGIN")) {
        if (PPRights* rights = PPRights::current())
            rights->Login();
        return;
    }
    if (isVerb(command, "ABOUT")) {
        if (Marketplace)
            Marketplace->About();
        return;
    }
    if (!PPMDIForm || PPMDIForm->MDIChildCount() == 0)
        return;
    QMdiArea* area = PPMDIForm->MdiArea();
    PPDomainSheetSvr* sheet = GetActiveSheetSvr();
    if (command->GetIsGloble()) {
        if (sheet)
            runOnSheet(sheet, command);
        return;
    }
    if (isVerb(command, "CLOSE")) {
        if (QMdiSubWindow* w = area->currentSubWindow())
            closeSheetWindow(w);
    } else if (isVerb(command, "LOGOFF")) {
        if (sheet)
            logOff(sheet);
    } else if (isVerb(command, "ARRANGEICONS")) {
        arrangeIcons(area);
    } else if (isVerb(command, "CASCADE")) {
        area->cascadeSubWindows();
    } else if (isVerb(command, "NEXT")) {
        area->activateNextSubWindow();
    } else if (isVerb(command, "PREVIOUS")) {
        area->activatePreviousSubWindow();
    } else if (isVerb(command, "TILE")) {
        area->tileSubWindows();
    } else if (isVerb(command, "LOGINRIGHT")) {
        if (sheet) {
            TPPRightMngr window(PPMDIForm, enterpriseCodeOf(sheet));
            window.FormCreate();
            if (window.Usable())
                window.exec();
        }
    } else if (isSameVerb(command, "RegSystem")) {
        if (sheet) {
            TPPSNSetFrm window(nullptr, enterpriseCodeOf(sheet));
            window.exec();
        }
    } else if (isVerb(command, "CHANGEPASS")) {
        if (PPRights* rights = PPRights::current(); rights && sheet)
            rights->ShowChangePassword(enterpriseCodeOf(sheet));
    } else if (isVerb(command, "CLOSETABSHEET")) {
        if (sheet)
            sheet->CloseServiceOnTabPage();
    } else if (isSameVerb(command, "MdiFrameBottom")) {
        if (TPPSheet* window = sheet ? sheet->GetWindow() : nullptr)
            if (PPPanel* panel = window->GetBottomPanel(); panel->GetFrameCount() > 0)
                panel->SetVisible(!panel->GetVisible());
    } else if (isSameVerb(command, "HomeTab") || isSameVerb(command, "PreTab") || isSameVerb(command, "NextTab")) {
        // The page changes at the sheet's next idle moment.
        if (TPPSheet* window = sheet ? sheet->GetWindow() : nullptr) {
            QTabWidget* pages = window->PageControl1;
            const int index = pages->currentIndex();
            int target = -1;
            if (isSameVerb(command, "HomeTab"))
                target = pages->count() > 0 ? 0 : -1;
            else if (isSameVerb(command, "PreTab"))
                target = index > 0 ? index - 1 : -1;
            else
                target = index < pages->count() - 1 ? index + 1 : -1;
            if (target >= 0)
                sheet->SetActivePage(pages->widget(target));
        }
    } else if (isExec(command)) {
        if (sheet)
            exec(sheet, command->writtenVerb().mid(5));
    }
}

bool PPDomainMDIFrmSvr::closeSheetWindow(QMdiSubWindow* window) {
    QPointer<TPPSheet> sheet = qobject_cast<TPPSheet*>(window->widget());
    // The sheet window asks its own question; a refusal keeps it open.
    if (!window->close())
        return false;
    // The window itself goes later; its service goes now, before the manager it uses.
    if (sheet && sheet->SheetSvr)
        DiscardSheet(sheet->SheetSvr, nullptr);
    return true;
}

void PPDomainMDIFrmSvr::logOff(PPDomainSheetSvr* active) {
    auto* manager = qobject_cast<PPMetaDataMngrCOMP*>(active->MetaDataMngr);
    if (!manager)
        return;
    const QString code = qv::upTrim(manager->GetMDMCode());
    bool allClosed = true;
    const QList<QMdiSubWindow*> windows = PPMDIForm->MdiArea()->subWindowList();
    for (qsizetype i = windows.size() - 1; i >= 0; --i) {
        auto* sheet = qobject_cast<TPPSheet*>(windows[i]->widget());
        if (!sheet || !sheet->SheetSvr || !sheet->SheetSvr->MetaDataMngr ||
            qv::upTrim(sheet->SheetSvr->MetaDataMngr->GetMDMCode()) != code)
            continue;
        if (!closeSheetWindow(windows[i]))
            allClosed = false;
    }
    // A sheet still open uses the manager: the enterprise stays logged in.
    if (!allClosed || !Marketplace)
        return;
    // The last sheet's close may have logged the enterprise off already: once is enough.
    manager = Marketplace->GetMetaDataMngrCOMP(code);
    if (manager) {
        if (PPRights* rights = PPRights::current())
            rights->LogOff(manager);
        else
            Marketplace->CloseMDM(manager);
    }
    // With no sheet left nobody is logged in here: the status line no longer names a user.
    if (Marketplace && GetSheetCount() == 0) {
        Marketplace->SetStatusMsg(2, QString());
        Marketplace->SetStatusMsg(3, QString());
    }
}

void PPDomainMDIFrmSvr::exec(PPDomainSheetSvr* active, const QString& target) {
    auto* manager = qobject_cast<PPMetaDataMngrCOMP*>(active->MetaDataMngr);
    const auto replaced = [manager](const QString& text) { return manager ? manager->replaceSysValue(text) : text; };
    // Split before the formulas are replaced, so that a value can neither move the split nor add
    // arguments: each word of the parameters is one argument, whatever its formulas give.
    const qsizetype hash = indexOutsideFormulas(target, QLatin1Char('#'));
    if (hash >= 0) {
        QStringList arguments;
        for (const QString& word : parameterWords(target.mid(hash + 1)))
            arguments << replaced(word);
        if (!qv::trimStr(arguments.join(QLatin1Char(' '))).isEmpty()) {
            const QString program = qv::trimStr(replaced(target.left(hash)));
            if (!QVUserInteraction::current().startProgram(program, arguments))
                qvWarning(lcECBase, QStringLiteral("EXEC could not start ") + program);
            return;
        }
    }
    const QString whole = qv::trimStr(replaced(target));
    if (whole.isEmpty())
        return;
    // Handed to the desktop, never to a shell: the text can hold user values, and a shell would
    // run whatever they spell.
    const QUrl url = QUrl::fromUserInput(whole, QDir::currentPath());
    if (!QVUserInteraction::current().openUrl(url))
        qvWarning(lcECBase, QStringLiteral("EXEC could not open ") + url.toDisplayString());
}

QString PPDomainMDIFrmSvr::getImageFile(const QString& name, const QString& size) {
    QString before, after;
    PCTools::SeparateStr(name, QLatin1Char('.'), before, after);
    return before + size + QLatin1Char('.') + after;
}

namespace {

// The file of the picture folder; the name compared without case when no file has it exactly, as
// the names in definitions are upper case while the files keep the case they were made with.
QString pictureFile(const QString& fileName) {
    const QString folder = PPDomainMDIFrmSvr::PictureFolder();
    if (QFileInfo(folder + fileName).isFile())
        return folder + fileName;
    const QDir dir(folder);
    for (const QString& entry : dir.entryList(QDir::Files))
        if (entry.compare(fileName, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return QString();
}

} // namespace

int PPDomainMDIFrmSvr::LoadGraph(const QString& fileName, QPixmap& picture) {
    const QString file = fileName.isEmpty() ? QString() : pictureFile(fileName);
    if (file.isEmpty() || !picture.load(file))
        return -1;
    return 1;
}

int PPDomainMDIFrmSvr::LoadGraph(const QString& fileName, QIcon& picture) {
    const QString file = fileName.isEmpty() ? QString() : pictureFile(fileName);
    if (file.isEmpty())
        return -1;
    QIcon icon(file);
    if (icon.availableSizes().isEmpty())
        return -1;
    picture = icon;
    return 1;
}

QList<QIcon>* PPDomainMDIFrmSvr::GetImageList16() {
    return PPMDIForm ? &PPMDIForm->ImageList16 : nullptr;
}

QList<QIcon>* PPDomainMDIFrmSvr::GetImageList32() {
    return PPMDIForm ? &PPMDIForm->ImageList32 : nullptr;
}

int PPDomainMDIFrmSvr::GetImageIndex16(const QString& name) {
    return imageIndex(name, "16", smallImages_, GetImageList16(), 16);
}

QIcon PPDomainMDIFrmSvr::GetImage16(int index) const {
    const QList<QIcon>* list = GetImageList16();
    return list && index >= 0 && index < list->size() ? list->at(index) : QIcon();
}

int PPDomainMDIFrmSvr::GetImageIndex32(const QString& name) {
    return imageIndex(name, "24", largeImages_, GetImageList32(), 24);
}

int PPDomainMDIFrmSvr::imageIndex(const QString& name, const char* size, QHash<QString, int>& cache, QList<QIcon>* list,
                                  int pixels) {
    if (!list)
        return -1;
    const QString file = getImageFile(qv::upTrim(name), QString::fromLatin1(size));
    if (const auto it = cache.constFind(file); it != cache.constEnd())
        return *it;
    int index = -1;
    const QSize square(pixels, pixels);
    if (qv::upTrim(file.right(4)) == QLatin1String(".BMP")) {
        QPixmap bitmap;
        if (LoadGraph(file, bitmap) == 1) {
            list->append(QIcon(bitmap.scaled(square, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
            index = int(list->size()) - 1;
        }
    } else {
        QIcon icon;
        if (LoadGraph(file, icon) == 1) {
            list->append(QIcon(icon.pixmap(square)));
            index = int(list->size()) - 1;
        }
    }
    cache.insert(file, index);
    return index;
}

namespace {

const PPClassRegistration registration("PPDomainMDIFrmSvr", PPMakeWithCode<PPDomainMDIFrmSvr>);

} // namespace
