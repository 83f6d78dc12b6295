// Link addresses of edit forms: record values fill the "{…}" parts percent-encoded and only after
// the host, and only http and https addresses open.
#include "tests/client/ClientTestWorld.h"
#include "tests/client/UserTestWorld.h"

#include "client/base/kernel/PPException.h"
#include "client/edit/form/PPEditLinkAddress.h"

#include <gtest/gtest.h>

namespace {

QString valueOf(const QString& expression) {
    if (expression == QLatin1String("code"))
        return QStringLiteral("C 01/../x?y=1#z");
    if (expression == QLatin1String("name"))
        return QStringLiteral("上海");
    if (expression == QLatin1String("host"))
        return QStringLiteral("evil.example");
    return QString();
}

struct LinkCase {
    const char* definition;
    const char* address; // empty: refused
};

TEST(PPEditLinkAddressTest, FillsValuesEncodedAfterTheHostAndOpensOnlyWebAddresses) {
    const LinkCase cases[] = {
        {"http://shop.example/customer", "http://shop.example/customer"},
        {"  https://shop.example/c?code={code}  ", "https://shop.example/c?code=C%2001%2F..%2Fx%3Fy%3D1%23z"},
        {"http://shop.example/{name}/view", "http://shop.example/%E4%B8%8A%E6%B5%B7/view"},
        {"http://shop.example?x={missing}", "http://shop.example?x="},
        {"HTTP://shop.example:8080/a", "HTTP://shop.example:8080/a"},
        // The record may not name the host, the scheme or the whole address.
        {"http://{host}/a", ""},
        {"http://shop.{host}/a", ""},
        {"{code}", ""},
        {"http{code}", ""},
        // Other schemes never open, with or without values.
        {"file:///etc/passwd", ""},
        {"javascript:alert(1)", ""},
        {"ftp://shop.example/{code}", ""},
        {"", ""},
        {"   ", ""},
    };
    for (const LinkCase& c : cases)
        EXPECT_EQ(PPEditLinkAddress::Fill(QString::fromUtf8(c.definition), valueOf), QString::fromUtf8(c.address))
            << c.definition;
}

TEST(PPEditLinkAddressTest, AnUnclosedBraceIsTheExpressionError) {
    try {
        PPEditLinkAddress::Fill(QStringLiteral("http://shop.example/{code"), valueOf);
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("表达式没有关闭位置在21 内容是:http://shop.example/{code"));
    }
}

TEST(PPEditLinkAddressTest, WithoutAServiceOnlyAnAddressWithoutValuesIsShown) {
    TestMarketplace marketplace;
    Installed<ScriptedUser> user;
    EXPECT_FALSE(PPEditLinkAddress::Show(&marketplace, QStringLiteral("客户"),
                                         QStringLiteral("http://shop.example/{code}"), 0, 0, nullptr));
    EXPECT_FALSE(PPEditLinkAddress::Show(&marketplace, QStringLiteral("客户"), QStringLiteral("file:///tmp/x"), 300,
                                         200, nullptr));
    EXPECT_TRUE(PPEditLinkAddress::Show(&marketplace, QStringLiteral("客户"), QStringLiteral(" http://shop.example/a "),
                                        300, 200, nullptr));
    EXPECT_EQ(user.asked, QStringList{QStringLiteral("web:客户:http://shop.example/a:300x200")});
}

} // namespace
