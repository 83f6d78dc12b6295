/*
 * Reads a button's position, size ratios and caption from its definition and forwards clicks to
 * the virtual OnClick, which does nothing until a derived class overrides it. SetBounds moves the
 * current bounds while the design bounds keep the defined ones.
 */
#include "client/edit/form/PPEditButton.h"

#include "client/base/kernel/PPMarketplace.h"
#include "client/edit/form/PPDomainEditReqMutiDouble.h"
#include "client/edit/form/PPEditDSMngr.h"
#include "client/edit/form/PPLayoutItemEditButtonPanel.h"
#include "core/base/XMLNode.h"
#include "core/tools/PCTools.h"
#include "platform/QVText.h"

#include <QPushButton>

namespace {

int readInt(const XMLNode& node, const char* name) {
    const QString text = qv::trimStr(node.Attributes(QString::fromLatin1(name)));
    return text.isEmpty() ? 0 : PCTools::StrToInt(text);
}

} // namespace

PPEditButton::PPEditButton(PPLayoutItemEditButtonPanel* panel, const XMLNode& node)
    : PPEditEventListener(panel->GetRequirement()->getEditDSMngr()), panel_(panel) {
    bounds_ = QRect(readInt(node, "X"), readInt(node, "Y"), readInt(node, "WIDTH"), readInt(node, "HEIGHT"));
    designBounds_ = bounds_;
    const QString ratio = node.Attributes(QStringLiteral("SIZERATIO"));
    // Both ratios are set only with a comma after at least one character: 50,20 gives 50 and 20,
    // while 50 alone or ,20 leaves both at 0.
    if (const qsizetype comma = ratio.indexOf(QLatin1Char(',')); comma > 0) {
        ratioX_ = PCTools::StrToInt(qv::trimStr(ratio.left(comma)));
        ratioY_ = PCTools::StrToInt(qv::trimStr(ratio.mid(comma + 1)));
    }
    // Made last: a definition error above leaves nothing behind.
    button_.reset(new QPushButton(node.Attributes(QStringLiteral("CAPTION"))));
    // An explicitly hidden widget stays hidden when a parent it is later given is shown, so it
    // appears only once it is shown itself.
    button_->hide();
    connect(button_.get(), &QPushButton::clicked, this, [this] { PPRunUserAction([this] { OnClick(); }); });
}

PPEditButton::~PPEditButton() = default;

void PPEditButton::SetBounds(int left, int top, int width, int height) {
    bounds_ = QRect(left, top, width, height);
    if (button_)
        button_->setGeometry(bounds_);
}
