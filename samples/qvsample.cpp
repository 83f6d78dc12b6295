// qvsample: creates a fresh database of the sample enterprise.
//   qvsample [--deploy CODE | --constr TEXT] [--replace]
// --deploy takes the CONSTR of that ITEM of the installation's SET/QV.XML (default: the PR
// deployment of the first enterprise); --constr names the database directly.
#include "appserver/sample/ASSampleLoader.h"
#include "core/base/PCXML.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace {

QString constrOfDeployment(QString code) {
    PCXML doc;
    doc.LoadFromFile(PCTools::GetPathOfDeployFile());
    const XMLNode root = doc.DocumentElement();
    if (code.isEmpty()) {
        for (XMLNode n = root.FirstChild(); n; n = n.NextSibling())
            if (n.IsElement() && n.NodeName().trimmed().toUpper() == QLatin1String("ENTERPRISE")) {
                const XMLNode pr = n.FindNode(QStringLiteral("PR"));
                if (pr) {
                    code = pr.Attributes(QStringLiteral("DEPLOY")).trimmed();
                    break;
                }
            }
    }
    const XMLNode items = root.FindNode(QStringLiteral("DEPLOYMENTS"));
    for (XMLNode n = items ? items.FirstChild() : XMLNode(); n; n = n.NextSibling())
        if (n.IsElement() && n.Attributes(QStringLiteral("CODE")).trimmed().compare(code, Qt::CaseInsensitive) == 0)
            return n.Attributes(QStringLiteral("CONSTR")).trimmed();
    throw Exception(QStringLiteral("配置文件中没有部署:") + code);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString deploy, constr;
    bool replace = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--replace"))
            replace = true;
        else if (args[i] == QLatin1String("--deploy") && i + 1 < args.size())
            deploy = args[++i];
        else if (args[i] == QLatin1String("--constr") && i + 1 < args.size())
            constr = args[++i];
        else {
            std::fprintf(stderr, "usage: qvsample [--deploy CODE | --constr TEXT] [--replace]\n");
            return 2;
        }
    }
    try {
        if (constr.isEmpty())
            constr = constrOfDeployment(deploy);
        ASSampleLoader::createDatabase(constr, replace);
        std::printf("sample enterprise created\n");
        return 0;
    } catch (const Exception& e) {
        // The message never carries the connection text or a password.
        std::fprintf(stderr, "qvsample: %s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
}
