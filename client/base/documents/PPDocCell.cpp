/*
 * Holds what the template cells share: the parsed options, the prepared record link, the blank
 * fill and the test for repeated values. Subclasses call Fill() here first and go on when it
 * returns false. They then evaluate their formula, ask writesValue() and set lastValue_
 * themselves, since nothing here updates it.
 */
#include "client/base/documents/PPDocCell.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/documents/PPDocFormula.h"
#include "client/base/documents/PPDocOperator.h"
#include "client/base/documents/PPDocPageFormat.h"
#include "client/base/documents/PPDocRange.h"
#include "client/base/documents/PPDocView.h"
#include "core/tools/PCTools.h"
#include "platform/QVText.h"

PPDocCell::PPDocCell(PPDocRange* range, int colOffset, int rowOffset, const QString& body, bool repeat,
                     const QString& options)
    : range_(range), colOffset_(colOffset), rowOffset_(rowOffset), repeat_(repeat), body_(body) {
    if (!options.isEmpty()) {
        hasOptions_ = true;
        for (const QString& item : options.split(QLatin1Char('~'))) {
            const QString t = qv::trimStr(item);
            const qsizetype eq = t.indexOf(QLatin1Char('='));
            // Split at the first "=", so a value may hold more of them; an item without one is
            // dropped.
            if (eq >= 0)
                options_[qv::upTrim(t.left(eq))] = t.mid(eq + 1);
        }
    }
    linkERI_ = qv::trimStr(GetOption(QStringLiteral("ERI")));
    linkID_ = qv::trimStr(GetOption(QStringLiteral("ID")));
    if (!linkERI_.isEmpty() && !linkID_.isEmpty()) {
        // "Order" becomes ".Order.EDIT", and ".Order.VIEW" keeps its own attribute; GetFullERI
        // then completes it with the service's ERI.
        QString eri = linkERI_;
        if (eri.startsWith(QLatin1Char('.')))
            eri.remove(0, 1);
        if (!eri.contains(QLatin1Char('.')))
            eri += QStringLiteral(".EDIT");
        eri.prepend(QLatin1Char('.'));
        PPDomainDataSetSvr* service = range_->GetPage()->GetDocument()->GetDataSetSvr();
        linkERI_ = PCTools::GetFullERI(service ? service->GetERI() : QString(), eri);
    }
}

PPDocCell::~PPDocCell() = default;

QString PPDocCell::GetOption(const QString& name) const {
    return options_.value(qv::upTrim(name));
}

PPDocOperator* PPDocCell::GetOperator() const {
    return range_->GetPage()->GetDocument()->GetOperator();
}

bool PPDocCell::Fill(bool blank, const QPoint& origin) {
    if (!blank)
        return false;
    GetOperator()->SetCells(origin.x() + colOffset_, origin.y() + rowOffset_, QString());
    return true;
}

bool PPDocCell::writesValue(const QString& value) const {
    // A value is blanked when all four hold: not the page's first record, equal to the last value,
    // the repeat flag set, no group starting.
    return range_->GetView()->IsFirstRecordOfPage() || value != lastValue_ || !repeat_ || range_->GetGroupStart();
}
