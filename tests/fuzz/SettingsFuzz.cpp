// The conversions of stored setting texts: any text gives a value in range or nothing (the
// caller then keeps its default), and the text stored for a value reads back as that value.
#include "FuzzTarget.h"

#include "decks/DeckSettings.h"
#include "timing/NumberText.h"
#include "timing/TimeFormat.h"

#include <cmath>
#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tunora;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    const std::optional<int32_t> whole32 = settingWhole32(text);
    if (whole32)
        FUZZ_CHECK(settingWhole32(settingText(*whole32)) == whole32);

    const std::optional<int16_t> whole16 = settingWhole16(text);
    if (whole16) {
        FUZZ_CHECK(whole32 == int32_t{*whole16});
        FUZZ_CHECK(settingWhole16(settingText(int32_t{*whole16})) == whole16);
    } else if (whole32) {
        FUZZ_CHECK(*whole32 < std::numeric_limits<int16_t>::min() ||
                   *whole32 > std::numeric_limits<int16_t>::max());
    }
    // The range check every spinner and slider reading goes through.
    if (whole16) {
        const int32_t value = settingInRange(*whole16, -5, 100, 0);
        FUZZ_CHECK(value >= -5 && value <= 100);
        FUZZ_CHECK(value == *whole16 || value == 0);
    }

    const std::optional<float> single = settingSingle(text);
    if (single) {
        FUZZ_CHECK(std::isfinite(*single));
        // Stored with seven significant digits, as the settings files have always held them.
        const std::optional<float> again = settingSingle(settingText(*single));
        FUZZ_CHECK(again.has_value());
        FUZZ_CHECK(std::fabs(*again - *single) <=
                   1e-6f * std::fabs(*single) + std::numeric_limits<float>::denorm_min());
    }
    if (whole32)
        FUZZ_CHECK(single.has_value());

    const std::optional<bool> truth = settingTruth(text);
    if (truth)
        FUZZ_CHECK(settingTruth(settingText(*truth)) == truth);
    if (whole32 && *whole32 != 0)
        FUZZ_CHECK(truth == true);

    const std::optional<double> number = numberFromText(text);
    if (number) {
        FUZZ_CHECK(std::isfinite(*number));
        const int preload = TimeFormat::preloadSeconds(*number);
        FUZZ_CHECK(preload > -TimeFormat::SecondsPerDay && preload < TimeFormat::SecondsPerDay);
        for (bool twentyFourHour : {true, false}) {
            const QString due = TimeFormat::dueText(QTime(23, 59, 59), *number, twentyFourHour);
            FUZZ_CHECK(TimeFormat::parse(due).has_value());
        }
    }
    if (single)
        FUZZ_CHECK(number.has_value());
    return 0;
}

tunora::fuzz::Corpus tunora::fuzz::corpus()
{
    tunora::fuzz::Corpus corpus;
    corpus.seeds = {
        "",
        "0",
        "1",
        "-1",
        "  64  ",
        "2.5",
        "3.5",
        "-2.5",
        "32767",
        "32767.5",
        "-32768.5",
        "32768",
        "2147483647",
        "2147483647.5",
        "-2147483648.5",
        "1e10",
        "1e309",
        "-1e-320",
        "3.4028235e38",
        "3.5e38",
        "inf",
        "-Infinity",
        "nan",
        "NaN",
        "True",
        "false",
        " tRuE ",
        "yes",
        "1,5",
        "1,000",
        "0x10",
        "1.5.5",
        "\xef\xbc\x91",
        "\xd9\xa1",
        "+7",
        ".5",
        "5.",
        "\t\n12\r\n",
        "1 2",
        "-0",
        "86400.4",
        "-86399.5",
    };
    corpus.tokens = {"0",     "1", "5",  "9",     ".",          ",",       "-",
                     "+",     "e", "E",  "e-",    "inf",        "nan",     "True",
                     "False", " ", "\t", "32767", "2147483648", "\xc2\xa0"};
    return corpus;
}
