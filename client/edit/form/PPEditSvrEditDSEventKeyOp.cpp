/*
 * Reads a shortcut's definition once, when it is built, into a virtual key, a modifier set, a
 * column list and a status list, and tests key releases against them. keyUp compares the key and
 * hands the column to CheckAndExe, which goes through column, edit state and expression in that
 * order and calls the subclass's ExeKeyOp when nothing stands against it. The static helpers work
 * from the manager alone, so subclasses can use them in their constructors as well as in ExeKeyOp.
 */
#include "client/edit/form/PPEditSvrEditDSEventKeyOp.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/edit/form/PPDomainEditIReq.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "client/edit/form/PPEditDS.h"
#include "client/edit/form/PPEditDSMngrIReq.h"
#include "core/base/PCStringList.h"
#include "core/gui/PCToolsGui.h"
#include "platform/QVShortCut.h"
#include "platform/QVText.h"

namespace {

// The modifiers a shortcut names; the keypad flag of a key is no modifier of it.
constexpr Qt::KeyboardModifiers kShortcutModifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

// A state outside the three named ones, psNone included, reads as NONE, so ENABLESTATUS can list
// that case too.
QString statusName(int status) {
    switch (status) {
    case psNew:
        return QStringLiteral("NEW");
    case psModify:
        return QStringLiteral("MODIFY");
    case psView:
        return QStringLiteral("VIEW");
    default:
        return QStringLiteral("NONE");
    }
}

} // namespace

PPEditSvrEditDSEventKeyOp::PPEditSvrEditDSEventKeyOp(PPEditDS* dataSet, const XMLNode& node)
    : PPDataSetEventListener(dataSet->GetDataSetSvr(), QString()), editSvr_(EditSvrOf(dataSet->GetManager())),
      dataSet_(dataSet), node_(node), columns_(std::make_unique<PCStringList>()),
      enableStatus_(std::make_unique<PCStringList>()) {
    columns_->SetSeparatorString(node.Attributes(QStringLiteral("COLS")));
    // Upper case here lets CheckAndExe compare exactly with statusName's words; there the entries
    // are trimmed but their case is not folded.
    enableStatus_->SetSeparatorString(node.Attributes(QStringLiteral("ENABLESTATUS")).toUpper());
    enableExpression_ = node.Attributes(QStringLiteral("ENABLEEXP"));
    expressionDataSet_ = node.Attributes(QStringLiteral("DATASET"));
    const QString key = qv::trimStr(node.Attributes(QStringLiteral("KEY")));
    if (!key.isEmpty()) {
        const QKeyCombination combination = QVShortCut::fromText(key);
        // An unknown key gives 0 and leaves key_ at 0, which keyUp takes as no shortcut at all.
        // The upper bound below keeps the cast to unsigned short from cutting the code.
        const int virtualKey =
            combination.key() == Qt::Key_unknown ? 0 : PCToolsGui::VirtualKeyOfQtKey(combination.key());
        if (virtualKey > 0 && virtualKey <= 0xFFFF) {
            key_ = static_cast<unsigned short>(virtualKey);
            shift_ = combination.keyboardModifiers() & kShortcutModifiers;
        }
    }
}

PPEditSvrEditDSEventKeyOp::~PPEditSvrEditDSEventKeyOp() = default;

PPDomainEditSvr* PPEditSvrEditDSEventKeyOp::EditSvrOf(PPEditDSMngr* manager) {
    // An owner that is no edit service gives null, as does a manager of another class, so callers
    // must test the result.
    auto* own = dynamic_cast<PPEditDSMngrIReq*>(manager);
    PPDomainEditIReq* requirement = own ? own->GetRequirement() : nullptr;
    return requirement && requirement->Owner ? qobject_cast<PPDomainEditSvr*>(static_cast<QObject*>(requirement->Owner))
                                             : nullptr;
}

PPEditDS* PPEditSvrEditDSEventKeyOp::DataSetOfCode(PPEditDSMngr* manager, const QString& code) {
    const QString wanted = qv::upTrim(code);
    if (wanted.isEmpty())
        return nullptr;
    PCSet<PPEditDS>* all = manager->getDSSet();
    for (int i = 0; i < all->Count(); ++i)
        if (qv::upTrim(all->Items(i)->GetCode()) == wanted)
            return all->Items(i);
    return nullptr;
}

int PPEditSvrEditDSEventKeyOp::EditStatus() const {
    return editSvr_ ? editSvr_->GetEditStatus() : dataSet_->GetManager()->editStatus;
}

void PPEditSvrEditDSEventKeyOp::keyUp(const QString& column, unsigned short& key, Qt::KeyboardModifiers shift, bool&) {
    // The mask lets a keypad key match: Ctrl together with the keypad flag is compared as Ctrl
    // alone.
    if (key_ != 0 && key == key_ && (shift & kShortcutModifiers) == shift_)
        CheckAndExe(column);
}

void PPEditSvrEditDSEventKeyOp::CheckAndExe(const QString& column) {
    // With a column list, a blank column cannot match and ends the check; without one the column
    // is not looked at.
    if (columns_->Count() > 0) {
        if (qv::trimStr(column).isEmpty())
            return;
        bool listed = false;
        for (int i = 0; i < columns_->Count() && !listed; ++i)
            listed = qv::upTrim(columns_->Strings(i)) == qv::upTrim(column);
        if (!listed)
            return;
    }
    const QString status = statusName(EditStatus());
    bool enabled = false;
    for (int i = 0; i < enableStatus_->Count() && !enabled; ++i)
        enabled = qv::trimStr(enableStatus_->Strings(i)) == status;
    if (!enabled)
        return;
    if (qv::trimStr(enableExpression_).isEmpty()) {
        ExeKeyOp();
        return;
    }
    // A DATASET naming no data set of the form leaves nothing to evaluate on: the shortcut is off.
    PPEditDS* over = qv::trimStr(expressionDataSet_).isEmpty()
                         ? dataSet_
                         : DataSetOfCode(dataSet_->GetManager(), expressionDataSet_);
    PPDomainDataSetSvr* service = over ? over->GetDataSetSvr() : nullptr;
    if (service && service->GetValues(enableExpression_).toBool())
        ExeKeyOp();
}
