/*
 * Shows a web page in the picture area, at a fixed address or at one computed from a data set's
 * current record. The constructor only reads the attributes and prepares the data-set service. The
 * first SetVisible(true) makes the page, retrieves the data, computes the address and loads it if
 * IsWebAddress accepts it; loaded_ keeps later showings from repeating this. Links clicked in the
 * page come back through OnLink to WebPageLinkClicked, which focuses another view item or queues a
 * command.
 */
#include "client/browse/browser/PPDomainBrowserReqRes_ViewItemWebPage.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/dialogs/TfrmWebPage.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPException.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/kernel/QVECLogging.h"
#include "client/base/kernel/QVECTools.h"
#include "client/base/shell/PPDomainGlobleCommandSvr.h"
#include "client/browse/browser/PPDomainBrowserReqRes.h"
#include "client/browse/browser/PPDomainBrowserReqRes_ViewItemRoot.h"
#include "client/browse/browser/PPDomainBrowserSvr.h"
#include "client/browse/browser/TPPFrameDomainBrowserRes.h"
#include "core/base/PCException.h"
#include "core/tools/PCTools.h"
#include "platform/QVText.h"

#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace {

const QString kClass = QStringLiteral("PPDomainBrowserReqRes_ViewItemWebPage");

} // namespace

PPDomainBrowserReqRes_ViewItemWebPage::PPDomainBrowserReqRes_ViewItemWebPage(PPDomainBrowserReqRes* requirement,
                                                                             PPDomainBrowserReqRes_ViewItem* parent,
                                                                             const XMLNode& node)
    : PPDomainBrowserReqRes_ViewItem(requirement, parent, node) {
    panel_.reset(makePicturePanel(QStringLiteral("WebPanel")));
    auto* layout = new QVBoxLayout(panel_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // Needs panel_, which is why the panel is made first. Hiding touches neither the page nor the
    // service, both still null here.
    SetVisible(false);
    url_ = node.Attributes(QStringLiteral("URL"));
    const QString dataSet = qv::trimStr(node.Attributes(QStringLiteral("DATASET")));
    const QString alias = qv::trimStr(node.Attributes(QStringLiteral("ALIAS")));
    urlExp_ = qv::trimStr(node.Attributes(QStringLiteral("URLEXP")));
    if (!dataSet.isEmpty()) {
        // DATASET may be relative; it is completed against the item's reference ERI.
        const QString eri = PCTools::GetFullERI(GetRefERI(), dataSet);
        PPEntity* entity = Marketplace->GetEntityByERI(eri);
        if (!entity)
            throw PCException(3, eri, kClass, QStringLiteral("错误ERI，实体不存在") + eri);
        // Held by the smart pointer while its type is checked, so an attribute of another class is
        // freed when the exception leaves. A null result fails the same check.
        std::unique_ptr<PPAttribute> att(entity->CreateAtt(PCTools::ERIAttCode(eri), nullptr));
        if (!qobject_cast<PPDomainDataSetSvr*>(att.get()))
            throw PCException(3, eri, kClass, eri + QStringLiteral(" 不是数据集"));
        service_.reset(static_cast<PPDomainDataSetSvr*>(att.release()));
        service_->SetCurAlias(alias);
    }
    CreateSubItems(node);
}

PPDomainBrowserReqRes_ViewItemWebPage::~PPDomainBrowserReqRes_ViewItemWebPage() {
    // The page is a child of the panel and goes before it. The explicit order also keeps the
    // data-set service until last; by declaration order alone it would be destroyed first.
    page_.reset();
    panel_.reset();
    service_.reset();
}

void PPDomainBrowserReqRes_ViewItemWebPage::makePage() {
    page_.reset(new TfrmWebPage(panel_.get()));
    page_->setObjectName(QStringLiteral("WebPage"));
    panel_->layout()->addWidget(page_.get());
    // The callback holds a bare pointer to this item, which is valid because the item owns the
    // page and deletes it in its destructor.
    page_->OnLink = [this](TfrmWebPage* sender) { PPRunUserAction([&] { WebPageLinkClicked(sender); }); };
}

bool PPDomainBrowserReqRes_ViewItemWebPage::IsWebAddress(const QString& address) {
    const QUrl url(qv::trimStr(address));
    const QString scheme = url.scheme().toLower();
    // An address without a scheme, one with another scheme such as file, and one without a host
    // are all refused.
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QString PPDomainBrowserReqRes_ViewItemWebPage::ComputeAddress() {
    // Without a data set there is no record to compute over, so URLEXP is ignored and URL is used.
    if (!service_ || urlExp_.isEmpty())
        return url_;
    QString candidate;
    // The first four letters, in any case, decide how URLEXP is read: as literal text with
    // expressions in braces, or else as one single expression.
    if (urlExp_.left(4).toUpper() == QLatin1String("HTTP")) {
        // Values go into the address percent-encoded, so that a value cannot change its path,
        // query or host.
        qsizetype from = 0;
        for (;;) {
            const qsizetype open = urlExp_.indexOf(QLatin1Char('{'), from);
            if (open < 0) {
                candidate += urlExp_.mid(from);
                break;
            }
            // The first closing brace ends the expression, so an expression cannot itself contain
            // one.
            const qsizetype close = urlExp_.indexOf(QLatin1Char('}'), open + 1);
            if (close < 0)
                throw PPException(QStringLiteral("表达式没有关闭位置在") +
                                      QString::number(candidate.size() + (open - from) + 1) +
                                      QStringLiteral(" 内容是:") + candidate + urlExp_.mid(from),
                                  nullptr);
            candidate += urlExp_.mid(from, open - from);
            const QString value = VariantToStr(service_->GetValues(urlExp_.mid(open + 1, close - open - 1)));
            // For a tail "/{A}?b={B}" with the values "a b" and "1&2" the address ends in
            // "/a%20b?b=1%262".
            candidate += QString::fromLatin1(QUrl::toPercentEncoding(value));
            from = close + 1;
        }
        candidate = qv::trimStr(candidate);
    } else {
        // The value may be a whole address, so it is not encoded.
        candidate = VariantToStr(service_->GetValues(urlExp_));
    }
    // Only the single expression can come out empty; a template keeps at least its leading
    // letters.
    return candidate.isEmpty() ? url_ : candidate;
}

void PPDomainBrowserReqRes_ViewItemWebPage::SetVisible(bool visible) {
    showPicturePanel(panel_.get(), visible);
    if (visible && !loaded_) {
        // A first showing that fails is not tried again.
        loaded_ = true;
        if (!page_)
            makePage();
        // Before ComputeAddress, whose expressions read the current record.
        if (service_)
            service_->Retrieve();
        const QString address = qv::trimStr(ComputeAddress());
        if (IsWebAddress(address)) {
            // Recorded only for an accepted address. A refused one is logged and an empty one
            // passed over silently; both leave the page without content.
            address_ = address;
            page_->WebBrowser1->load(QUrl(address));
        } else if (!address.isEmpty()) {
            qvWarning(lcECBase, QStringLiteral("a web page item opens only http and https pages: ") + address);
        }
    }
    PPDomainBrowserReqRes_ViewItem::SetVisible(visible);
}

bool PPDomainBrowserReqRes_ViewItemWebPage::FocusFirst() {
    FocusItem(this);
    return true;
}

void PPDomainBrowserReqRes_ViewItemWebPage::Resize() {
    if (panel_ && GetVisible())
        panel_->setGeometry(requirement_->GetResFrame()->Panel_Graph->rect());
}

void PPDomainBrowserReqRes_ViewItemWebPage::WebPageLinkClicked(TfrmWebPage* sender) {
    if (!sender)
        return;
    const QString view = qv::trimStr(sender->LinkView);
    if (!view.isEmpty()) {
        if (PPDomainBrowserReqRes_ViewItem* root = requirement_->GetRoot())
            if (PPDomainBrowserReqRes_ViewItem* target = root->FindItemByID(view))
                target->FocusItem(target);
        // A link that names a view ends here even when no item has that ID; its command is not
        // used instead.
        return;
    }
    if (sender->LinkCommand.isEmpty())
        return;
    PPMetaDataMngrPP* pp = Marketplace ? Marketplace->GetPresentationMngr() : nullptr;
    auto* commands = pp ? qobject_cast<PPDomainGlobleCommandSvr*>(pp->GlobleCommandSvr) : nullptr;
    PPDomainBrowserSvr* service = requirement_->GetBrowserSvr();
    // Queued rather than run, because this code is still inside a callback of the page the item
    // owns.
    if (commands && service)
        commands->PostExecuteCommand(service->GetSheetSvr(), sender->LinkCommand, QString(), QString());
}
