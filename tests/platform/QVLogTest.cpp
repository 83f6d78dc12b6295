/*
 * Guards the rule that passwords stay out of the log. Tables check maskSecrets, which replaces the
 * values of secret names in a text, and isSecretName, which decides which names count. The last
 * test reads the sources in the project's module folders and fails if one of them calls a Qt log
 * macro directly.
 */
#include "platform/QVLog.h"

#include "tests/TestErrors.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// The first text names the row in a failure. The last is the whole expected line, so whatever
// surrounds the secret must come out unchanged.
struct MaskCase {
    const char* what;
    const char* text;
    const char* masked;
};

// The mask is three asterisks whatever the length of the value. Where a value ends depends on the
// notation: in connection text at the semicolon, so "pwd = a b c ;Host=h" becomes "pwd =
// ***;Host=h"; in JSON at the closing quote, past an escaped one, and a bare number such as 1234
// is masked without quotes. An empty value gets no mask.
const MaskCase kMaskCases[] = {
    {"connection text", "Provider=PostgreSQL;Host=db;Port=5432;Database=q;User ID=u;Password=s3cr",
     "Provider=PostgreSQL;Host=db;Port=5432;Database=q;User ID=u;Password=***"},
    {"connection text, PWD and blanks", "Provider=X; pwd = a b c ;Host=h", "Provider=X; pwd = ***;Host=h"},
    {"connection text, password at the end", "Host=h;PASSWORD=abc", "Host=h;PASSWORD=***"},
    {"password from the environment", "Host=h;Password=$QV_PG_PASS", "Host=h;Password=***"},
    {"CONSTR attribute of a deployment",
     "<DEPLOY TYPE=\"DB\" CONSTR=\"Provider=SQLite;Data Source=a.db\" MAXROW=\"5\"/>",
     "<DEPLOY TYPE=\"DB\" CONSTR=\"***\" MAXROW=\"5\"/>"},
    {"password attribute in single quotes", "<ENT CODE='L1' PASSWORD='x y'/>", "<ENT CODE='L1' PASSWORD='***'/>"},
    {"SQL literal", "update s_user set password = 'pw' where code = 'a'",
     "update s_user set password = '***' where code = 'a'"},
    {"values text", "<VALUES><ASUSERCODE>admin</ASUSERCODE><ASLOGINPASS>pw</ASLOGINPASS></VALUES>",
     "<VALUES><ASUSERCODE>admin</ASUSERCODE><ASLOGINPASS>***</ASLOGINPASS></VALUES>"},
    {"old, new and user password",
     "<VALUES><ASOLDPASS>a</ASOLDPASS><ASNEWPASS>b</ASNEWPASS><asUserPass>c</asUserPass></VALUES>",
     "<VALUES><ASOLDPASS>***</ASOLDPASS><ASNEWPASS>***</ASNEWPASS><asUserPass>***</asUserPass></VALUES>"},
    {"values text escaped in a command",
     "<PARAMS>&lt;VALUES&gt;&lt;ASLOGINPASS&gt;p&amp;w&lt;/ASLOGINPASS&gt;&lt;/VALUES&gt;</PARAMS>",
     "<PARAMS>&lt;VALUES&gt;&lt;ASLOGINPASS&gt;***&lt;/ASLOGINPASS&gt;&lt;/VALUES&gt;</PARAMS>"},
    {"escaped twice", "&amp;lt;ASNEWPASS&amp;gt;pw&amp;lt;/ASNEWPASS&amp;gt;",
     "&amp;lt;ASNEWPASS&amp;gt;***&amp;lt;/ASNEWPASS&amp;gt;"},
    {"CDATA", "<ASLOGINPASS><![CDATA[p<w]]></ASLOGINPASS>", "<ASLOGINPASS>***</ASLOGINPASS>"},
    {"element with attributes", "<PASSWORD KIND=\"1\">pw</PASSWORD>", "<PASSWORD KIND=\"1\">***</PASSWORD>"},
    {"JSON", "{\"asLoginPass\":\"p\\\"w\",\"asUserCode\":\"admin\",\"pwd\": 1234}",
     "{\"asLoginPass\":\"***\",\"asUserCode\":\"admin\",\"pwd\": ***}"},
    {"empty password stays empty", "<ASLOGINPASS></ASLOGINPASS><ASNEWPASS/>Password=;",
     "<ASLOGINPASS></ASLOGINPASS><ASNEWPASS/>Password=;"},
    {"no secret", "无法找到企业对象:QVDEMO a=b <PASSPORT>x</PASSPORT> {\"user\":\"u\"}",
     "无法找到企业对象:QVDEMO a=b <PASSPORT>x</PASSPORT> {\"user\":\"u\"}"},
};

TEST(QVLogTest, MasksTheValuesOfSecretNames) {
    for (const MaskCase& c : kMaskCases)
        EXPECT_EQ(s(qv::maskSecrets(QString::fromUtf8(c.text))), c.masked) << c.what;
}

TEST(QVLogTest, SecretNames) {
    // Case and blanks around a name do not matter. Containing a secret word is not enough:
    // PASSPORT contains PASS and CONSTRAINT starts with CONSTR, yet neither is secret.
    const std::pair<const char*, bool> names[] = {
        {"asLoginPass", true}, {"asOldPass", true},   {"asNewPass", true}, {"asUserPass", true},
        {" constr ", true},    {"Password", true},    {"DBPASSWD", true},  {"pwd", true},
        {"PASSPORT", false},   {"CONSTRAINT", false}, {"USERCODE", false},
    };
    for (const auto& [name, secret] : names)
        EXPECT_EQ(qv::isSecretName(QString::fromLatin1(name)), secret) << name;
    // A connection text is secret without being a password, so the two questions have separate
    // answers.
    EXPECT_FALSE(qv::isPasswordName(QStringLiteral("CONSTR")));
}

// A line written with the Qt macros directly would skip the mask: only the qv macros log.
TEST(QVLogTest, EverySourceLogsThroughTheMaskingMacros) {
    // Finds calls such as qDebug(, qCWarning( and qFatal(. A name that goes on with v after the q
    // does not match.
    const QRegularExpression direct(QStringLiteral("\\bq(?:C?(?:Debug|Info|Warning|Critical)|Fatal)\\s*\\("));
    QStringList offenders;
    for (const char* module : {"platform", "core", "devices", "appserver", "web", "client", "samples", "wrappers"}) {
        QDirIterator it(QStringLiteral(QV_SOURCE_DIR "/") + QLatin1String(module), {"*.cpp", "*.h"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.endsWith(QLatin1String("/platform/QVLog.h")))
                continue;
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
            // The raw text is searched, so a call in a comment or a string counts as well.
            if (direct.match(QString::fromUtf8(f.readAll())).hasMatch())
                offenders << path;
        }
    }
    // The offenders are gathered first, so one run lists every file to change.
    EXPECT_TRUE(offenders.isEmpty()) << offenders.join(QLatin1Char('\n')).toStdString();
}

} // namespace
