/*
 * Builds the templates for new attributes and moves an attribute's definition between the server,
 * XML and the page. LoadDef fetches into XML, and Save goes the other way and then reloads XML
 * from the saved text. The data-set and edit items inherit both and steer them through the virtual
 * GetModified, DefinitionText and FreshView.
 */
#include "client/model/designer/PPDomainModelItemAttribute.h"

#include "appserver/facade/ASAppServer.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "core/base/PCXML.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

namespace {

// Wraps def in the record that the templates share. The result nests two elements of the same
// name: the outer ATTRIBUTE carries code, name and ID, the one inside DEF carries TYPE and PROGID.
// The text must keep exactly one place marker, which arg replaces.
QString attributeDocument(const QString& def) {
    return QStringLiteral("<ATTRIBUTE ecode=\"###\" ename=\"新建属性\" attributeid=\"\" createby=\"ADMIN\" "
                          "createtime=\"2003-1-1\" modifyby=\"ADMIN\" modifytime=\"2003-1-1\" estatus=\"1\">"
                          "<DEF>%1</DEF><MEMO/></ATTRIBUTE>")
        .arg(def);
}

} // namespace

PPDomainModelItemAttribute::PPDomainModelItemAttribute(PPDomainModelSvr* svr, const QString& id,
                                                       PPDomainModelItem* parent)
    : PPDomainModelItem(svr, id, parent) {
    // A data-set or edit item passes through here first and then loads its own template over this
    // one in its own constructor. A virtual call could not pick the template, because the derived
    // part does not exist yet.
    if (ID.isEmpty())
        XML->LoadFromXML(PlainTemplate());
}

QString PPDomainModelItemAttribute::PlainTemplate() {
    return attributeDocument(QStringLiteral("<ATTRIBUTE TYPE=\"DS/PR/PS/LR/LS\" PROGID=\"\" SVRERI=\"\" "
                                            "RELEASE=\"0~0~0\" USERVERSION=\"1\"/>"));
}

// The data set starts with one RETRIEVE of type BASE, with empty SQL and columns, and one alias
// named DEFAULT. The edit template refers to an alias of that same name.
QString PPDomainModelItemAttribute::DataSetTemplate() {
    return attributeDocument(QStringLiteral(
        "<ATTRIBUTE TYPE=\"DS\" PROGID=\"PPDomainDataSetSvr\" SVRERI=\"\" RELEASE=\"0~0~0\" USERVERSION=\"1\">"
        "<RETRIEVE TYPE=\"BASE\"><PRESQL/><SQL/><UPDATE TABLE=\"\" WHERECOL=\"\"/><IDCOLS/>"
        "<PROGID><READER/><WRITER/></PROGID><COLUMNS/><PARAMS><CONCOLS/></PARAMS></RETRIEVE>"
        "<FORMATS/>"
        "<ALIASES><ALIAS CODE=\"DEFAULT\" NAME=\"DEFAULT\" ORDERBY=\"\" GROUPBY=\"\"><FILTER/><PARAMS/>"
        "<COLSFILTER/></ALIAS></ALIASES>"
        "</ATTRIBUTE>"));
}

// The column ecode is named in four places: as editable, required, automatically numbered and
// distinct on the server. Renaming it in the template means changing all four. The browse data set
// also appears twice as a print source, under EDITDS and under BROWSEDS.
QString PPDomainModelItemAttribute::EditTemplate() {
    return attributeDocument(QStringLiteral(
        "<ATTRIBUTE TYPE=\"ED\" PROGID=\"PPDomainEditReqSingle\" SVRERI=\"_PP.EDT.SVREDT\" RELEASE=\"0~0~0\" "
        "USERVERSION=\"1\">"
        "<MENU MENUERI=\"..GMTBALL\" MENUACTION=\"DEFAULT\"/>"
        "<DATASETS><IDPARAMCODE EDIT=\"\" BROWSE=\"\"/>"
        "<EDITDS><PRINT ERI=\"..BROWSEDS\" ALIAS=\"DEFAULT\" FORMATS=\"DEFAULT\"/>"
        "<DATASET CODE=\"EDITDS\" ERI=\"..EDITDS\" FORMAT=\"DEFAULT\" ALIAS=\"DEFAULT\" NOROWSAVE=\"FALSE\">"
        "<EDITABLECOLS>ecode</EDITABLECOLS><REQUIREDCOLS>ecode</REQUIREDCOLS>"
        "<REFCOLS><COL COLCODE=\"\" REFCOLCODE=\"\"/></REFCOLS>"
        "<AUTONOCOL><COL CODE=\"ecode\" FORMAT=\"FORMATDT(hostDate(),'YYYYMM') "
        "+'-'+appendBefore(SN(FORMATDT(hostDate(),'YYYYMM')),'0',6)\" DISTINCT=\"TRUE\" DEFAULT=\"新建单据\" "
        "NAME=\"单据编号\" SET=\"TRUE\"/></AUTONOCOL>"
        "<DISTINCTCOLS/><DISTINCTCOLSSVR>ecode</DISTINCTCOLSSVR><ATTENDEES/><COMPUTERS/>"
        "</DATASET></EDITDS>"
        "<BROWSEDS><PRINT ERI=\"..BROWSEDS\" ALIAS=\"DEFAULT\" FORMATS=\"DEFAULT\"/>"
        "<DATASET CODE=\"BROWSEDS\" ERI=\"..BROWSEDS\" ALIAS=\"DEFAULT\" FORMATS=\"DEFAULT\"/></BROWSEDS>"
        "</DATASETS>"
        "</ATTRIBUTE>"));
}

QString PPDomainModelItemAttribute::GetCaption() {
    return CodeNameCaption(QStringLiteral("[新建属性]"));
}

bool PPDomainModelItemAttribute::CanAddSubItem(PPDomainModelItemType type) {
    // The type test comes first, so other kinds are refused whatever the entity's state; the base
    // has the last word on actions.
    return type == mitAction && !GetReadOnly() && PPDomainModelItem::CanAddSubItem(type);
}

bool PPDomainModelItemAttribute::GetReadOnly() {
    return Parent && Parent->GetReadOnly();
}

bool PPDomainModelItemAttribute::CanDelete() {
    // An attribute with actions in SubItems has to lose them first. The data-set and edit items
    // override this and drop that condition.
    return SubItems.isEmpty() && !GetReadOnly();
}

void PPDomainModelItemAttribute::LoadDef() {
    if (ID.isEmpty() || !Parent || qv::trimStr(Parent->ID).isEmpty())
        throw Exception(QStringLiteral("无法装载不存在的新建条目"));
    XML->LoadFromXML(PPEnterpriseServer::of(EnterpriseCode()).GetFacade()->GetAttDefInfo(ID));
    FreshView();
}

bool PPDomainModelItemAttribute::Save() {
    if (!GetModified() || GetReadOnly() || !Parent)
        return false;
    // Virtual, so this one Save stores the text of whichever page the item's kind uses.
    const QString text = DefinitionText();
    // Text that is no XML goes no further than here.
    { const PCXML check(text); }
    // A copy goes to the call because a new attribute gets its ID back through it; ID itself
    // changes only in SetID, once the call has succeeded.
    QString id = ID;
    PPEnterpriseServer::of(EnterpriseCode()).GetFacade()->SetAttDefInfo(Parent->ID, id, text, Parent->GetCode());
    const bool wasNew = ID.isEmpty();
    XML->LoadFromXML(text);
    if (wasNew) {
        SetID(id);
        // The text just loaded still has the empty attributeid of the template, so the new ID is
        // put in before the page is refreshed.
        XML->DocumentElement().SetAttribute(QStringLiteral("attributeid"), ID);
    }
    FreshView();
    return true;
}

void PPDomainModelItemAttribute::DeleteDef() {
    // An attribute that was never stored has nothing on the server, so deleting it makes no call.
    if (!ID.isEmpty() && Parent && !qv::trimStr(Parent->ID).isEmpty())
        PPEnterpriseServer::of(EnterpriseCode()).GetFacade()->DeleteAttDef(ID);
}

void PPDomainModelItemAttribute::OpenAttribute() {
    throw Exception(QStringLiteral("此条目无属性页面"));
}
