// Translation of texts: the language, the dictionaries of the managers and Translate.txt.
#include "client/base/kernel/PPMarketplace.h"

#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/kernel/QVECLogging.h"
#include "core/base/PCException.h"
#include "core/base/XMLNode.h"
#include "core/tools/PCTools.h"
#include "platform/QVText.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <algorithm>

namespace {

// Position of the two-character marker first + second at or after from; -1 when none.
qsizetype findMarker(const QString& text, char16_t first, char16_t second, qsizetype from) {
    const QChar* p = text.constData();
    for (qsizetype i = from, last = text.size() - 1; i < last; ++i)
        if (p[i].unicode() == first && p[i + 1].unicode() == second)
            return i;
    return -1;
}

const QString kClassName = QStringLiteral("PPMarketplace");

// The view without the blanks and control characters at both ends (as qv::trimStr).
QStringView trimmed(QStringView v) {
    qsizetype a = 0, b = v.size();
    while (a < b && v[a].unicode() <= ' ')
        ++a;
    while (b > a && v[b - 1].unicode() <= ' ')
        --b;
    return v.mid(a, b - a);
}

// Appends one line to a text file in the system code page; false when the file cannot be written.
bool appendLine(const QString& fileName, const QString& line) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes;
    // A last line without its end gets one, as when the whole list is written back.
    if (file.size() > 0 && file.seek(file.size() - 1) && file.read(1) != "\n")
        bytes = "\r\n";
    bytes += qv::toGB(line) + "\r\n";
    return file.seek(file.size()) && file.write(bytes) == bytes.size() && file.flush();
}

} // namespace

bool PPMarketplace::useQtTranslation(const QString& language) {
    // One translation of Qt's texts at a time, for the whole program.
    static std::unique_ptr<QTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    const QString code = qv::trimStr(language);
    const QLocale locale = code.isEmpty() || code.compare(QLatin1String("CN"), Qt::CaseInsensitive) == 0
                               ? QLocale(QLocale::Chinese, QLocale::China)
                               : QLocale(code);
    // Qt's own texts are English: nothing to load for it (nor for a code no locale knows).
    if (locale.language() == QLocale::English || locale.language() == QLocale::C)
        return false;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    if (!QCoreApplication::installTranslator(translator.get()))
        return false;
    installed = std::move(translator);
    return true;
}

void PPMarketplace::setLanguage(const QString& language) {
    useQtTranslation(language);
    language_ = language;
    const QString lang = qv::trimStr(language_);
    translates_ = !lang.isEmpty() && lang.compare(QLatin1String("CN"), Qt::CaseInsensitive) != 0;
    forgetDictionaries(nullptr);
}

void PPMarketplace::forgetDictionaries(const PPMetaDataMngr* manager) {
    lastManager_ = nullptr;
    lastDictionary_ = nullptr;
    if (manager)
        dictionaries_.erase(manager);
    else
        dictionaries_.clear();
}

const PPMarketplace::Entries* PPMarketplace::dictionaryOf(PPMetaDataMngr* manager) {
    if (!manager)
        return nullptr;
    const XMLNode node = manager->getLanguageDictionaryNode();
    if (!node) {
        forgetDictionaries(manager);
        return nullptr;
    }
    const void* key = node.node().internal_object();
    if (manager == lastManager_ && lastDictionary_->node == key)
        return &lastDictionary_->entries;
    // The entries are read again only when the manager hands out another dictionary node (a
    // changed definition); a change of language empties the whole cache.
    Dictionary& d = dictionaries_[manager];
    lastManager_ = manager;
    lastDictionary_ = &d;
    if (d.node != key) {
        d.node = key;
        d.entries.clear();
        d.codes.clear();
        for (XMLNode entry = node.FirstChild(); entry; entry = entry.NextSibling()) {
            if (!entry.IsElement())
                continue;
            // Each code's text is kept (and never changed) beside the view that keys it.
            d.codes.append(qv::trimStr(entry.Attributes(QStringLiteral("CODE"))));
            const QStringView code(d.codes.last());
            if (!d.entries.contains(code))
                d.entries.insert(code, qv::trimStr(entry.Attributes(language_)));
        }
    }
    return &d.entries;
}

// The entry of the token: null when the dictionary has none (or there is no dictionary).
const QString* PPMarketplace::lookUp(const Entries* entries, QStringView token) {
    if (!entries)
        return nullptr;
    const auto it = entries->constFind(token);
    return it == entries->constEnd() ? nullptr : &it.value();
}

QString PPMarketplace::TranslateToken(const QString& eri, const QString& token) {
    if (!translates_)
        return token;
    QString out;
    appendToken(out, eri, token, dictionaryOf(presentationMngr_));
    return out;
}

void PPMarketplace::appendToken(QString& out, const QString& eri, QStringView token, const Entries* presentation) {
    const QStringView t = trimmed(token);
    const QString* entry = lookUp(presentation, t);
    if (!entry && !qv::trimStr(eri).isEmpty()) {
        entry = lookUp(dictionaryOf(GetMetaDataMngrCOMP(eri)), t);
        // Texts of an enterprise that its dictionary lacks are not collected.
        if (!entry) {
            out += t;
            return;
        }
    }
    if (entry && !entry->isEmpty()) {
        out += *entry;
        return;
    }
    LogTranslate(t.toString());
    out += t;
}

QString PPMarketplace::Translate(const QString& text, const QString& eri) {
    // Untranslated languages give the text back as it is, markers included.
    if (!translates_)
        return text;
    const Entries* presentation = dictionaryOf(presentationMngr_);
    qsizetype open = findMarker(text, u'(', u'*', 0);
    if (open < 0) {
        QString out;
        appendToken(out, eri, text, presentation);
        return out;
    }
    // One pass from left to right: an inserted translation is never searched again, so a
    // translation that holds markers of its own cannot make the loop endless.
    QString out;
    out.reserve(text.size() + 16);
    qsizetype pos = 0;
    while (open >= 0) {
        const qsizetype close = findMarker(text, u'*', u')', pos);
        if (close < 0 || close < open)
            PCException::raise(kClassName, text, QStringLiteral("翻译字符串没有关闭") + out + text.mid(pos));
        out += QStringView(text).mid(pos, open - pos);
        const qsizetype start = open + 2;
        appendToken(out, eri, QStringView(text).mid(start, std::max<qsizetype>(close - start, 0)), presentation);
        pos = close + 2;
        open = findMarker(text, u'(', u'*', pos);
    }
    out += QStringView(text).mid(pos);
    return out;
}

void PPMarketplace::LogTranslate(const QString& token) {
    const QString file = PCTools::GetPath() + QStringLiteral("Translate.txt");
    if (appendLine(file, token))
        return;
    // The installation folder may be read-only for the user: the list is kept in the user folder.
    const QString userFile = userPath_ + QStringLiteral("Translate.txt");
    qvInfo(lcECBase, QStringLiteral("Translate.txt of the installation cannot be written; using ") + userFile);
    if (!appendLine(userFile, token))
        PCException::raise(kClassName, userFile, QStringLiteral("无法写入文件") + userFile);
}

QString PPMarketplace::getAllLanguages() {
    if (!presentationMngr_)
        return QString();
    const XMLNode node = presentationMngr_->getLanguageDictionaryNode();
    return node ? node.Attributes(QStringLiteral("TYPES")) : QString();
}
