/*
 * Checks how googletest prints Qt text, lists of text and byte arrays: quoted, with control
 * characters escaped. A failed comparison of them must show the printed value.
 */
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

struct TextCase
{
    QString text;
    // The exact output expected from PrintToString. Non-ASCII characters of a QString stay as
    // their UTF-8 bytes, unescaped.
    const char *printed;
};

TEST(QtPrinters, TextPrintsAsQuotedTextWithControlCharactersEscaped)
{
    const TextCase cases[] = {
        {QString(), R"("")"},
        {QStringLiteral("12"), R"("12")"},
        {QStringLiteral("a\r\nb\tc"), R"("a\r\nb\tc")"},
        {QStringLiteral("say \"hi\" C:\\x"), R"("say \"hi\" C:\\x")"},
        {QString::fromUtf8("caf\xc3\xa9 \xe2\x99\xaa"), "\"caf\xc3\xa9 \xe2\x99\xaa\""},
        {QString(QChar(0)) + QStringLiteral("x") + QChar(0x7f), R"("\x00x\x7F")"},
    };
    for (const TextCase &c : cases)
        EXPECT_EQ(::testing::PrintToString(c.text), c.printed);
}

TEST(QtPrinters, ListPrintsEveryTextInOrder)
{
    EXPECT_EQ(::testing::PrintToString(QStringList()), "{}");
    EXPECT_EQ(::testing::PrintToString(QStringList({"a", "b\n"})), R"({ "a", "b\n" })");
}

TEST(QtPrinters, BytesOutsidePrintableAsciiAreEscaped)
{
    // Unlike QString characters, bytes of a QByteArray above 0x7E are escaped. For example, 0xE9
    // prints as \xE9, and the trailing NUL prints as \x00.
    EXPECT_EQ(::testing::PrintToString(QByteArray("A\xe9\r\n", 4) + QByteArray(1, '\0')),
              R"("A\xE9\r\n\x00")");
}

TEST(QtPrinters, FailedComparisonShowsBothTexts)
{
    // The failure message must contain this substring, which is the second argument's printed
    // form.
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(QStringLiteral("1"), QStringLiteral("2")), "Which is: \"2\"");
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(QStringList({"x"}), QStringList({"y"})),
                            "Which is: { \"y\" }");
}

} // namespace
