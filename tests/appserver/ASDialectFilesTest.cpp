#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// An engine is named only in the dialect: each engine's own library, and the halves of the
// dialect that use it, are included by the dialect's files alone.
struct IncludeRule {
    const char* header;
    QStringList allowed; // below the source root
};

TEST(ASDialectFiles, EngineLibrariesAreIncludedByTheDialectAlone) {
    const IncludeRule rules[] = {
        {"sqlite3.h", {"appserver/db/ASDialectSQLite.cpp"}},
        {"libpq-fe.h", {"appserver/db/ASDialectPostgreSQL.cpp"}},
        {"appserver/db/ASDialectEngines.h",
         {"appserver/db/ASDialect.cpp", "appserver/db/ASDialectSQLite.cpp", "appserver/db/ASDialectPostgreSQL.cpp"}},
    };
    const QString root = QStringLiteral(QV_SOURCE_DIR "/");
    QStringList offenders;
    int found[std::size(rules)] = {};
    for (const char* module : {"platform", "core", "devices", "appserver", "web", "client", "samples", "wrappers"}) {
        QDirIterator it(root + QLatin1String(module), {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = path.mid(root.size());
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
            const QString text = QString::fromUtf8(f.readAll());
            for (size_t i = 0; i < std::size(rules); ++i) {
                const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s*[<\"]%1[>\"]")
                                                     .arg(QRegularExpression::escape(QLatin1String(rules[i].header))),
                                                 QRegularExpression::MultilineOption);
                if (!include.match(text).hasMatch())
                    continue;
                if (rules[i].allowed.contains(relative))
                    ++found[i];
                else
                    offenders << relative + QStringLiteral(" includes ") + QLatin1String(rules[i].header);
            }
        }
    }
    EXPECT_TRUE(offenders.isEmpty()) << offenders.join(QLatin1Char('\n')).toStdString();
    // The files the rules name still exist and still include what they are allowed to.
    for (size_t i = 0; i < std::size(rules); ++i)
        EXPECT_EQ(found[i], rules[i].allowed.size()) << rules[i].header;
}

} // namespace
