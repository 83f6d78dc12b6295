/*
 * Reads a lookup column's definition once, then turns key, double-click and prompt-button events
 * into a selection prompt, a link command or the popup menu. The constructor resolves the linked
 * ERI, the ID expression and the command list, the last two falling back on the first; the event
 * methods only read them. Link commands go through ExecuteLinkCommand, which parses the stored
 * list and passes matching entries to the global command service. The current ID and column are
 * looked up when needed, so a changed row or display format is picked up.
 */
#include "client/edit/form/PPEditAttendee.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/formats/PPDataSetCFormat.h"
#include "client/base/formats/PPDataSetColumn.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/kernel/PPDeploy.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPRecordOperations.h"
#include "client/base/kernel/QVECTools.h"
#include "client/edit/form/PPDomainEditIReq.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "client/edit/form/PPEditDSCommand.h"
#include "client/edit/form/PPEditDSEditable.h"
#include "client/edit/form/PPEditDSMngr.h"
#include "core/base/PCXML.h"
#include "core/gui/PCToolsGui.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVShortCut.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QAction>
#include <QCursor>

namespace {

constexpr unsigned short kShift = 16;
constexpr unsigned short kF2 = 113;
constexpr unsigned short kF3 = 114;
// Mask for comparing shortcuts: modifier bits outside Shift, Ctrl and Alt, such as the keypad bit,
// are dropped so that they cannot spoil an exact match.
constexpr Qt::KeyboardModifiers kShiftStates = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;

QString attribute(const XMLNode& node, const char* name) {
    return node.Attributes(QString::fromLatin1(name));
}

// Anything but TRUE counts as false, while case and surrounding blanks do not matter.
bool flag(const XMLNode& node, const char* name) {
    return qv::upTrim(attribute(node, name)) == QLatin1String("TRUE");
}

bool sameCode(const QString& a, const QString& b) {
    return qv::upTrim(a) == qv::upTrim(b);
}

QString translated(const char* caption, const QString& eri) {
    const QString text = QString::fromUtf8(caption);
    return Marketplace ? Marketplace->Translate(text, eri) : text;
}

QString defaultCommands(const QString& linkERI) {
    // The ERI lands inside quoted XML attributes, so ampersands, angle brackets and quotes must be
    // escaped or the list would not parse. The single arg call fills all three %1 places.
    const QString domain = linkERI.toHtmlEscaped();
    return QStringLiteral("<COMMANDS><CMD CODE=\"OPEN\" DOMAIN=\"%1\" ACTION=\"\" VERB=\"edtOPEN\"/>"
                          "<CMD CODE=\"NEW\" DOMAIN=\"%1\" ACTION=\"\" VERB=\"edtNEW\"/>"
                          "<CMD CODE=\"CHANGETO\" DOMAIN=\"%1\" ACTION=\"\" VERB=\"\"/></COMMANDS>")
        .arg(domain);
}

} // namespace

// DSINDEX has no default: a blank text fails the conversion like any other non-number and raises.
// A definition value of 2 is stored as 1.
PPEditAttendeeParam::PPEditAttendeeParam(const XMLNode& node)
    : ValueExp(attribute(node, "VALUE")), Message(attribute(node, "MESSAGE")), ParamName(attribute(node, "ATTPARAM")),
      Required(flag(node, "REQUIRED")) {
    const QString text = qv::trimStr(attribute(node, "DSINDEX"));
    bool whole = false;
    const int number = text.toInt(&whole);
    if (!whole)
        throw Exception(QStringLiteral("DSINDEX不是整数:") + text);
    DSIndex = number - 1;
}

PPEditAttendee::PPEditAttendee(PPDomainEditSvr* editSvr, const XMLNode& node, int index)
    : PPDataSetEventListener(editSvr->getEditDataSetByIndex(index), attribute(node, "CODECOL")), editSvr_(editSvr),
      index_(index) {
    PPDomainEditIReq* requirement = editSvr->GetRequirement();
    const QString editERI = requirement ? requirement->GetERI() : QString();
    // The assignments from here on depend on their order: currentColumn needs colCode_, the
    // default link needs attERI_, and the default ID expression and command list need linkERI_.
    // Moved up, any of these would work from an empty string.
    colCode_ = attribute(node, "CODECOL");
    idExp_ = qv::trimStr(attribute(node, "IDEXP"));
    attERI_ = PCTools::GetFullERI(editERI, attribute(node, "ERI"));
    attAction_ = qv::trimStr(attribute(node, "ACTION"));
    multiSelect_ = flag(node, "MULTISELECT");
    autoFresh_ = flag(node, "AUTOFRESH");
    attCode_ = qv::trimStr(attribute(node, "ATTCODE"));
    dataSetSort_ = flag(node, "DATASETSORT");
    column_ = currentColumn();
    for (XMLNode c = node.FirstChild(); c; c = c.NextSibling())
        if (c.IsElement() && qv::upTrim(c.NodeName()) == QLatin1String("CODECOL"))
            params_.push_back(std::make_unique<PPEditAttendeeParam>(c));
    const QString linkERI = qv::trimStr(attribute(node, "LINKERI"));
    linkMenuOn_ = qv::upTrim(attribute(node, "HYPERLINK")) != QLatin1String("FALSE");
    // Without LINKERI the link goes to the looked-up entity, as EntityERI of attERI_ with .EDIT
    // appended; a given LINKERI is completed relative to the form's own ERI.
    linkERI_ = linkERI.isEmpty() ? PCTools::EntityERI(attERI_) + QStringLiteral(".EDIT")
                                 : PCTools::GetFullERI(editERI, linkERI);
    // A definition without IDEXP falls back on the ID name recorded for the linked entity. If that
    // is empty too, currentID stays empty and CanExecuteLinkCommand refuses OPEN.
    if (idExp_.isEmpty())
        if (PPRecordOperations* records = PPRecordOperations::current())
            idExp_ = qv::trimStr(records->GetIDNameOfEntity(linkERI_));
    const XMLNode commands = node.FindNode(QStringLiteral("COMMANDS"));
    commands_ = commands ? commands.XML() : defaultCommands(linkERI_);

    popup_ = std::make_unique<QMenu>();
    popup_->setObjectName(QStringLiteral("AttendeeLinkMenu"));
    // ShowLinkMenu addresses these entries by position, 0 to 3, so their order is fixed and
    // further entries may only be appended.
    popup_->addAction(translated("(*提示录入*)(&P)", editERI), this, [this] { PromptValue(); });
    popup_->addAction(translated("(*打开*)(&O)", editERI), this, [this] { OpenLinkedRecord(); });
    popup_->addAction(translated("(*新建*)(&N)", editERI), this,
                      [this] { ExecuteLinkCommand(QStringLiteral("NEW"), nullptr); });
    popup_->addAction(translated("(*切换到*)(&T)", editERI), this,
                      [this] { ExecuteLinkCommand(QStringLiteral("CHANGETO"), nullptr); });

    // A shortCutKey_ left at 0 selects the Shift-alone mode in keyDown and keyUp; a missing or
    // unreadable shortcut text ends up there.
    const QString shortCut = qv::trimStr(PPDeploy::current().GetShortCut(QStringLiteral("ATTENDEEOPEN")));
    if (!shortCut.isEmpty()) {
        const QKeyCombination key = QVShortCut::fromText(shortCut);
        if (key.key() != Qt::Key_unknown) {
            shortCutKey_ = PCToolsGui::VirtualKeyOfQtKey(key.key());
            shortCutShift_ = key.keyboardModifiers() & kShiftStates;
        }
    }
}

PPEditAttendee::~PPEditAttendee() = default;

PPDataSetColumn* PPEditAttendee::currentColumn() const {
    PPDomainDataSetSvr* svr = getDataSetSvr();
    auto* format = svr ? dynamic_cast<PPDataSetCFormat*>(svr->GetFormat()) : nullptr;
    return format ? format->GetColByName(colCode_) : nullptr;
}

QString PPEditAttendee::currentID() const {
    PPDomainDataSetSvr* svr = getDataSetSvr();
    if (!svr || idExp_.isEmpty())
        return QString();
    return VariantToStr(svr->GetValues(idExp_));
}

bool PPEditAttendee::CanExecuteLinkCommand(const QString& code) const {
    const PCXML list(commands_);
    // The first CMD entry with the code decides; later ones are not consulted here, though
    // ExecuteLinkCommand runs them as well.
    for (XMLNode c = list.DocumentElement().FirstChild(); c; c = c.NextSibling())
        if (c.IsElement() && qv::upTrim(c.NodeName()) == QLatin1String("CMD") && sameCode(attribute(c, "CODE"), code))
            return !(qv::upTrim(code) == QLatin1String("OPEN") && idExp_.isEmpty());
    return false;
}

void PPEditAttendee::ExecuteLinkCommand(const QString& code, PPDataPack* packet) {
    // Each call parses its own copy, so the DOMAIN written into an entry below lasts for this run
    // only, and commands_ keeps its record placeholders for the next row.
    const PCXML list(commands_);
    const QString editERI = editSvr_->GetRequirement() ? editSvr_->GetRequirement()->GetERI() : QString();
    for (XMLNode c = list.DocumentElement().FirstChild(); c; c = c.NextSibling()) {
        if (!c.IsElement() || qv::upTrim(c.NodeName()) != QLatin1String("CMD") || !sameCode(attribute(c, "CODE"), code))
            continue;
        QString domain = qv::trimStr(attribute(c, "DOMAIN"));
        // A domain made of record values is completed like any other: the global command
        // service checks the user's right to whatever it names.
        domain = domain.isEmpty() ? linkERI_ : PCTools::GetFullERI(editERI, getDataSetSvr()->ReplaceSysValue(domain));
        // The ID is set under the domain just resolved, because that, and not necessarily
        // linkERI_, is what this command names.
        if (packet)
            packet->SetIDsOfERI(domain, currentID());
        c.SetAttribute(QStringLiteral("DOMAIN"), domain);
        // The service is given a command list, so the matching entry is wrapped in a list of its
        // own; the other entries stay out of this call.
        const PCXML one(QStringLiteral("<COMMANDS> ") + c.XML() + QStringLiteral("</COMMANDS> "));
        Marketplace->ExeGlobleCommand(editSvr_->Sheet, one.DocumentElement(), packet);
    }
}

void PPEditAttendee::OpenLinkedRecord() {
    // The packet lives on the stack and is valid only until ExecuteLinkCommand returns. It gets
    // the ID under linkERI_ here and under the command's own DOMAIN there.
    PPDataPack packet(dptCommand);
    PPDomainEditIReq* requirement = editSvr_->GetRequirement();
    packet.SetSource(editSvr_, requirement ? requirement->GetERI() : QString(),
                     requirement ? requirement->ActionCode : QString());
    packet.SetIDsOfERI(linkERI_, currentID());
    ExecuteLinkCommand(QStringLiteral("OPEN"), &packet);
}

void PPEditAttendee::PromptValue() {
    QString result;
    // The false asks for the prompt without an editor, and the definition's DATASETSORT is passed
    // along; the shortcut in keyUp passes true and false instead.
    editSvr_->PromptFromSelection(index_, colCode_, result, false, dataSetSort_);
}

void PPEditAttendee::ShowLinkMenu() {
    if (!linkMenuOn_)
        return;
    const QString id = qv::trimStr(currentID());
    // Without a linked ID only the open entry is held back by the row: prompting stays enabled,
    // and the other two depend on the command list alone. The popup call returns at once, so a
    // chosen action runs later, on the row that is current then.
    const QList<QAction*> items = popup_->actions();
    items[0]->setEnabled(true);
    items[1]->setEnabled(!id.isEmpty() && CanExecuteLinkCommand(QStringLiteral("OPEN")));
    items[2]->setEnabled(CanExecuteLinkCommand(QStringLiteral("NEW")));
    items[3]->setEnabled(CanExecuteLinkCommand(QStringLiteral("CHANGETO")));
    popup_->popup(QCursor::pos());
}

void PPEditAttendee::dblClickRecord(QVField* field) {
    if (!field || !sameCode(field->name(), colCode_))
        return;
    // A double click that the data set's command bar answers on this row (opening the linked
    // record on a page of its own) is the command bar's: the menu would stay open over that page.
    PPEditDSEditable* ds = editSvr_->getDSEditableByIndex(index_);
    if (ds && ds->GetCommandBar() && ds->GetCommandBar()->Handles(field->name()))
        return;
    ShowLinkMenu();
}

// Unlike a double click, the button is not offered to the command bar first.
void PPEditAttendee::PromptButtonClicked(QVField* field, QString&) {
    if (field && sameCode(field->name(), colCode_))
        ShowLinkMenu();
}

// In Shift-alone mode a press of any other key clears the flag, so Shift down, A down, Shift up
// opens nothing, whereas Shift down and up does. The column is not looked at here; keyUp tests it.
void PPEditAttendee::keyDown(const QString&, unsigned short& key, Qt::KeyboardModifiers shift, bool&) {
    shortCutDown_ = shortCutKey_ == 0 ? key == kShift : key == shortCutKey_ && (shift & kShiftStates) == shortCutShift_;
}

void PPEditAttendee::keyUp(const QString& column, unsigned short& key, Qt::KeyboardModifiers shift, bool&) {
    if (!sameCode(column, colCode_))
        return;
    // F2 and F3 are handled first and return, so a shortcut configured as either key never gets as
    // far as the test below.
    if (key == kF2) {
        PromptValue();
        return;
    }
    if (key == kF3) {
        if (qv::trimStr(currentID()).isEmpty())
            ExecuteLinkCommand(QStringLiteral("NEW"), nullptr);
        else
            OpenLinkedRecord();
        return;
    }
    // A configured shortcut must still have its modifiers at the release: with Ctrl+K, letting go
    // of K first fires, letting go of Ctrl first does not. Shift alone needs the flag from keyDown
    // and a release state in which Shift is no longer set.
    const bool fires = shortCutKey_ == 0 ? shortCutDown_ && key == kShift && !(shift & Qt::ShiftModifier)
                                         : key == shortCutKey_ && (shift & kShiftStates) == shortCutShift_;
    if (!fires || column != colCode_)
        return;
    PPDomainDataSetSvr* svr = getDataSetSvr();
    PPDataSetColumn* object = currentColumn();
    auto* format = svr ? dynamic_cast<PPDataSetCFormat*>(svr->GetFormat()) : nullptr;
    // The quick prompt belongs to the in-place editor, so it needs a writable column, a writable
    // data set and an existing key editor. F2 above goes ahead without these tests.
    if (!object || object->GetReadOnly() || svr->GetReadOnly() || !format || !format->KeyEditor)
        return;
    QString result;
    editSvr_->PromptFromSelection(index_, colCode_, result, true, false);
}
