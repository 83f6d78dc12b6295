// The entity wizard's calculated columns: a target column of a part is computed from source
// columns (SOURCECOL, numbered by position) and a value formula (EXPRESSION), kept under the
// part's COMPUTERS of the working definition; and the memo that shows the part's ATTENDEES and
// COMPUTERS as indented XML and can write them back.
#include "client/base/kernel/PPMarketplace.h"
#include "client/model/designer/TPPFormEntityMngr.h"
#include "client/model/designer/TPPFormEntityMngrLists.h"
#include "core/base/PCXML.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QSpinBox>

#include <sstream>

namespace {

const QString kCaption = QStringLiteral("系统信息");

// Gives the first SOURCECOL for the column, ignoring case and outer blanks, or a null node, which
// the update button takes as the sign to add a new one.
XMLNode sourceOf(const XMLNode& computer, const QString& column) {
    const QString wanted = qv::upTrim(column);
    for (XMLNode child = computer.FirstChild(); child; child = child.NextSibling())
        if (child.IsElementNamed("SOURCECOL") && qv::upTrim(child.Attributes(QStringLiteral("COLCODE"))) == wanted)
            return child;
    return XMLNode();
}

// Counts every child element, the formula included. A COMPUTER with two sources and its EXPRESSION
// gives 3, which is why the caller subtracts one to get C2.
int elementCount(const XMLNode& node) {
    int n = 0;
    for (XMLNode child = node.FirstChild(); child; child = child.NextSibling())
        n += child.IsElement() ? 1 : 0;
    return n;
}

// The element indented by two blanks a level; the indentation is no content, so the memo's text
// parses back to the same elements.
QString indented(const XMLNode& node) {
    std::ostringstream out;
    // The encoding written here has to agree with the fromUtf8 below, or Chinese captions in the
    // definition would come out garbled.
    node.node().print(out, "  ", pugi::format_indent, pugi::encoding_utf8);
    return QString::fromUtf8(out.str());
}

} // namespace

// Finds the COMPUTER whose DESTCOL is the text of the target box. With create false, a null node
// means no part, no COMPUTERS or no such target. Handlers that merely show or delete pass false,
// so that typing a column name does not add a calculation.
XMLNode TPPFormEntityMngr::GetSelectedComputerNode(bool create) {
    const QString part = ChosenPartCode();
    if (part.isEmpty())
        return XMLNode();
    const QString path = part + QStringLiteral(".COMPUTERS");
    const XMLNode computers = create ? defs_->GetNodeByPath(path) : defs_->GetSubNode(path);
    if (!computers)
        return XMLNode();
    // A blank target is not refused here, so a caller passing create must check the box first, as
    // cb_CalUpdateClick does. Otherwise a COMPUTER with an empty DESTCOL would be added.
    const QString target = qv::trimStr(db_AttCalTarget->currentText());
    for (XMLNode c = computers.FirstChild(); c; c = c.NextSibling())
        if (c.IsElementNamed("COMPUTER") && qv::upTrim(c.Attributes(QStringLiteral("DESTCOL"))) == qv::upTrim(target))
            return c;
    if (!create)
        return XMLNode();
    const XMLNode made = computers.AddChild(QStringLiteral("COMPUTER"));
    made.SetAttribute(QStringLiteral("DESTCOL"), target);
    // The box learns the new target at once, so it can be picked again without reloading the part.
    wizardlists::addListed(db_AttCalTarget, target, false);
    return made;
}

// The memo is cleared before the part is checked, so with no part chosen it stays empty instead of
// showing the previous part's definition.
void TPPFormEntityMngr::ShowAttCalDefinition() {
    mem_AttCal->clear();
    const QString part = ChosenPartCode();
    if (part.isEmpty())
        return;
    const XMLNode attendees = defs_->GetNodeByPath(part + QStringLiteral(".ATTENDEES"));
    const XMLNode computers = defs_->GetNodeByPath(part + QStringLiteral(".COMPUTERS"));
    // Two elements side by side are not one XML document; cxButton17Click wraps the text in SET
    // before it parses it.
    setMemoText(mem_AttCal, indented(attendees) + QLatin1Char('\r') + indented(computers));
}

// Empties the source list and the formula first and then refills them from the chosen COMPUTER, so
// an unknown target shows blank fields, ready for a new calculation.
void TPPFormEntityMngr::db_AttCalTargetPropertiesChange() {
    const XMLNode computer = GetSelectedComputerNode(false);
    {
        // Keeps clear and setEditText from calling the source handler while the list is half
        // emptied. The extra block ends the silence before the list is refilled.
        const QSignalBlocker quiet(db_AttCalSourceCol);
        db_AttCalSourceCol->clear();
        db_AttCalSourceCol->setEditText(QString());
    }
    ed_CalExp->clear();
    if (!computer)
        return;
    for (XMLNode child = computer.FirstChild(); child; child = child.NextSibling())
        if (child.IsElementNamed("SOURCECOL"))
            wizardlists::addListed(db_AttCalSourceCol, child.Attributes(QStringLiteral("COLCODE")), false);
    if (const XMLNode expression = computer.FindNode(QStringLiteral("EXPRESSION")))
        ed_CalExp->setText(expression.Text());
    if (db_AttCalSourceCol->count() > 0) {
        wizardlists::setShown(db_AttCalSourceCol, db_AttCalSourceCol->itemText(0));
        // Called directly, so the source's fields are filled whether or not setShown raises a
        // change signal.
        db_AttCalSourceColPropertiesChange();
    }
}

// With no matching source the expression is left blank, but sp_AttCalSourceDSIndex keeps its last
// number, which the next update would store.
void TPPFormEntityMngr::db_AttCalSourceColPropertiesChange() {
    ed_AttCalSourceExp->clear();
    const XMLNode computer = GetSelectedComputerNode(false);
    if (!computer)
        return;
    // With two sources of one column the last one is shown.
    const QString wanted = qv::upTrim(db_AttCalSourceCol->currentText());
    for (XMLNode child = computer.FirstChild(); child; child = child.NextSibling()) {
        if (!child.IsElementNamed("SOURCECOL") || qv::upTrim(child.Attributes(QStringLiteral("COLCODE"))) != wanted)
            continue;
        ed_AttCalSourceExp->setText(child.Attributes(QStringLiteral("VALUE")));
        sp_AttCalSourceDSIndex->setValue(wizardlists::indexOf(child.Attributes(QStringLiteral("DSINDEX"))));
    }
}

// An empty pick leaves the box and the fields as they are. After a pick the change handler is
// called directly to load that target's sources and formula.
void TPPFormEntityMngr::cxButton25Click() {
    const QString pick = PromptForFillColumns();
    if (pick.isEmpty())
        return;
    wizardlists::setShown(db_AttCalTarget, pick);
    db_AttCalTargetPropertiesChange();
}

void TPPFormEntityMngr::cxButton26Click() {
    const QString pick = PromptForFillColumns();
    if (pick.isEmpty())
        return;
    wizardlists::setShown(db_AttCalSourceCol, pick);
    db_AttCalSourceColPropertiesChange();
}

void TPPFormEntityMngr::cxButton31Click() {
    // Inserts the pick into the expression at the cursor, where the two pickers above replace the
    // whole text of their box.
    InsertAtCursor(ed_AttCalSourceExp, PromptForFillColumns());
}

void TPPFormEntityMngr::ed_CalExpPropertiesButtonClick() {
    const QString part = ChosenPartCode();
    if (part.isEmpty())
        return;
    QStringList choices = GetPartColumnCodes(part).split(QLatin1Char('~'), Qt::SkipEmptyParts);
    // Besides the part's columns, one placeholder is offered for each listed source: two sources
    // add :C1 and :C2. The numbers follow the list position, just as the edit attribute numbers
    // the sources by position.
    for (int i = 1; i <= db_AttCalSourceCol->count(); ++i)
        choices << QStringLiteral(":C%1").arg(i);
    InsertAtCursor(ed_CalExp, Marketplace->PromptForSelect(QStringLiteral("选择需要填充的列"),
                                                           choices.join(QLatin1Char('~')), false));
}

// One click stores both the formula of the target and a single source. All three inputs are
// checked first because the lookup below runs with create set and would add a COMPUTER.
void TPPFormEntityMngr::cb_CalUpdateClick() {
    const QString source = qv::trimStr(db_AttCalSourceCol->currentText());
    const QString target = qv::trimStr(db_AttCalTarget->currentText());
    if (ChosenPartCode().isEmpty() || source.isEmpty() || target.isEmpty())
        return;
    const XMLNode computer = GetSelectedComputerNode(true);
    if (!computer)
        throw Exception(QStringLiteral("错误计算列"));
    // The formula element is made before any source is added, since the move below relies on a
    // last child that the new source can go in front of.
    XMLNode expression = computer.FindNode(QStringLiteral("EXPRESSION"));
    if (!expression)
        expression = computer.AddChild(QStringLiteral("EXPRESSION"));
    expression.SetText(ed_CalExp->text());
    XMLNode col = sourceOf(computer, source);
    if (!col) {
        // A new source goes directly before the last child, so the formula stays last.
        col = computer.AddChild(QStringLiteral("SOURCECOL"));
        // With one source and the formula present, appending makes three children; index 1 puts
        // the new one between them. For the very first source there are two children and it goes
        // to index 0. The result is assigned back so that the attributes below go to the moved
        // node.
        col = PCXML::MoveNodeTo(computer.ChildCount() - 2, col);
        wizardlists::addListed(db_AttCalSourceCol, source, false);
        // Its number among the sources; an existing source keeps the CODE it was given, as
        // nothing reads CODE back (the edit attribute numbers the sources by position).
        col.SetAttribute(QStringLiteral("CODE"), QStringLiteral("C%1").arg(elementCount(computer) - 1));
    }
    // Runs for new and existing sources alike, so an update also takes over the spelling of the
    // column as typed.
    col.SetAttribute(QStringLiteral("COLCODE"), source);
    col.SetAttribute(QStringLiteral("DSINDEX"), QString::number(sp_AttCalSourceDSIndex->value()));
    col.SetAttribute(QStringLiteral("VALUE"), ed_AttCalSourceExp->text());
    ShowAttCalDefinition();
}

void TPPFormEntityMngr::cb_CalDeleteClick() {
    if (ChosenPartCode().isEmpty())
        return;
    if (!confirmed(QStringLiteral("是否删除计算列,将删除所有来源定义"), kCaption))
        return;
    // Read before the box is cleared further down, because removeListed still needs the name.
    const QString target = qv::trimStr(db_AttCalTarget->currentText());
    // The lookup reads the target box, so it has to come before setShown empties it. A target that
    // was never stored just has its fields cleared.
    if (const XMLNode computer = GetSelectedComputerNode(false)) {
        computer.ParentNode().RemoveChild(computer);
        wizardlists::removeListed(db_AttCalTarget, target);
    }
    wizardlists::setShown(db_AttCalTarget, QString());
    {
        // Without the blocker, clearing the list could run the source handler in the middle of the
        // reset.
        const QSignalBlocker quiet(db_AttCalSourceCol);
        db_AttCalSourceCol->clear();
        db_AttCalSourceCol->setEditText(QString());
    }
    ed_AttCalSourceExp->clear();
    ed_CalExp->clear();
    ShowAttCalDefinition();
}

void TPPFormEntityMngr::cb_CalDeleteSourceClick() {
    if (ChosenPartCode().isEmpty())
        return;
    if (!confirmed(QStringLiteral("是否删除来源定义"), kCaption))
        return;
    // Has to be read before the next line empties the box, or there would be no name left to look
    // for.
    const QString source = qv::trimStr(db_AttCalSourceCol->currentText());
    wizardlists::setShown(db_AttCalSourceCol, QString());
    ed_AttCalSourceExp->clear();
    const XMLNode computer = GetSelectedComputerNode(false);
    if (!computer)
        return;
    // The other sources keep their CODE.
    if (const XMLNode col = sourceOf(computer, source)) {
        // Deleting the first of three leaves C2 and C3 here, but generation numbers them C1 and
        // C2. The formula text is not touched, so its :C placeholders have to be adjusted by hand.
        computer.RemoveChild(col);
        wizardlists::removeListed(db_AttCalSourceCol, source);
    }
    ShowAttCalDefinition();
}

void TPPFormEntityMngr::cxButton16Click() {
    // Redraws the memo from the definition, so edits not yet written back are dropped.
    ShowAttCalDefinition();
}

void TPPFormEntityMngr::cxButton17Click() {
    if (!confirmed(QStringLiteral("是否更新参照和计算"), kCaption))
        return;
    // Text that is not well-formed stops here with the parser's error, the definition untouched.
    const PCXML memo(QStringLiteral("<SET>") + mem_AttCal->toPlainText() + QStringLiteral("</SET>"));
    const QString part = ChosenPartCode();
    if (part.isEmpty())
        return;
    // An element missing from the memo leaves the part's own as it was.
    for (const char* name : {"ATTENDEES", "COMPUTERS"}) {
        const XMLNode mine = defs_->GetNodeByPath(part + QLatin1Char('.') + QLatin1String(name));
        const XMLNode given = memo.DocumentElement().FindNode(QLatin1String(name));
        // The whole element is exchanged, not merged: an entry deleted in the memo disappears from
        // the definition, and an empty COMPUTERS removes all calculations of the part.
        if (mine && given)
            PCXML::ReplaceNode(mine, given.XML());
    }
}
