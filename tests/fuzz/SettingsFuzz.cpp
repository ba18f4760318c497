// The settings file as the program reads and writes it. The input is a settings file: every
// key the windows read is taken from it, and three values are written into it, each alone: a
// caption of the input's text, a folder named by the input's bytes, and the input as UTF-16
// code units (halves of characters and kept bytes included). Each reads back as it was, every
// other key reads as before, and the write changed one line or added the lines of one key:
// every other line of the input stays, byte for byte. The store itself, on the input as a
// file, reads what the document gives and writes what it makes. Against Qt's INI reader and
// writer, through which earlier versions stored the settings: a caption Qt wrote reads as
// written, and one the store wrote reads in Qt as written. The conversions of stored texts
// run on every value read and on the whole input: any text gives a value in range or nothing
// (the control then takes the key's default), and the text stored for a value reads back as
// that value.
#include "FuzzTarget.h"

#include "decks/DeckSettings.h"
#include "platform/files/LocalFileName.h"
#include "platform/settingsstore/IniDocument.h"
#include "platform/settingsstore/SettingsStore.h"
#include "timing/NumberText.h"
#include "timing/TimeFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstring>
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

// What the store gives for a key of the document.
QString stored(const tunora::IniDocument &document, const Key &key)
{
    const std::optional<QString> value =
        document.value(QLatin1String(key.section), QLatin1String(key.key));
    return value && value->size() <= tunora::kLongestSettingValue ? *value : kMissing;
}

// The file's lines with their ends (CR LF, LF or CR), as the store splits them.
QList<QByteArray> linesOf(const QByteArray &bytes)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\n' && bytes[i] != '\r')
            continue;
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        lines << bytes.sliced(start, i + 1 - start);
        start = i + 1;
    }
    if (start < bytes.size())
        lines << bytes.sliced(start);
    return lines;
}

// The write of one key changed at most one line of the file and added at most four (an end
// for the last line, a blank line, a header, the key); a line it rewrote kept its key.
void checkOneLineChanged(const QByteArray &before, const QByteArray &after)
{
    const QList<QByteArray> old = linesOf(before);
    const QList<QByteArray> now = linesOf(after);
    qsizetype prefix = 0;
    while (prefix < old.size() && prefix < now.size() && old[prefix] == now[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < old.size() - prefix && suffix < now.size() - prefix &&
           old[old.size() - 1 - suffix] == now[now.size() - 1 - suffix])
        ++suffix;
    const qsizetype changed = old.size() - prefix - suffix;
    const qsizetype written = now.size() - prefix - suffix;
    FUZZ_CHECK(changed <= 1);
    FUZZ_CHECK(written <= 4);
    if (changed == 1 && written == 1 && old[prefix].contains('=')) {
        const QByteArray &line = old[prefix];
        FUZZ_CHECK(now[prefix].startsWith(line.first(line.indexOf('=') + 1)));
    }
}

// Sets one key of the document: it reads back as set, every other key as before (`before`
// holds what the document gave for each of kKeys), and the rest of the file stays.
tunora::IniDocument checkSet(const tunora::IniDocument &document, const QStringList &before,
                             const Key &key, const QString &value)
{
    tunora::IniDocument edited = document;
    edited.setValue(QLatin1String(key.section), QLatin1String(key.key), value);
    FUZZ_CHECK(edited.value(QLatin1String(key.section), QLatin1String(key.key)) == value);
    for (qsizetype i = 0; i < qsizetype(std::size(kKeys)); ++i) {
        const Key &other = kKeys[i];
        if (QLatin1String(other.section) != QLatin1String(key.section) ||
            QLatin1String(other.key) != QLatin1String(key.key))
            FUZZ_CHECK(stored(edited, other) == before[i]);
    }
    checkOneLineChanged(document.bytes(), edited.bytes());
    // Read anew from its bytes, the file gives the same.
    FUZZ_CHECK(tunora::IniDocument(edited.bytes())
                   .value(QLatin1String(key.section), QLatin1String(key.key)) == value);
    return edited;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
               file.write(bytes) == bytes.size());
}

void check(const QByteArray &bytes, const QString &text)
{
    // Saves sync what they write: on a disk that costs milliseconds each, in memory nothing.
    static QTemporaryDir dir(QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                                 ? QStringLiteral("/dev/shm/settings-fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/settings-fuzz-XXXXXX"));
    static int inputs = 0;
    FUZZ_CHECK(dir.isValid());
    tunora::setSettingsFolder(dir.path());

    // Every key the windows read, as the store gives it.
    const tunora::IniDocument document(bytes);
    QStringList before;
    for (const Key &key : kKeys) {
        const QString value = stored(document, key);
        if (value != kMissing)
            checkConversions(value);
        before << value;
    }
    // A caption made of the input's text, a folder named by the input's bytes, and the input
    // as UTF-16 code units, halves of characters and kept bytes included.
    // Cut between characters: half of one is no text, and Qt's writer drops it.
    const QString caption = text.left(text.size() > 64 && text[63].isHighSurrogate() ? 63 : 64);
    const Key captionKey = {"Buttons", "cmdShowOptionsCaption"};
    const tunora::IniDocument withCaption = checkSet(document, before, captionKey, caption);
    const QByteArray folderBytes = bytes.left(64);
    const tunora::IniDocument withFolder = checkSet(document, before, {"Settings", "LogFolder"},
                                                    tunora::fileNameFromLocal(folderBytes));
    FUZZ_CHECK(tunora::localFileName(*withFolder.value(
                   QStringLiteral("Settings"), QStringLiteral("LogFolder"))) == folderBytes);
    const qsizetype units = std::min<qsizetype>(bytes.size() / 2, 64);
    QString codeUnits(units, Qt::Uninitialized);
    std::memcpy(codeUnits.data(), bytes.constData(), size_t(units) * 2);
    checkSet(document, before, {"Help", "WebSite"}, codeUnits);

    // The store on the file: it reads what the document gives and writes what it makes.
    const QString app = QStringLiteral("fuzz");
    const QString path = dir.filePath(app + QStringLiteral(".ini"));
    writeFile(path, bytes);
    for (const Key &key : {captionKey, Key{"BasicAudio", "Volume"}, Key{"Settings", "LogFolder"}})
        FUZZ_CHECK(read(app, key) == stored(document, key));
    tunora::clearSettingsWriteFailure();
    tunora::SaveSetting(app, QLatin1String(captionKey.section), QLatin1String(captionKey.key),
                        caption);
    FUZZ_CHECK(tunora::settingsWriteFailure().isEmpty());
    FUZZ_CHECK(fileBytes(path) == withCaption.bytes());
    FUZZ_CHECK(read(app, captionKey) == caption);

    // Qt's INI reader and writer, through which earlier versions stored the settings: a
    // caption either wrote reads as written in both. Each file has a name of its own: QSettings
    // keeps what it read of a file by its name.
    const QString qtApp = QStringLiteral("qt%1").arg(inputs++);
    const QString qtPath = dir.filePath(qtApp + QStringLiteral(".ini"));
    const QString qtCopy = dir.filePath(qtApp + QStringLiteral(".copy"));
    {
        QSettings writer(qtPath, QSettings::IniFormat);
        writer.setValue(QStringLiteral("Buttons/cmdShowOptionsCaption"), caption);
    }
    writeFile(qtCopy, fileBytes(qtPath));
    const QVariant fromQt = QSettings(qtCopy, QSettings::IniFormat)
                                .value(QStringLiteral("Buttons/cmdShowOptionsCaption"));
    // The store reads Qt's writing back exactly; Qt's own reader drops a U+FEFF that begins a
    // stretch between escapes (it takes it for a byte-order mark), which the store keeps.
    const bool qtLoses = caption.contains(QChar(0xFEFF));
    FUZZ_CHECK(read(qtApp, captionKey) == caption);
    FUZZ_CHECK(fromQt.toString() == caption || qtLoses);
    const QString oursPath = dir.filePath(qtApp + QStringLiteral(".ours"));
    tunora::IniDocument ours;
    ours.setValue(QLatin1String(captionKey.section), QLatin1String(captionKey.key), caption);
    writeFile(oursPath, ours.bytes());
    FUZZ_CHECK(QSettings(oursPath, QSettings::IniFormat)
                       .value(QStringLiteral("Buttons/cmdShowOptionsCaption"))
                       .toString() == caption ||
               qtLoses);
    QFile::remove(path);
    QFile::remove(qtPath);
    QFile::remove(qtCopy);
    QFile::remove(oursPath);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);
    checkConversions(text);
    check(bytes, text);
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
        // A U+FEFF after a backslash, which Qt's reader drops; a character that the cut of the
        // caption at 64 code units would halve.
        "\\\\\xef\xbb\xbf\\x",
        QByteArray(63, 'a') + "\xf0\x9f\x8e\xb5",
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
