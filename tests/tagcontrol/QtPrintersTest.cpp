#include <QString>

#include <gtest/gtest.h>

// The tag control's tests print Qt text as text too.
TEST(QtPrinters, TextPrintsAsQuotedText)
{
    EXPECT_EQ(::testing::PrintToString(QStringLiteral("Song\r\n")), R"("Song\r\n")");
}
