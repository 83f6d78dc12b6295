/*
 * Provides the presentation side: the client's own services and the definitions read from local
 * XML files. Services come in two steps, the application and rights services in Load and the
 * others in OnAfterLogin. One list owns them all, and the named pointers only refer into it.
 * Definitions are read per entity at the first request and kept. Time and host name are those of
 * the local computer.
 */
#include "client/base/kernel/PPMetaDataMngrPP.h"

#include "client/base/kernel/PPDomainAppSvr.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPFrameSvr.h"
#include "client/base/kernel/PPGlobleCommands.h"
#include "client/base/kernel/PPRecordOperations.h"
#include "client/base/kernel/PPRights.h"
#include "client/base/kernel/PPServiceKeys.h"
#include "core/base/PCException.h"
#include "core/meta/PCAttributeDef.h"
#include "core/meta/PCEntityDef.h"
#include "core/tools/PCTools.h"
#include "platform/QVDateTime.h"
#include "platform/QVText.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

const QString kClassName = QStringLiteral("PPMetaDataMngrPP");

} // namespace

PPMetaDataMngrPP::PPMetaDataMngrPP(PPMarketplace* marketplace)
    : PPMetaDataMngr(marketplace, PPServiceKeys::Presentation),
      definitions_(std::make_unique<PCSet<PCEntityDef>>(true)) {
    languageDictionaryERI_ = PPServiceKeys::Language;
}

PPMetaDataMngrPP::~PPMetaDataMngrPP() {
    // Removes the services one by one from the end, so each goes before those made earlier. This
    // happens while the entities that made them still exist, since the base class is destroyed
    // afterwards.
    while (!services_.empty())
        services_.pop_back();
}

// Makes the attribute through its entity, stores it in the owning list and returns it as the
// wanted type. If nothing was made or the class does not match, the result is null without an
// error, so users of the named pointers must test them.
template <typename T> T* PPMetaDataMngrPP::createService(const QString& eri, const char* className) {
    std::unique_ptr<PPAttribute> made(GetEntity(eri)->CreateAtt(eri, nullptr));
    // By the class's name: the classes above the kernel are made through the registry and never
    // named here by type.
    T* service = made && made->inherits(className) ? qobject_cast<T*>(made.get()) : nullptr;
    services_.push_back(std::move(made));
    return service;
}

void PPMetaDataMngrPP::Load() {
    PPMetaDataMngr::Load();
    afterLogin_ = false;
    try {
        AppSvr = createService<PPDomainAppSvr>(PPServiceKeys::AppSvr, "PPDomainAppSvr");
        RightSvr = createService<PPRights>(PPServiceKeys::RightSvr, "PPDomainRightSvr");
    } catch (...) {
        // A failure part way unloads before the error goes on, so no half-made set of services is
        // left in use.
        UnLoad();
        throw;
    }
}

void PPMetaDataMngrPP::OnAfterLogin(const QString&) {
    // A second login, for instance that of a further enterprise, keeps the services already made.
    // The flag is set after the last one, so a failed attempt does not count as done.
    if (afterLogin_)
        return;
    try {
        GlobleCommandSvr = createService<PPGlobleCommands>(PPServiceKeys::GlobleCommandSvr, "PPDomainGlobleCommandSvr");
        MDIFrmSvr = createService<PPFrameSvr>(PPServiceKeys::MDIFrmSvr, "PPDomainMDIFrmSvr");
        MenuAndToolBarSvr = createService<PPService>(PPServiceKeys::MenuAndToolBarSvr, "PPDomainMenuAndToolBarSvr");
        AttendeeSvr = createService<PPService>(PPServiceKeys::AttendeeSvr, "PPDomainAttendeeSvr");
        DataSvr = createService<PPRecordOperations>(PPServiceKeys::DataSvr, "PPDomainDataSvr");
        DataAreaSvr = createService<PPService>(PPServiceKeys::DataAreaSvr, "PPDomainDataAreaSvr");
        afterLogin_ = true;
    } catch (...) {
        UnLoad();
        throw;
    }
}

QString PPMetaDataMngrPP::definitionText(const QString& fileName) {
    // A file is in the client's code page unless it says otherwise: a UTF-8 byte order mark, or an
    // XML declaration that names UTF-8.
    static const QRegularExpression declaration(
        QStringLiteral("^\\s*<\\?xml[^>]*?encoding\\s*=\\s*['\"]\\s*utf-?8\\s*['\"]"),
        QRegularExpression::CaseInsensitiveOption);
    QFile f(fileName);
    if (f.open(QIODevice::ReadOnly)) {
        // The first 256 bytes are enough to look for the mark or the declaration. Latin-1 turns
        // every byte into one character, so the search works before the encoding is known. A
        // declaration with encoding="UTF-8" matches, one with "GB2312" does not.
        const QByteArray head = f.read(256);
        if (head.startsWith("\xEF\xBB\xBF") || declaration.match(QString::fromLatin1(head)).hasMatch()) {
            // The head has already moved the read position, so it is put back in front of the
            // rest.
            QByteArray bytes = head + f.readAll();
            if (bytes.startsWith("\xEF\xBB\xBF"))
                bytes.remove(0, 3);
            // The text ends at the first zero byte, and anything behind it is ignored.
            if (const qsizetype zero = bytes.indexOf('\0'); zero >= 0)
                bytes.truncate(zero);
            return QString::fromUtf8(bytes);
        }
    }
    // Also reached when the file could not be opened, which leaves that case to LoadTextFile.
    return PCTools::LoadTextFile(fileName);
}

QString PPMetaDataMngrPP::FileOfEntity(const QString& mdmCode, const QString& entityCode) {
    // The codes PP and MENU give the file PP_MENU.xml in the XML folder.
    return PCTools::GetPathOf(QStringLiteral("XML")) + QLatin1Char('/') + mdmCode + QLatin1Char('_') + entityCode +
           QStringLiteral(".xml");
}

void PPMetaDataMngrPP::CreateAttDef(const QString& eri) {
    QString mdm, entity, att;
    PCTools::GetPartOfERI(eri, mdm, entity, att);
    // The codes become a file name: one that would leave the folder names no file of it.
    const bool plain = !mdm.contains(QLatin1Char('/')) && !mdm.contains(QLatin1Char('\\')) &&
                       !entity.contains(QLatin1Char('/')) && !entity.contains(QLatin1Char('\\'));
    const QString file = FileOfEntity(mdm, entity);
    if (!plain || !QFileInfo(file).isFile())
        PCException::raise(kClassName, eri, QStringLiteral("表现端属性定义文件不存在:") + eri);
    auto def = std::make_unique<PCEntityDef>(mdm + QLatin1Char('.') + entity, definitionText(file));
    // Stored under the entity code alone, the key GetAttDefs searches with. The set owns the
    // definition from here on.
    definitions_->Add(entity, def.release());
}

PCAttributeDef* PPMetaDataMngrPP::GetAttDefs(const QString& eri) {
    QString mdm, entity, att;
    PCTools::GetPartOfERI(eri, mdm, entity, att);
    PCEntityDef* def = definitions_->Find(entity);
    if (!def) {
        // The first request for an entity reads its whole file; later ones for other attributes of
        // it find the definition in the set. A missing file already raises in CreateAttDef, while
        // a missing attribute raises below.
        CreateAttDef(qv::upTrim(eri));
        def = definitions_->Find(entity);
    }
    if (def)
        if (PCAttributeDef* attDef = def->GetAttDef(att))
            return attDef;
    PCException::raise(kClassName, eri, QStringLiteral("无法获得表现端元数据定义") + eri);
}

XMLNode PPMetaDataMngrPP::getLanguageDictionaryNode() {
    // Only a dictionary that was found is kept. While there is none, each call looks again.
    if (!dictionary_)
        dictionary_ = PPMetaDataMngr::getLanguageDictionaryNode();
    return dictionary_;
}

double PPMetaDataMngrPP::GetHostTime() {
    return qv::nowSerial();
}

QString PPMetaDataMngrPP::GetHostName() {
    return PCTools::GetLocalHostName();
}
