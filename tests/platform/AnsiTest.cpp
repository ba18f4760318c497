#include "platform/ansi/Ansi.h"

#include <gtest/gtest.h>

using tunora::ansiToString;
using tunora::stringToAnsi;

TEST(AnsiTest, EveryByteSurvivesDecodeAndEncode)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = ansiToString(all);
    ASSERT_EQ(text.size(), 256);
    // One distinct character per byte, or two bytes would come back as the same one.
    for (int a = 0; a < 256; ++a) {
        for (int b = a + 1; b < 256; ++b)
            ASSERT_NE(text[a], text[b]) << a << " " << b;
    }
    EXPECT_EQ(stringToAnsi(text), all);
}

TEST(AnsiTest, DecodesTheCodePageNotLatin1)
{
    struct Case
    {
        unsigned char byte;
        char16_t expected;
    };
    const Case cases[] = {
        {0x41, u'A'},      {0xE9, u'\u00E9'}, {0x80, u'\u20AC'}, {0x8A, u'\u0160'},
        {0x92, u'\u2019'}, {0x9F, u'\u0178'}, {0x81, u'\u0081'}, {0x8D, u'\u008D'},
        {0x8F, u'\u008F'}, {0x90, u'\u0090'}, {0x9D, u'\u009D'}, {0xA0, u'\u00A0'},
        {0x00, u'\0'},
    };
    for (const Case &c : cases) {
        const QString text = ansiToString(QByteArray(1, char(c.byte)));
        ASSERT_EQ(text.size(), 1);
        EXPECT_EQ(text[0].unicode(), c.expected) << int(c.byte);
    }
}

TEST(AnsiTest, UnmappableCharactersBecomeOneQuestionMarkEach)
{
    // U+0080 has no byte of its own: 0x80 is the euro sign.
    EXPECT_EQ(stringToAnsi(u"a\u0080b\u4E2D\U0001F600c"), QByteArray("a?b??c"));
    EXPECT_EQ(stringToAnsi(u"\u20AC\u00E9"), QByteArray("\x80\xE9"));
}
