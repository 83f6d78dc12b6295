/*
 * Creates display formats by class name through makers that registration objects add and remove
 * over their lifetime, and picks the data columns out of a format document.
 */
#include "client/base/kernel/PPDataSetFormat.h"

#include "client/base/kernel/PPNamedMakers.h"
#include "core/base/PCXML.h"

PPDataSetFormat::~PPDataSetFormat() = default;

PPDataSetFormatColumn::~PPDataSetFormatColumn() = default;

// An element written Object with TYPE "COL" is taken, while one with TYPE "col" is not, since only
// the element name is normalised.
QVector<XMLNode> PPDataSetFormat::ColumnObjects(const PCXML* document) {
    QVector<XMLNode> columns;
    const XMLNode root = document ? document->DocumentElement() : XMLNode();
    for (XMLNode child = root ? root.FirstChild() : XMLNode(); child; child = child.NextSibling())
        if (child.IsElement() && qv::upTrim(child.NodeName()) == QLatin1String("OBJECT") &&
            child.Attributes(QStringLiteral("TYPE")) == QLatin1String("COL"))
            columns << child;
    return columns;
}

// The maker's raw pointer is passed straight on; nothing here keeps or deletes it.
PPDataSetFormat* PPDataSetFormat::make(const QString& className, PPDataSetService* service) {
    const PPDataSetFormatMaker maker = PPNamedMakers<PPDataSetFormatMaker>::find(className);
    return maker ? maker(service) : nullptr;
}

PPDataSetFormatRegistration::PPDataSetFormatRegistration(const char* className, PPDataSetFormatMaker maker)
    : name_(QString::fromLatin1(className)), maker_(maker) {
    PPNamedMakers<PPDataSetFormatMaker>::add(name_, maker_);
}

PPDataSetFormatRegistration::~PPDataSetFormatRegistration() {
    PPNamedMakers<PPDataSetFormatMaker>::remove(name_, maker_);
}
