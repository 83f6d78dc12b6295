// The pictures and documents of a data set's rows: the rows name their files, the contents are
// kept in a cache folder below the enterprise's local folder and loaded into the rows' blob
// columns after each full retrieval; a missing file comes from a second data set that holds the
// contents or from the address in the row. Field files of edit forms come from the server into
// the enterprise's temporary folder.
//
// Every name and folder that reaches the disk is confined: the cache folder stays below the
// enterprise's folder, a row's file name is a plain name, only http and https addresses are
// handed to the download handler, and a file of zero bytes counts as missing.
#include "client/base/dataset/PPDataSetBlobs.h"
#include "client/base/dataset/PPDataSetSvrSteps.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"

#include "appserver/facade/ASAppServer.h"
#include "client/base/kernel/PPAttribute.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/QVECLogging.h"
#include "client/base/kernel/QVECTools.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "core/base/PCException.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "core/meta/PCAttributeDef.h"
#include "platform/QVLog.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

#include <algorithm>
#include <memory>

namespace {

using ppdataset::named;

const QString kClassName = QStringLiteral("PPDomainDataSetSvr");

// A name that stays in its folder: no separators, no drive form, no "..".
bool plainFileName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && !name.contains(QLatin1String("..")) &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1Char(':'));
}

bool webAddress(const QString& address) {
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// A cache file counts only with content: an empty one is what a broken transfer leaves.
bool present(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && info.size() > 0;
}

// Whether the file lies directly in the folder once links are resolved.
bool inFolder(const QString& path, const QString& folder) {
    const QString real = QFileInfo(path).canonicalFilePath();
    const QString root = QFileInfo(folder).canonicalFilePath();
    return !real.isEmpty() && !root.isEmpty() && QFileInfo(real).path() == root;
}

// Shows the walk's progress and hides the bar when the walk ends, however it ends.
class Progress {
public:
    explicit Progress(int count) : count_(count) {}
    ~Progress() { show(101); }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;
    void step() { show(int(qint64(++done_) * 100 / count_)); }

private:
    static void show(int value) {
        if (Marketplace)
            Marketplace->SetProgress(value);
    }
    int count_;
    int done_ = 0;
};

// Gives the data set the service's read-only state back when the walk ends, however it ends:
// loading the contents switches it off.
class ReadOnlyBack {
public:
    ReadOnlyBack(QVTable* table, bool readOnly) : table_(table), readOnly_(readOnly) {}
    ~ReadOnlyBack() { table_->setReadOnly(readOnly_); }
    ReadOnlyBack(const ReadOnlyBack&) = delete;
    ReadOnlyBack& operator=(const ReadOnlyBack&) = delete;

private:
    QVTable* table_;
    bool readOnly_;
};

// The file's content into the blob column of the current row, posted.
void loadInto(PCDataSet* dataSet, QVField& column, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray content = file.readAll();
    dataSet->GetDS()->setReadOnly(false);
    dataSet->beginEdit();
    column.setAsBytes(content);
    dataSet->endEdit();
}

} // namespace

PPDataSetBlobs::PPDataSetBlobs(PPDomainDataSetSvr* service) : service_(service) {}

void PPDataSetBlobs::retrieveBlobs() {
    const XMLNode retrieve = service_->GetAttDef()->getSubDefNode(QStringLiteral("RETRIEVE"));
    for (XMLNode blob = retrieve ? retrieve.FirstChild() : XMLNode(); blob; blob = blob.NextSibling()) {
        if (!named(blob, "BLOB"))
            continue;
        const auto att = [&blob](const char* name) { return blob.Attributes(QString::fromLatin1(name)); };
        if (qv::trimStr(att("URL")).isEmpty())
            retrieveBlobByDS(att("ERI"), att("ALIAS"), att("PARAMID"), att("PARAMVALUE"), att("BLOBFIELD"), att("DIR"),
                             att("FILE"), att("CODE"));
        else
            retrieveURLField(att("DIR"), att("FILE"), att("CODE"), att("URL"));
    }
}

QString PPDataSetBlobs::blobCacheFolder(const QString& dir, const QString& code) {
    // Folders written on other systems separate their parts with backslashes.
    QString relative = qv::trimStr(dir);
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    PPEnterpriseServer& server = PPEnterpriseServer::of(service_->GetERI());
    const auto refuse = [&] {
        throw PCException(3, service_->GetERI(), kClassName,
                          QStringLiteral("无法创建二进制字段") + code + QStringLiteral("内容的缓存路径") +
                              server.GetPath() + relative);
    };
    const auto confined = [&] {
        return relative.isEmpty() ? QDir::cleanPath(server.GetPath()) : server.ConfinedPath(relative);
    };
    QString folder = confined();
    if (folder.isEmpty())
        refuse();
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        refuse();
    // Checked again now that it exists: no link on the way may lead out.
    folder = confined();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        refuse();
    return QDir::cleanPath(folder) + QLatin1Char('/');
}

void PPDataSetBlobs::retrieveBlobByDS(const QString& eri, const QString& alias, const QString& paramID,
                                      const QString& paramValue, const QString& blobField, const QString& dir,
                                      const QString& file, const QString& code) {
    if (qv::trimStr(eri).isEmpty() || qv::trimStr(alias).isEmpty() || qv::trimStr(paramID).isEmpty() ||
        qv::trimStr(paramValue).isEmpty() || qv::trimStr(blobField).isEmpty())
        throw PCException(3, service_->GetERI(), kClassName, QStringLiteral("配置不完整"));
    if (!service_->GetHasData())
        return;
    const QString sourceERI = service_->GetEntity()->AttFullERI(qv::trimStr(eri));
    std::unique_ptr<PPAttribute> attribute(Marketplace->GetEntityByERI(sourceERI)->CreateAtt(sourceERI, nullptr));
    auto* source = qobject_cast<PPDomainDataSetSvr*>(attribute.get());
    if (!source)
        throw PCException(3, sourceERI, kClassName, QStringLiteral("错误ERI") + sourceERI);
    source->GetDataSet()->GetParams()->SetAliasCode(qv::upTrim(alias));

    QVTable* table = service_->GetDataSet()->GetDS();
    QVField& fileColumn = table->fieldByName(qv::trimStr(file));
    QVField& blobColumn = table->fieldByName(qv::trimStr(code));
    const QString folder = blobCacheFolder(dir, code);

    ReadOnlyBack readOnlyBack(table, service_->GetReadOnly());
    table->first();
    table->setReadOnly(false);
    Progress progress(table->recordCount());
    for (; !table->eof(); table->next()) {
        progress.step();
        const QString key = VariantToStr(service_->GetDataSet()->GetValues(paramValue));
        const QString name = qv::trimStr(fileColumn.asString());
        if (qv::trimStr(key).isEmpty() || name.isEmpty())
            continue;
        if (!plainFileName(name)) {
            qvWarning(lcECBase, QStringLiteral("a blob file name that is not a plain name is ignored: ") + name);
            continue;
        }
        const QString path = folder + name;
        if (!present(path)) {
            source->GetDataSet()->GetParams()->SetParams(qv::trimStr(paramID), key);
            source->Retrieve();
            if (!source->GetHasData())
                continue;
            QVField& content = source->GetDataSet()->GetDS()->fieldByName(qv::trimStr(blobField));
            if (content.isNull())
                continue;
            // Written aside and renamed into place: a failed write leaves no half file.
            QSaveFile cache(path);
            if (!cache.open(QIODevice::WriteOnly) || cache.write(content.asBytes()) < 0 || !cache.commit())
                qvWarning(lcECBase, QStringLiteral("a blob cache file could not be written: ") + path);
        }
        if (present(path) && inFolder(path, folder))
            loadInto(service_->GetDataSet(), blobColumn, path);
    }
}

void PPDataSetBlobs::retrieveURLField(const QString& dir, const QString& file, const QString& code,
                                      const QString& url) {
    if (!service_->GetHasData())
        return;
    QVTable* table = service_->GetDataSet()->GetDS();
    QVField& fileColumn = table->fieldByName(qv::trimStr(file));
    QVField& urlColumn = table->fieldByName(qv::trimStr(url));
    QVField& blobColumn = table->fieldByName(qv::trimStr(code));
    const QString folder = blobCacheFolder(dir, code);

    ReadOnlyBack readOnlyBack(table, service_->GetReadOnly());
    table->first();
    table->setReadOnly(false);
    Progress progress(table->recordCount());
    for (; !table->eof(); table->next()) {
        progress.step();
        const QString address = qv::trimStr(urlColumn.asString());
        const QString name = qv::trimStr(fileColumn.asString());
        if (address.isEmpty() || name.isEmpty())
            continue;
        if (!plainFileName(name)) {
            qvWarning(lcECBase, QStringLiteral("a blob file name that is not a plain name is ignored: ") + name);
            continue;
        }
        QString path = folder + name;
        if (!present(path)) {
            if (!webAddress(address)) {
                qvWarning(lcECBase, QStringLiteral("a blob address that is not http or https is ignored: ") +
                                        QUrl(address).toString(QUrl::RemoveUserInfo));
                continue;
            }
            if (!Marketplace || !Marketplace->DownloadHandler)
                continue;
            path = Marketplace->DownloadHandler(folder, name, address);
        }
        if (!path.isEmpty() && present(path) && inFolder(path, folder))
            loadInto(service_->GetDataSet(), blobColumn, path);
    }
}

QString PPDataSetBlobs::loadFieldFile(const QString& fieldPath) {
    const QString stored = qv::trimStr(fieldPath);
    if (stored.isEmpty())
        return QString();
    // The name part of the stored path, whichever separators wrote it.
    const qsizetype cut = std::max({stored.lastIndexOf(QLatin1Char('/')), stored.lastIndexOf(QLatin1Char('\\')),
                                    stored.lastIndexOf(QLatin1Char(':'))});
    const QString name =
        QStringLiteral("f") + QString::number(PPMarketplace::GetSerialNumber()) + qv::trimStr(stored.mid(cut + 1));
    PPEnterpriseServer& server = PPEnterpriseServer::of(service_->GetERI());
    const QString localFile = server.GetTmpFilePath(name);
    return server.GetFacade()->loadFieldFile(service_->GetERI(), QString(), fieldPath, localFile);
}
