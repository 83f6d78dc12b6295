/*
 * Turns a login's restriction on an entity into changes of a data set's parameters. Restriction
 * looks up the READ or WRITE element in the definition document, kindOf turns its TYPE into a
 * number, and Apply and Restrict act on that number. Both read doc_, which points either at the
 * document held in own_ or at one that another object keeps alive.
 */
#include "core/data/PCDataArea.h"

#include "core/data/PCDataSetParams.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

// own_ is declared before doc_ in the class, so the document exists when doc_ takes its pointer;
// swapping the two members would break this.
PCDataArea::PCDataArea(const QString& definition)
    : own_(std::make_unique<PCXML>(qv::trimStr(definition).isEmpty() ? QStringLiteral("<DATAAREA/>") : definition)),
      doc_(own_.get()) {}

PCDataArea::PCDataArea(const PCXML* document) : doc_(document) {}

PCDataArea::~PCDataArea() = default;

XMLNode PCDataArea::Restriction(const QString& entityCode, bool write) const {
    const QString code = qv::upTrim(entityCode);
    if (!doc_ || code.isEmpty())
        return XMLNode();
    // The entity code and access form a dotted path: " order " with write set looks up
    // ORDER.WRITE.
    return doc_->GetSubNode(code + (write ? QStringLiteral(".WRITE") : QStringLiteral(".READ")));
}

namespace {

// The kind of a READ or WRITE element: its TYPE as a number, -1 without one.
int kindOf(const XMLNode& element) {
    const QString type = qv::trimStr(element.Attributes(QStringLiteral("TYPE")));
    if (type.isEmpty())
        return -1;
    bool ok = false;
    const int kind = type.toInt(&ok);
    if (!ok)
        throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(type));
    return kind;
}

XMLNode childNamed(const XMLNode& parent, const char* name) {
    for (XMLNode c = parent.FirstChild(); c; c = c.NextSibling())
        if (c.IsElement() && qv::upTrim(c.NodeName()) == QLatin1String(name))
            return c;
    return XMLNode();
}

} // namespace

bool PCDataArea::Restrict(const QString& entityCode, bool write, PCDataSetParams* params) const {
    const XMLNode element = Restriction(entityCode, write);
    if (!element)
        return false;
    const int kind = kindOf(element);
    if (kind == 0) {
        params->AddNoRowRestriction();
        return true;
    }
    if (kind != 2)
        return false;
    // The R root stands where Apply has the READ or WRITE element, so PARAMS sits one level below
    // the root in both texts.
    if (const XMLNode values = childNamed(element, "PARAMS"))
        params->AddParams(QStringLiteral("<R>") + values.XML() + QStringLiteral("</R>"));
    if (const XMLNode conditions = childNamed(element, "COLSFILTER"))
        params->AddRestriction(conditions);
    return true;
}

bool PCDataArea::Apply(const QString& entityCode, bool write, PCDataSetParams* params) const {
    const XMLNode element = Restriction(entityCode, write);
    if (!element)
        return false;
    const int kind = kindOf(element);
    if (kind == 0) {
        params->SetFilter(QStringLiteral(" 1 =0 "));
        return true;
    }
    if (kind == 2) {
        params->AddParams(element.XML());
        return true;
    }
    return false;
}

bool PCDataArea::IsEditDataSet(const QString& eri) {
    return qv::upTrim(PCTools::ERIAttCode(eri)).contains(QLatin1String("EDIT"));
}
