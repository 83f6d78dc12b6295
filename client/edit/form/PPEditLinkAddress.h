#pragma once
// The address of a link that an edit form's definition names (a command bar's, a button's or a
// fast-entry row's CMDLINK): every "{expression}" is replaced by its value on the current
// record. A value goes into the address percent-encoded and only after the host, so a record can
// never change the scheme, the host or the path the definition gives; only http and https
// addresses are opened. Every edit-form caller of a link goes through here.
#include <functional>

#include <QString>

class PPDomainDataSetSvr;
class PPMarketplace;

namespace PPEditLinkAddress {

// The filled address, or an empty text when it may not open: not http or https, no host, or a
// "{" that stands before the end of the host. A "{" without its "}" is the expression error
// "表达式没有关闭位置在" N " 内容是:" text, as everywhere else.
QString Fill(const QString& definition, const std::function<QString(const QString&)>& valueOf);

// The same with the values of a data-set service's current record. A definition with "{" but no
// service gives an empty text (nothing to fill it from).
QString Fill(const QString& definition, PPDomainDataSetSvr* service);

// Fills the address and shows it in the marketplace's web-page window (title, height, width);
// false, and nothing shown, when the address is empty or may not open.
bool Show(PPMarketplace* marketplace, const QString& title, const QString& definition, int height, int width,
          PPDomainDataSetSvr* service);

} // namespace PPEditLinkAddress
