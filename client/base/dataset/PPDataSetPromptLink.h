#pragma once
// The windows in which a data-set service asks the user, as the service reaches them: the
// query conditions, the sort order and the saved conditions or formats. The windows stand above
// the service and install themselves when the library loads, so the service names no window class.
#include <QString>

class PPDomainDataSetSvr;

class PPDataSetPromptLink {
public:
    // Each shows its window over the service, modal, and returns when it is closed.
    // The query conditions: the ALIAS text the user confirmed, as the window left it.
    using Conditions = QString (*)(PPDomainDataSetSvr* service, bool allParams);
    using Sort = void (*)(PPDomainDataSetSvr* service);
    // The saved-conditions manager for the aliases (or, with the flag, the formats) over the text.
    using Saved = void (*)(PPDomainDataSetSvr* service, bool formats, QString& text);

    static void install(Conditions conditions, Sort sort, Saved saved);
    // The installed windows; "没有发现指定的对象" when none are installed.
    static QString conditions(PPDomainDataSetSvr* service, bool allParams);
    static void sort(PPDomainDataSetSvr* service);
    static void saved(PPDomainDataSetSvr* service, bool formats, QString& text);
};
