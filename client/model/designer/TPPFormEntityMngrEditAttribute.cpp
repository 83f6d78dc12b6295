// The entity wizard's edit attribute: EDIT with the actions DEFAULT (read-write) and READ
// (read-only), each edit data set filled from one part of the working definition with its
// participations, calculations and editable and required columns. Participations and
// calculations are copied element by element, never through composed text, so a formula holding
// quotes, "<" or "&" arrives as typed.
#include "client/base/kernel/PPMarketplace.h"
#include "client/model/designer/PPDomainModelItem.h"
#include "client/model/designer/PPDomainModelSvr.h"
#include "client/model/designer/TPPFormEntityMngr.h"
#include "core/base/PCStringList.h"
#include "core/base/PCXML.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

#include <QCheckBox>
#include <QLineEdit>

namespace {

bool named(const XMLNode& node, const char* name) {
    return node.IsElement() && qv::upTrim(node.NodeName()) == QLatin1String(name);
}

// The child of exactly that name, appended when missing.
XMLNode childOrNew(const XMLNode& parent, const QString& name) {
    const XMLNode found = parent.FindNode(name);
    return found ? found : parent.AddChild(name);
}

// The target comes first and the source third. The attribute is written even when the source holds
// no value, so the target always carries it.
void copyAttribute(const XMLNode& to, const char* name, const XMLNode& from, const char* source) {
    to.SetAttribute(QLatin1String(name), from.Attributes(QLatin1String(source)));
}

// The 1-based position of the child among all child elements of its parent.
QString positionCode(const XMLNode& parent, const XMLNode& child) {
    // Siblings of other names count too. In an ATTENDEE with two CODECOL followed by one DATACOL,
    // that DATACOL becomes C3. The child must belong to the parent; otherwise the loop runs
    // through and returns the total.
    int n = 0;
    for (XMLNode c = parent.FirstChild(); c; c = c.NextSibling())
        if (c.IsElement()) {
            ++n;
            if (c == child)
                break;
        }
    return QStringLiteral("C%1").arg(n);
}

// A further data set (sub table or another table's) as the generated edit attribute holds it.
XMLNode appendDataSet(const XMLNode& editDS, const QString& code, const QString& mainIDColumn) {
    const XMLNode ds = editDS.AddChild(QStringLiteral("DATASET"));
    ds.SetAttribute(QStringLiteral("CODE"), code);
    // The reference is the code with two points before it: EDITDSSUB gives "..EDITDSSUB".
    ds.SetAttribute(QStringLiteral("ERI"), QStringLiteral("..") + code);
    ds.SetAttribute(QStringLiteral("FORMATS"), QStringLiteral("DEFAULT"));
    ds.SetAttribute(QStringLiteral("ALIAS"), QStringLiteral("DEFAULT"));
    ds.SetAttribute(QStringLiteral("NOROWSAVE"), QStringLiteral("FALSE"));
    ds.SetAttribute(QStringLiteral("FORMAT"), QStringLiteral("DEFAULT"));
    ds.AddChild(QStringLiteral("EDITABLECOLS"));
    ds.AddChild(QStringLiteral("REQUIREDCOLS"));
    // Both sides of the link carry the main table's identity column, so the further data set is
    // expected to hold it under the same name.
    const XMLNode ref = ds.AddChild(QStringLiteral("REFCOLS")).AddChild(QStringLiteral("COL"));
    ref.SetAttribute(QStringLiteral("COLCODE"), mainIDColumn);
    ref.SetAttribute(QStringLiteral("REFCOLCODE"), mainIDColumn);
    // Created empty here so that FillEditDataSet finds ATTENDEES and COMPUTERS through childOrNew
    // and fills these instead of appending its own.
    for (const char* name : {"AUTONOCOL", "DISTINCTCOLS", "DISTINCTCOLSSVR", "ATTENDEES", "COMPUTERS"})
        ds.AddChild(QLatin1String(name));
    return ds;
}

} // namespace

// Participations and calculations are appended, while the two column lists are overwritten, so a
// second call on the same data set would double the former. Containers missing from the part are
// added to the working definition itself.
void TPPFormEntityMngr::FillEditDataSet(const XMLNode& part, const XMLNode& dataSet) {
    const XMLNode attendees = childOrNew(part, QStringLiteral("ATTENDEES"));
    for (XMLNode a = attendees.FirstChild(); a; a = a.NextSibling()) {
        if (!named(a, "ATTENDEE"))
            continue;
        const XMLNode to = childOrNew(dataSet, QStringLiteral("ATTENDEES")).AddChild(QStringLiteral("ATTENDEE"));
        copyAttribute(to, "CODECOL", a, "COL");
        // Entity E1 with attribute A1 gives ".E1.A1".
        to.SetAttribute(QStringLiteral("ERI"), QLatin1Char('.') + a.Attributes(QStringLiteral("ENTITYCODE")) +
                                                   QLatin1Char('.') + a.Attributes(QStringLiteral("ATTRIBUTE")));
        copyAttribute(to, "ACTION", a, "ACTION");
        copyAttribute(to, "ATTCODE", a, "ATTVALUE");
        copyAttribute(to, "AUTOFRESH", a, "FRESH");
        // The working definition spells the flag MUTISELECT, the edit attribute MULTISELECT.
        copyAttribute(to, "MULTISELECT", a, "MUTISELECT");
        for (XMLNode child = a.FirstChild(); child; child = child.NextSibling()) {
            // The two kinds of children are renamed differently: EXPRESSION becomes VALUE for a
            // CODECOL but ATTVALUE for a DATACOL. In both, INDEX becomes DSINDEX.
            if (named(child, "CODECOL")) {
                const XMLNode param = to.AddChild(QStringLiteral("CODECOL"));
                copyAttribute(param, "ATTPARAM", child, "PARAM");
                copyAttribute(param, "DSINDEX", child, "INDEX");
                copyAttribute(param, "VALUE", child, "EXPRESSION");
                copyAttribute(param, "REQUIRED", child, "REQUIRED");
            } else if (named(child, "DATACOL")) {
                const XMLNode fill = to.AddChild(QStringLiteral("DATACOL"));
                // The number counts the CODECOL children as well, so inserting a parameter before
                // a DATACOL shifts its code.
                fill.SetAttribute(QStringLiteral("CODE"), positionCode(a, child));
                copyAttribute(fill, "COL", child, "COL");
                copyAttribute(fill, "DSINDEX", child, "INDEX");
                copyAttribute(fill, "ATTVALUE", child, "EXPRESSION");
            }
        }
    }
    const XMLNode computers = childOrNew(part, QStringLiteral("COMPUTERS"));
    for (XMLNode c = computers.FirstChild(); c; c = c.NextSibling()) {
        if (!named(c, "COMPUTER"))
            continue;
        const XMLNode to = childOrNew(dataSet, QStringLiteral("COMPUTERS")).AddChild(QStringLiteral("COMPUTER"));
        copyAttribute(to, "DESTCOL", c, "DESTCOL");
        for (XMLNode child = c.FirstChild(); child; child = child.NextSibling()) {
            if (named(child, "SOURCECOL")) {
                const XMLNode source = to.AddChild(QStringLiteral("SOURCECOL"));
                // The stored CODE is ignored and the position used instead. This agrees with the
                // :C1, :C2 offered in the wizard as long as the sources stand before EXPRESSION,
                // an order cb_CalUpdateClick keeps.
                source.SetAttribute(QStringLiteral("CODE"), positionCode(c, child));
                copyAttribute(source, "COLCODE", child, "COLCODE");
                copyAttribute(source, "DSINDEX", child, "DSINDEX");
                copyAttribute(source, "VALUE", child, "VALUE");
            } else if (named(child, "EXPRESSION")) {
                // Text taken from one node and set on another is escaped by the XML layer, so a
                // formula such as A<B needs no treatment here.
                to.AddChild(QStringLiteral("EXPRESSION")).SetText(child.Text());
            }
        }
    }
    const XMLNode editable = childOrNew(dataSet, QStringLiteral("EDITABLECOLS"));
    const XMLNode required = childOrNew(dataSet, QStringLiteral("REQUIREDCOLS"));
    const XMLNode columns = childOrNew(part, QStringLiteral("COLUMNS"));
    QStringList editableCodes, requiredCodes;
    for (XMLNode col = columns.FirstChild(); col; col = col.NextSibling()) {
        if (!named(col, "COL"))
            continue;
        const QString code = col.Attributes(QStringLiteral("CODE"));
        // System, identity and read-only columns are left out before REQUIRED is looked at. The
        // required list is therefore a subset of the editable one: a foreign ENAME that
        // GenerateColumns marked both read-only and required appears in neither.
        if (IsSystemColumn(code) || code.right(2).compare(QLatin1String("id"), Qt::CaseInsensitive) == 0 ||
            qv::upTrim(col.Attributes(QStringLiteral("READONLY"))) == QLatin1String("TRUE"))
            continue;
        editableCodes << code;
        if (qv::upTrim(col.Attributes(QStringLiteral("REQUIRED"))) == QLatin1String("TRUE"))
            requiredCodes << code;
    }
    // SetText also runs for empty lists, so a data set without editable columns ends up with empty
    // text rather than codes from before.
    editable.SetText(editableCodes.join(QLatin1Char('~')));
    required.SetText(requiredCodes.join(QLatin1Char('~')));
}

// Collects and checks the parts first, then replaces EDIT, fills its data sets in the order main,
// sub, further tables, saves it, and finally adds the two actions beneath it.
void TPPFormEntityMngr::GenerateEditAttribute(const QString& entityName, bool doubleEdit) {
    // Everything the generation needs is checked before the stored EDIT is replaced: a missing
    // table or part would otherwise leave the entity without its edit attribute.
    const PCStringList tables(GetTableIDCols(), QStringLiteral("~"));
    // From "T1=ID1~T2=ID2" this takes ID1, which serves as the identity parameter and as the link
    // column of every further data set.
    const QString mainID = tables.ValueFromIndex(0);
    // Asks for the second table's entry while the stored EDIT is still in place; the value itself
    // is not used.
    if (doubleEdit)
        tables.ValueFromIndex(1);
    // Pairs the code of a further table's data set with its part, so the lookups need not be
    // repeated after EDIT has been replaced.
    struct Further {
        QString code;
        XMLNode part;
    };
    QList<Further> further;
    // Starts at 2 because the first two entries belong to MAIN and SUB. The second one is passed
    // over here even when doubleEdit is off.
    for (int i = 2; i < tables.Count(); ++i) {
        const XMLNode table = GetTableNode(tables.Names(i));
        const QString code = table ? qv::trimStr(table.Attributes(QStringLiteral("DSCODE"))) : QString();
        // A blank DSCODE, an unknown table or a code that is no XML name gives a null part and so
        // ends in the exception below, with the code in its message.
        const XMLNode part = XMLNode::isValidName(code) ? defs_->GetSubNode(code) : XMLNode();
        if (!part)
            throw Exception(QStringLiteral("错误定义内容") + code);
        further.append({code, part});
    }
    const XMLNode mainPart = defs_->GetSubNode(QStringLiteral("MAIN"));
    // SUB is looked up for double editing alone; without it the null node is expected and not an
    // error.
    const XMLNode subPart = doubleEdit ? defs_->GetSubNode(QStringLiteral("SUB")) : XMLNode();
    if (!mainPart || (doubleEdit && !subPart))
        throw Exception(QStringLiteral("错误定义内容"));

    // From here on the stored EDIT is being replaced, and a later exception does not bring the
    // former one back. Put new checks above this line.
    PPDomainModelItem* edit = entityItem_->ReplaceSubItemByCode(QStringLiteral("EDIT"), mitEdit);
    if (!edit)
        throw Exception(QStringLiteral("错误定义内容"));
    // A borrowed pointer: the document belongs to the edit item.
    PCXML* xml = edit->XML.get();
    xml->DocumentElement().SetAttribute(QStringLiteral("ecode"), QStringLiteral("EDIT"));
    xml->DocumentElement().SetAttribute(QStringLiteral("ename"), entityName);
    const XMLNode definition = xml->GetNodeByPath(QStringLiteral("DEF.ATTRIBUTE"));
    // Set for double editing only; otherwise PROGID stays as the new item brought it.
    if (doubleEdit)
        definition.SetAttribute(QStringLiteral("PROGID"), QStringLiteral("PPDomainEditReqDouble"));
    const XMLNode ids = xml->GetNodeByPath(QStringLiteral("DEF.ATTRIBUTE.DATASETS.IDPARAMCODE"));
    ids.SetAttribute(QStringLiteral("EDIT"), mainID);
    ids.SetAttribute(QStringLiteral("BROWSE"), mainID);
    const XMLNode print = xml->GetNodeByPath(QStringLiteral("DEF.ATTRIBUTE.DATASETS.EDITDS.PRINT"));
    print.SetAttribute(QStringLiteral("ERI"), QStringLiteral("..INVOICEDS"));
    print.SetAttribute(QStringLiteral("FORMATS"), QStringLiteral("INVOICE"));
    FillEditDataSet(mainPart, xml->GetNodeByPath(QStringLiteral("DEF.ATTRIBUTE.DATASETS.EDITDS.DATASET")));
    const XMLNode editDS = xml->GetNodeByPath(QStringLiteral("DEF.ATTRIBUTE.DATASETS.EDITDS"));
    // FillEditDataSet receives the node just appended, so the sub table's data set stands before
    // those of the further tables.
    if (doubleEdit)
        FillEditDataSet(subPart, appendDataSet(editDS, QStringLiteral("EDITDSSUB"), mainID));
    for (const Further& f : further)
        FillEditDataSet(f.part, appendDataSet(editDS, f.code, mainID));
    // The edit item is complete and saved before its actions are created beneath it.
    edit->FormatAndSave();

    const struct {
        const char* code;
        const char* name;
        // Null means that DISABLECMDS is not written at all, which differs from writing an empty
        // text.
        const char* disabled;
    } actions[] = {{"DEFAULT", "读写", nullptr}, {"READ", "只读", "EdtModify~EdtNew~EdtPast"}};
    for (const auto& a : actions) {
        PPDomainModelItem* action = edit->ReplaceSubItemByCode(QLatin1String(a.code), mitAction);
        if (!action)
            throw Exception(QStringLiteral("错误定义内容"));
        action->XML->DocumentElement().SetAttribute(QStringLiteral("ecode"), QLatin1String(a.code));
        // The names are Chinese UTF-8 literals and need fromUtf8; the codes and commands are plain
        // ASCII, so QLatin1String is enough for them.
        action->XML->DocumentElement().SetAttribute(QStringLiteral("ename"), QString::fromUtf8(a.name));
        const XMLNode def = action->XML->GetNodeByPath(QStringLiteral("DEF.ACTION"));
        def.SetAttribute(QStringLiteral("RIGHT"), QStringLiteral("TRUE"));
        if (a.disabled)
            def.SetAttribute(QStringLiteral("DISABLECMDS"), QLatin1String(a.disabled));
        action->FormatAndSave();
        // Comes after the save and reads the identity from the action's own document. It runs once
        // per action, so both DEFAULT and READ are handed to AddActionToAdmin.
        action->Svr->AddActionToAdmin(action->XML->DocumentElement().Attributes(QStringLiteral("actionid")));
    }
}

void TPPFormEntityMngr::cxButton13Click() {
    const int answer = Marketplace->MessageBoxA(QStringLiteral("是否生成编辑属性,这将删除现有的实体定义内容"), 4);
    // Only the answers 7 and 2 stop here; every other one goes on towards replacing the edit
    // attribute.
    if (answer == 7 || answer == 2)
        return;
    const QString name = qv::trimStr(ed_EntityName->text());
    // A blank name throws before GenerateEditAttribute is reached, so the stored definition stays
    // unchanged.
    if (name.isEmpty())
        throw Exception(QStringLiteral("输入不完全"));
    GenerateEditAttribute(name, cbx_DoubleEdit->isChecked());
}
