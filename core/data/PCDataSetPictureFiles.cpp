/*
 * Keeps one temporary folder and one replaceable converter for the whole process, both behind a
 * single mutex; baseName touches neither and takes no lock.
 */
#include "core/data/PCDataSetPictureFiles.h"

#include "platform/Exception.h"

#include <QDir>
#include <QTemporaryDir>
#include <mutex>

#include <memory>

namespace {

struct PictureState {
    std::mutex lock;
    std::unique_ptr<QTemporaryDir> dir;
    PCDataSetPictureFiles::Converter converter;
};

PictureState& state() {
    // Built on the first call, even when threads race; its destruction at normal exit deletes the
    // folder with its contents.
    static PictureState s;
    return s;
}

bool safeChar(QChar c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_';
}

} // namespace

QString PCDataSetPictureFiles::folder() {
    PictureState& s = state();
    std::lock_guard guard(s.lock);
    if (!s.dir) {
        auto dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/qvpictures-XXXXXX"));
        if (!dir->isValid())
            throw Exception(QStringLiteral("无法创建图片临时目录:") + dir->errorString());
        // Stored only once valid, so after a failure the next call tries again.
        s.dir = std::move(dir);
    }
    return s.dir->path() + QLatin1Char('/');
}

QString PCDataSetPictureFiles::baseName(const QString& fieldName, int number) {
    QString safe = fieldName;
    // For example, "A.B" with 3 gives "GA_B3".
    for (QChar& c : safe)
        if (!safeChar(c))
            c = u'_';
    return QStringLiteral("G") + safe + QString::number(number);
}

void PCDataSetPictureFiles::setConverter(const Converter& converter) {
    PictureState& s = state();
    std::lock_guard guard(s.lock);
    s.converter = converter;
}

void PCDataSetPictureFiles::convert(const QString& jpgFileName, const QString& bmpFileName) {
    Converter c;
    {
        PictureState& s = state();
        std::lock_guard guard(s.lock);
        // Copied so that the conversion runs unlocked: a converter calling folder() would
        // otherwise deadlock on this non-recursive mutex.
        c = s.converter;
    }
    if (!c)
        throw Exception(QStringLiteral("图片转换不可用:") + jpgFileName);
    c(jpgFileName, bmpFileName);
}
