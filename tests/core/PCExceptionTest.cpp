/*
 * Throws a PCException and reads it back through its base class Exception, checking that no detail
 * is lost on the way.
 */
#include "core/base/PCException.h"

#include <gtest/gtest.h>

TEST(PCException, CarriesKindClassSubjectAndMessage) {
    try {
        // The subject comes before the raising class in the arguments; kind 3 is etError.
        throw PCException(3, QStringLiteral("A.B.C"), QStringLiteral("PCXML"), QStringLiteral("错误XML节点"));
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("错误XML节点"));
        EXPECT_STREQ(e.what(), "错误XML节点");
        auto* pe = dynamic_cast<const PCException*>(&e);
        ASSERT_NE(pe, nullptr);
        EXPECT_EQ(pe->ErrorType, etError);
        EXPECT_EQ(int(pe->ErrorType), 3);
        EXPECT_EQ(pe->RaisingClass, QStringLiteral("PCXML"));
        EXPECT_EQ(pe->Subject, QStringLiteral("A.B.C"));
    }
    static_assert(sizeof(PCErrorType) == 1);
}
