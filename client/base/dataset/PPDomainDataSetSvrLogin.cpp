// Each user's own aliases and display formats of a data-set service: the lists of a storage path
// loaded from the server, entries saved, deleted and chosen, the user's default entry, and the
// windows in which the user chooses or saves them.
#include "client/base/dataset/PPDomainDataSetSvr.h"

#include "appserver/facade/ASAppServer.h"
#include "client/base/dataset/PPDataSetPromptLink.h"
#include "client/base/kernel/PPDataSetFormat.h"
#include "client/base/kernel/PPException.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "core/session/PCLoginSession.h"
#include "platform/QVText.h"

#include <QStringList>

namespace {

// The default is an ordinary list entry with this CODE, so the four methods for default entries
// need no storage of their own and find it through the same lookups as the others.
const QString kDefaultCode = QStringLiteral("0000");

// The element test comes first so that text or comments between entries are passed over. Only the
// node's name is upper-cased, so the name handed in must be in capitals already.
bool isEntry(const XMLNode& node, const char* name) {
    return node.IsElement() && qv::upTrim(node.NodeName()) == QLatin1String(name);
}

// The first entry of the list named so whose attribute matches the value, both trimmed and upper-cased.
XMLNode entryOf(const PCXML* list, const char* name, const QString& attribute, const QString& value) {
    // A list not loaded yet and a document without a root both end in an empty node, so callers
    // test just the result. Only direct children of the root are compared.
    const XMLNode root = list ? list->DocumentElement() : XMLNode();
    const QString wanted = qv::upTrim(value);
    for (XMLNode c = root ? root.FirstChild() : XMLNode(); c; c = c.NextSibling())
        if (isEntry(c, name) && qv::upTrim(c.Attributes(attribute)) == wanted)
            return c;
    return XMLNode();
}

// The retrieve parameters with an ALIAS to take the place of, also for a definition without aliases.
PCDataSetParams* aliasParams(PCDataSet* dataSet) {
    PCDataSetParams* params = dataSet->GetParams();
    // The returned node is not used; the call is made for the ALIAS to be there before
    // SetParamsStrRetrieve puts a definition in its place.
    if (!params->GetAliasNode())
        params->Document()->GetNodeByPath(QStringLiteral("ALIAS"));
    return params;
}

// The definition text with CODE and NAME of its root set to the default entry's code.
QString asDefault(const QString& text) {
    // The change is made on a parsed copy, so the parameters or format the text came from keep
    // their own code and name.
    PCXML doc(text);
    const XMLNode root = doc.DocumentElement();
    if (!root)
        return text; // the server refuses it
    root.SetAttribute(QStringLiteral("CODE"), kDefaultCode);
    root.SetAttribute(QStringLiteral("NAME"), kDefaultCode);
    return root.XML();
}

// Stores the entry on the server, then puts it in the list in place of the entry of its ID.
template <typename Save>
void saveEntry(std::unique_ptr<PCXML>& list, const char* name, QString& id, const QString& definition, Save&& save) {
    // The save works on a copy of the ID. If it throws, the caller's ID and the list stay as they
    // were.
    QString stored = id;
    save(stored);
    if (!list)
        list = std::make_unique<PCXML>(QStringLiteral("<DATASET/>"));
    // The lookup uses the ID as it stands after the save, not the one passed in. Saving ID 7 that
    // stays 7 removes the old entry 7 first, so the list never holds it twice; an ID not yet
    // listed removes nothing.
    if (const XMLNode old = entryOf(list.get(), name, QStringLiteral("ID"), stored))
        old.ParentNode().RemoveChild(old);
    const XMLNode added = PCXML::AddNode(list->DocumentElement(), definition);
    // An ID already in the definition text is overwritten, so the listed entry can be found again
    // by the ID it was stored under.
    if (added)
        added.SetAttribute(QStringLiteral("ID"), stored);
    id = stored;
}

// Deletes the list's entry of the ID on the server; it leaves the list only once the server has
// deleted it, so a failed call leaves the list showing what the server still holds.
template <typename Delete>
void deleteEntry(const std::unique_ptr<PCXML>& list, const char* name, const QString& id, Delete&& drop) {
    // An ID that is not in the loaded list throws before the server is called, so the list has to
    // be loaded, or the entry saved through this service, beforehand.
    const XMLNode entry = entryOf(list.get(), name, QStringLiteral("ID"), id);
    if (!entry)
        throw PPException(QStringLiteral("没有发现制定的格式无法删除"), nullptr);
    drop();
    entry.ParentNode().RemoveChild(entry);
}

// An empty result stands both for a list not loaded and for a code not in it.
QString contentOf(const PCXML* list, const char* name, const QString& code) {
    const XMLNode entry = entryOf(list, name, QStringLiteral("CODE"), code);
    return entry ? entry.XML() : QString();
}

} // namespace

// ---- loading the lists ----

QString PPDomainDataSetSvr::loginUserID() {
    PPMetaDataMngrCOMP* manager = Marketplace ? Marketplace->GetMetaDataMngrCOMP(GetERI()) : nullptr;
    // Without a login the server refuses the empty ID.
    return manager && manager->getSession() ? manager->getSession()->getUserID() : QString();
}

// A later load refills the same document object; only the first one creates it.
void PPDomainDataSetSvr::loadLoginList(std::unique_ptr<PCXML>& list, const QString& answer) {
    if (list)
        list->LoadFromXML(answer);
    else
        list = std::make_unique<PCXML>(answer);
}

void PPDomainDataSetSvr::SetAliasPath(const QString& path) {
    const QString eri = GetERI();
    // The path is taken over only after the load. If the server call throws, the old path still
    // belongs to the old list, and later saves go where that list came from.
    loadLoginList(loginAliases_, PPEnterpriseServer::of(eri).GetFacade()->GetLoginAlias(eri, loginUserID(), path));
    AliasPath = path;
}

void PPDomainDataSetSvr::SetFormatPath(const QString& path) {
    const QString eri = GetERI();
    loadLoginList(loginFormats_, PPEnterpriseServer::of(eri).GetFacade()->GetLoginFormat(eri, loginUserID(), path));
    FormatPath = path;
}

// Asks the server again and hands back its raw answer; the loaded list is not refreshed by it.
QString PPDomainDataSetSvr::GetLoginAlias() {
    const QString eri = GetERI();
    return PPEnterpriseServer::of(eri).GetFacade()->GetLoginAlias(eri, loginUserID(), AliasPath);
}

QString PPDomainDataSetSvr::GetLoginFormat() {
    const QString eri = GetERI();
    return PPEnterpriseServer::of(eri).GetFacade()->GetLoginFormat(eri, loginUserID(), FormatPath);
}

// ---- saving and deleting entries ----

void PPDomainDataSetSvr::SaveLoginAlias(QString& id, const QString& definition) {
    const QString eri = GetERI();
    // The entry goes to the path set last by SetAliasPath. The ID is passed by reference, so a
    // value written to it during the call is the one listed and returned.
    saveEntry(loginAliases_, "ALIAS", id, definition, [&](QString& stored) {
        PPEnterpriseServer::of(eri).GetFacade()->SaveLoginAlias(eri, loginUserID(), AliasPath, stored, definition);
    });
}

void PPDomainDataSetSvr::SaveLoginFormat(QString& id, const QString& definition) {
    const QString eri = GetERI();
    saveEntry(loginFormats_, "FORMAT", id, definition, [&](QString& stored) {
        PPEnterpriseServer::of(eri).GetFacade()->SaveLoginFormat(eri, loginUserID(), FormatPath, stored, definition);
    });
}

void PPDomainDataSetSvr::DeleteLoginAlias(const QString& id) {
    const QString eri = GetERI();
    // The path and user are not sent; they count only through the list in which deleteEntry first
    // looks for the ID.
    deleteEntry(loginAliases_, "ALIAS", id,
                [&] { PPEnterpriseServer::of(eri).GetFacade()->DeleteLoginAlias(eri, id); });
}

void PPDomainDataSetSvr::DeleteLoginFormat(const QString& id) {
    const QString eri = GetERI();
    deleteEntry(loginFormats_, "FORMAT", id,
                [&] { PPEnterpriseServer::of(eri).GetFacade()->DeleteLoginFormat(eri, id); });
}

QString PPDomainDataSetSvr::GetAliasContent(const QString& code) {
    return contentOf(loginAliases_.get(), "ALIAS", code);
}

QString PPDomainDataSetSvr::GetFormatContent(const QString& code) {
    return contentOf(loginFormats_.get(), "FORMAT", code);
}

// ---- the current alias and format ----

void PPDomainDataSetSvr::SetCurAlias(const QString& code) {
    const QString wanted = qv::upTrim(code);
    // The data set's own aliases come first. A user's alias with the same code is hidden here and
    // is reached through SetCurAliasID.
    XMLNode found = dataSet_->GetAliasNode(wanted);
    if (!found)
        found = entryOf(loginAliases_.get(), "ALIAS", QStringLiteral("CODE"), wanted);
    if (!found)
        throw PPException(QStringLiteral("错误数据集语法,无法找到指定的别名:") + wanted, nullptr);
    // Only the retrieve parameters change; no data is fetched here.
    aliasParams(dataSet_.get())->SetParamsStrRetrieve(found.XML());
}

void PPDomainDataSetSvr::SetCurAliasID(const QString& id) {
    const XMLNode found = entryOf(loginAliases_.get(), "ALIAS", QStringLiteral("ID"), id);
    if (!found)
        throw PPException(QStringLiteral("错误数据集语法,无法找到指定的别名(ID):") + id, nullptr);
    aliasParams(dataSet_.get())->SetParamsStrRetrieve(found.XML());
}

QString PPDomainDataSetSvr::GetCurAlias() {
    return dataSet_->GetParams()->GetAliasCode();
}

QString PPDomainDataSetSvr::GetCurAliasID() {
    return dataSet_->GetParams()->GetAliasID();
}

void PPDomainDataSetSvr::SetCurFormatCode(const QString& code) {
    // A blank code means no format at all: the current one is dropped, not just emptied as
    // SetFormat does with a blank text.
    if (qv::trimStr(code).isEmpty()) {
        dropFormat();
        return;
    }
    const QString wanted = qv::upTrim(code);
    XMLNode found = dataSet_->GetForamtNode(wanted);
    if (!found) {
        // No loaded list and a list lacking the code are told apart by their messages. Neither is
        // reached when the data set itself defines the format.
        if (!loginFormats_ || !loginFormats_->DocumentElement())
            throw PPException(
                QStringLiteral("数据集格式不存在,数据集:") + GetERI() + QStringLiteral(" 格式名称:") + wanted, nullptr);
        found = entryOf(loginFormats_.get(), "FORMAT", QStringLiteral("CODE"), wanted);
        if (!found)
            throw PPException(QStringLiteral("错误数据集语法,无法找到指定的格式:") + wanted, nullptr);
    }
    // SetFormat decides by STYLE whether the current format object stays: going from a STRINGGRID
    // text to a CARD text replaces it, while another STRINGGRID text is shown by the same grid.
    SetFormat(found.XML());
}

QString PPDomainDataSetSvr::GetCurFormatCode() {
    return format_ ? format_->GetFormatCode() : QString();
}

// ---- the default entries ----

void PPDomainDataSetSvr::SaveDefaultAlias() {
    // The ID of the existing default is passed on so that saving again replaces that entry. It is
    // looked up in the loaded list, so the list should be loaded first.
    QString id =
        entryOf(loginAliases_.get(), "ALIAS", QStringLiteral("CODE"), kDefaultCode).Attributes(QStringLiteral("ID"));
    SaveLoginAlias(id, asDefault(aliasParams(dataSet_.get())->GetParamsStrRetrieve()));
}

void PPDomainDataSetSvr::SaveDefaultFormat() {
    if (!format_)
        return;
    QString id =
        entryOf(loginFormats_.get(), "FORMAT", QStringLiteral("CODE"), kDefaultCode).Attributes(QStringLiteral("ID"));
    SaveLoginFormat(id, asDefault(format_->GetFormatStr()));
}

void PPDomainDataSetSvr::RestoreDefaultAlias() {
    // Read from the loaded list, not from the server. Without a default entry the current
    // parameters stay as they are and nothing is thrown.
    const QString content = GetAliasContent(kDefaultCode);
    if (!content.isEmpty())
        aliasParams(dataSet_.get())->SetParamsStrRetrieve(content);
}

void PPDomainDataSetSvr::RestoreDefaultFormat() {
    if (!format_)
        return;
    const QString content = GetFormatContent(kDefaultCode);
    // The text goes to the format already in use, without the style check of SetFormat, so the
    // format object is never exchanged here.
    if (!content.isEmpty())
        format_->RestoreView(content);
}

void PPDomainDataSetSvr::RetrieveByLoginAlias(const QString& id) {
    const QString answer = GetLoginAlias();
    if (qv::trimStr(answer).isEmpty())
        return;
    // The fresh answer is searched in a local document, so the loaded list and the current path
    // stay untouched.
    const PCXML list(answer);
    const QString wanted = qv::trimStr(id);
    const XMLNode root = list.DocumentElement();
    // IDs are compared trimmed but with their case, unlike in entryOf: ab1 does not find AB1. If
    // none matches, nothing is retrieved and no error is raised.
    for (XMLNode c = root ? root.FirstChild() : XMLNode(); c; c = c.NextSibling())
        if (isEntry(c, "ALIAS") && qv::trimStr(c.Attributes(QStringLiteral("ID"))) == wanted) {
            Retrieve(c.XML());
            return;
        }
}

// ---- asking the user ----

QString PPDomainDataSetSvr::PromptForFormat(const QString& codes) {
    if (qv::trimStr(codes).isEmpty())
        return QString();
    // A single code leaves nothing to choose, so it is returned as given, without a window and
    // without checking that the format exists.
    if (!codes.contains(QLatin1Char('~')))
        return codes;
    QStringList names;  // in the order of first appearance
    QStringList codeOf; // the code recorded for the name at the same place
    for (const QString& code : codes.split(QLatin1Char('~'))) {
        const XMLNode format = dataSet_->GetForamtNode(code);
        // Each code is looked up before the window opens, so one unknown code stops the whole
        // choice.
        if (!format)
            throw PPException(QStringLiteral("数据集不存在格式") + code, nullptr);
        const QString name = format.Attributes(QStringLiteral("NAME"));
        const qsizetype at = names.indexOf(name);
        if (at < 0) {
            names << name;
            codeOf << code;
        } else {
            // Formats sharing a name appear once, and the last code wins. F1~F2~F3 named Grid,
            // Card, Grid offers Grid and Card with the codes F3 and F2, so choosing Grid returns
            // F3.
            codeOf[at] = code;
        }
    }
    const QString chosen =
        Marketplace ? Marketplace->PromptForSelect(QStringLiteral("选择显示格式"), names.join(QLatin1Char('~')), false)
                    : QString();
    // An empty answer is sorted out before the search, because a format with an empty NAME would
    // otherwise count as chosen.
    const qsizetype at = chosen.isEmpty() ? -1 : names.indexOf(chosen);
    return at < 0 ? QString() : qv::trimStr(codeOf[at]);
}

void PPDomainDataSetSvr::PromptForAlias(QString& text) {
    if (qv::trimStr(AliasPath).isEmpty())
        throw PPException(QStringLiteral("需指定别名存储的路径"), nullptr);
    text = qv::trimStr(text);
    // The flag picks the kind of entry: false for aliases, true for formats. The text is trimmed
    // again afterwards because the window may have changed it.
    PPDataSetPromptLink::saved(this, false, text);
    text = qv::trimStr(text);
}

void PPDomainDataSetSvr::PromptSaveFormat(QString& text) {
    // Checked before the window opens, since whatever is saved from it needs a path to be stored
    // under.
    if (qv::trimStr(FormatPath).isEmpty())
        throw PPException(QStringLiteral("需指定别名存储的路径"), nullptr);
    text = qv::trimStr(text);
    PPDataSetPromptLink::saved(this, true, text);
    text = qv::trimStr(text);
}
