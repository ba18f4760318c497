// The settings as the program reads them: the input is a settings file, read through the
// settings store for every key the windows read, then written into and read again. Every
// value read is no longer than the store takes, a value saved reads back as it was without a
// write failure told, and the other keys read as before. The conversions of stored texts run
// on every value read and on the whole input: any text gives a value in range or nothing (the
// control then takes the key's default), and the text stored for a value reads back as that value.
#include "FuzzTarget.h"

#include "decks/DeckSettings.h"
#include "platform/settingsstore/SettingsStore.h"
#include "timing/NumberText.h"
#include "timing/TimeFormat.h"

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <iterator>
#include <limits>

namespace {

void checkConversions(const QString &text)
{
    using namespace tunora;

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
    // The rule every stored value given to a control goes through: a value out of the
    // control's range, or nothing, gives the key's default, and whenever the control does
    // not change its handler runs instead.
    for (const int keyDefault : {7, 64}) {
        struct Control
        {
            int held = 7;
            int minimum() const { return -5; }
            int maximum() const { return 100; }
            int value() const { return held; }
            void setValue(int value) { held = value; }
        } control;
        bool handled = false;
        giveStoredValue(control, whole32, keyDefault, [&handled] { handled = true; });
        const bool accepted = whole32 && *whole32 >= -5 && *whole32 <= 100;
        FUZZ_CHECK(control.held == (accepted ? *whole32 : keyDefault));
        FUZZ_CHECK(handled == (control.held == 7));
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
}

struct Key
{
    const char *section;
    const char *key;
};

// The keys the windows read (deck, timing, search and help settings).
const Key kKeys[] = {
    {"Transitions", "TransitionTime"},
    {"Transitions", "TransitionType"},
    {"Trimming", "CutFirst"},
    {"Trimming", "CutLast"},
    {"BasicAudio", "Volume"},
    {"RandomPlayback", "rnd"},
    {"Buttons", "cmdShowOptionsTop"},
    {"Buttons", "cmdShowOptionsCaption"},
    {"Window", "Top"},
    {"Window", "Left"},
    {"Window", "Height"},
    {"Settings", "LogFolder"},
    {"Settings", "WriteLog"},
    {"Settings", "WaitSong"},
    {"ShowOptions", "ShowOptions"},
    {"TUNORA Timing Events", "Width"},
    {"Options", "TimeFormat"},
    {"Options", "PreloadTime"},
    {"Directory", "DefaultDir"},
    {"Help", "WebSite"},
};

const QString kMissing = QStringLiteral("\x01missing");

QString read(const QString &app, const Key &key)
{
    return tunora::GetSetting(app, QLatin1String(key.section), QLatin1String(key.key), kMissing);
}

void checkStore(const QByteArray &bytes, const QString &text)
{
    static QTemporaryDir dir;
    static int inputs = 0;
    FUZZ_CHECK(dir.isValid());
    tunora::setSettingsFolder(dir.path());
    // A file of its own for every input: QSettings knows a file again by its name, size and
    // modification time, which two inputs written within a millisecond can share.
    const QString app = QStringLiteral("fuzz%1").arg(inputs++);
    const QString path = dir.filePath(app + QStringLiteral(".ini"));
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }

    QStringList before;
    for (const Key &key : kKeys) {
        const QString value = read(app, key);
        FUZZ_CHECK(value == kMissing || value.size() <= tunora::kLongestSettingValue);
        if (value != kMissing)
            checkConversions(value);
        before << value;
    }

    // A caption made of the input's text: whatever it holds is stored and read back.
    const QString caption = text.left(64);
    tunora::clearSettingsWriteFailure();
    tunora::SaveSetting(app, QStringLiteral("Buttons"), QStringLiteral("cmdShowOptionsCaption"),
                        caption);
    FUZZ_CHECK(tunora::settingsWriteFailure().isEmpty());
    FUZZ_CHECK(read(app, {"Buttons", "cmdShowOptionsCaption"}) == caption);
    for (qsizetype i = 0; i < qsizetype(std::size(kKeys)); ++i) {
        if (QLatin1String(kKeys[i].key) != QLatin1String("cmdShowOptionsCaption"))
            FUZZ_CHECK(read(app, kKeys[i]) == before.at(i));
    }
    QFile::remove(path);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);
    checkConversions(text);
    checkStore(bytes, text);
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
        // Settings files as the program writes them, and as hands and other programs leave them.
        "[BasicAudio]\nVolume=40\n\n[Buttons]\ncmdShowOptionsCaption=Hide Options\n"
        "cmdShowOptionsTop=264\n\n[Settings]\nLogFolder=/var/log/radio/\nWriteLog=True\n",
        "[TUNORA%20Timing%20Events]\nTop=100\nWidth=6615\n\n[Options]\nPreloadTime=5\n"
        "TimeFormat=AM - PM\n",
        "; a comment\n# another\nno equals sign\n[Window]\nTop=1e9\nLeft=-0\n",
        "[Settings]\r\nLogFolder=\"C:\\Logs\\, today\"\r\nWriteLog=1\r\n",
        "[Directory]\nDefaultDir=/m\\xe9\\x0041, b\nDefaultDir=second\n[Directory]\nDefaultDir=x\n",
        "[General]\nkey=1\n[%General]\nkey=2\n[Buttons]\ncmdShowOptionsCaption=@Variant("
        "\\0\\0\\0\\x7f)\n",
        "[Buttons]\ncmdShowOptionsCaption=@ByteArray(abc)\n[Help]\nWebSite=\"a\\\"b\" ; c\n",
        // Sections Qt looks up one at a time, which hid keys before they were read whole: a
        // section named like another with more after a "/", a header running on past a
        // backslash line end, keys under "[General]" naming a section.
        "[Buttons]\ncmdShowOptionsTop=5\n[Buttons/c]\nx=1\n[Window/]\nTop=2\n[Window]\nTop=1\n",
        "[Window]\nTop=0e9\n[TUNORA%20Timing%20Events\\\nTop\xdc\xdc=100\nWidth=6615\n"
        "[TUNORA%20Timing%20Events]\nTop=100\nWidth=6615\n",
        "Buttons\\cmdShowOptionsTop=3\n[Buttons]\ncmdShowOptionsTop=5\n[General]\n"
        "Settings\\LogFolder=/l/\n",
        QByteArray("[BasicAudio]\nVolume=4\0"
                   "0\n\xff\xfe[\x01]\n=\n==\n[",
                   36),
    };
    corpus.tokens = {"0",
                     "1",
                     "5",
                     "9",
                     ".",
                     ",",
                     "-",
                     "+",
                     "e",
                     "E",
                     "e-",
                     "inf",
                     "nan",
                     "True",
                     "False",
                     " ",
                     "\t",
                     "32767",
                     "2147483648",
                     "\xc2\xa0",
                     "[",
                     "]",
                     "=",
                     "\n",
                     "\r\n",
                     ";",
                     "#",
                     "\"",
                     "\\",
                     "%",
                     "%20",
                     "\\x",
                     "@Variant(",
                     "@ByteArray(",
                     "[Buttons]\n",
                     "[Settings]",
                     "[General]\n",
                     "/]\n",
                     "\\\n",
                     "[BasicAudio]",
                     "Volume=",
                     "LogFolder=",
                     "cmdShowOptionsCaption="};
    return corpus;
}
