/*
 * Provides the table of playlist and timing-file cases in other programs' formats, together with a
 * temporary folder holding the tones those cases name. listBytes builds a case's file bytes: it
 * replaces the folder placeholders, lets the caller's callback shape each path line, then encodes
 * and ends every line as the case says. expectedFiles gives the absolute paths a reader should
 * produce. WorkingFolder switches the working folder for its lifetime, and FifoRescue is a
 * watchdog thread that frees a stuck FIFO reader.
 */
#include "support/ForeignLists.h"

#include "platform/ansi/Ansi.h"
#include "support/AudioFixtures.h"

#include <QDir>

#include <chrono>
#include <ostream>

namespace tunora::test {

// Lets googletest label each parameterized case with its name.
void PrintTo(const ForeignListCase &c, std::ostream *os)
{
    *os << c.name;
}

std::vector<ForeignListCase> foreignListCases()
{
    // A name with non-ASCII letters, used by the UTF-8, byte-order-mark and Windows-1252 cases.
    const QString ete = QStringLiteral("été b.wav");
    // Each case gives its name, line end, byte-order mark flag, Windows-1252 flag and entries.
    // Entries with an empty file name are comment lines written as they stand. MissingFile names
    // gone.wav, which the folder never creates.
    return {
        {"Lf",
         "\n",
         false,
         false,
         {{"{music}/a.wav", "a.wav"}, {"{music}/sub/c.wav", "sub/c.wav"}}},
        {"Cr",
         "\r",
         false,
         false,
         {{"{music}/a.wav", "a.wav"}, {"{music}/sub/c.wav", "sub/c.wav"}}},
        {"CrLf",
         "\r\n",
         false,
         false,
         {{"{music}/a.wav", "a.wav"}, {"{music}/sub/c.wav", "sub/c.wav"}}},
        {"Utf8", "\r\n", false, false, {{"{music}/" + ete, ete}, {"{music}/a.wav", "a.wav"}}},
        {"Utf8Bom", "\r\n", true, false, {{"{music}/" + ete, ete}, {"{music}/a.wav", "a.wav"}}},
        {"Windows1252", "\r\n", false, true, {{"{music}/" + ete, ete}, {"{music}/a.wav", "a.wav"}}},
        {"Relative",
         "\n",
         false,
         false,
         {{"../music/a.wav", "a.wav"},
          {"../music/sub/c.wav", "sub/c.wav"},
          {"../music/" + ete, ete}}},
        {"Backslashes",
         "\r\n",
         false,
         true,
         {{"..\\music\\sub\\c.wav", "sub/c.wav"}, {"{MUSIC}\\" + ete, ete}}},
        {"Extinf",
         "\r\n",
         false,
         false,
         {{"#EXTM3U", ""},
          {"#EXTINF:1,Tone - A", ""},
          {"../music/a.wav", "a.wav"},
          {"#EXTINF:1,Tone - C", ""},
          {"{music}/sub/c.wav", "sub/c.wav"}}},
        {"MissingFile",
         "\n",
         false,
         false,
         {{"../music/gone.wav", "gone.wav"}, {"../music/a.wav", "a.wav"}}},
    };
}

ForeignListFolder::ForeignListFolder()
{
    QDir root(m_dir.path());
    // Short-circuits at the first step that fails, so m_valid is true only when every folder and
    // tone exists.
    m_valid = m_dir.isValid() && root.mkpath(QStringLiteral("music/sub")) &&
              root.mkpath(QStringLiteral("lists")) &&
              writeSineWav(musicFile(QStringLiteral("a.wav")), 0.2) &&
              writeSineWav(musicFile(QStringLiteral("été b.wav")), 0.2) &&
              writeSineWav(musicFile(QStringLiteral("sub/c.wav")), 0.2);
}

QString ForeignListFolder::music() const
{
    return m_dir.filePath(QStringLiteral("music"));
}

QString ForeignListFolder::lists() const
{
    return m_dir.filePath(QStringLiteral("lists"));
}

QString ForeignListFolder::musicFile(const QString &name) const
{
    return music() + QLatin1Char('/') + name;
}

QString ForeignListFolder::expand(const QString &written) const
{
    // For a music folder "/tmp/x/music", "{MUSIC}" becomes "\tmp\x\music".
    QString backslashed = music();
    backslashed.replace(QLatin1Char('/'), QLatin1Char('\\'));
    QString text = written;
    text.replace(QStringLiteral("{music}"), music());
    text.replace(QStringLiteral("{MUSIC}"), backslashed);
    return text;
}

QByteArray
ForeignListFolder::listBytes(const ForeignListCase &c,
                             const std::function<QString(const QString &, int)> &line) const
{
    // The UTF-8 byte-order mark, written only when the case asks for it.
    QByteArray bytes = c.bom ? QByteArray("\xef\xbb\xbf") : QByteArray();
    int index = 0;
    for (const ForeignEntry &entry : c.entries) {
        // Comment lines skip the callback and do not advance index, so index counts path lines
        // only. In Extinf, "../music/a.wav" gets 0 and "{music}/sub/c.wav" gets 1.
        const QString text =
            entry.names.isEmpty() ? entry.written : line(expand(entry.written), index++);
        // The line end follows every line, the last one included.
        bytes += c.windows1252 ? stringToAnsi(text) : text.toUtf8();
        bytes += c.lineEnd;
    }
    return bytes;
}

QStringList ForeignListFolder::expectedFiles(const ForeignListCase &c) const
{
    QStringList files;
    // Comment lines give no file, while MissingFile's gone.wav is still expected.
    for (const ForeignEntry &entry : c.entries)
        if (!entry.names.isEmpty())
            files << musicFile(entry.names);
    return files;
}

WorkingFolder::WorkingFolder() : m_previous(QDir::currentPath())
{
    // m_previous was taken in the initializer, before the switch, so the destructor can restore
    // it.
    QDir::setCurrent(m_dir.path());
}

WorkingFolder::~WorkingFolder()
{
    QDir::setCurrent(m_previous);
}

// m_done and m_released are declared before m_thread, so they are built before the thread starts
// reading them. The thread checks every 20 ms until the destructor sets m_done or the time runs
// out.
FifoRescue::FifoRescue(const QString &fifo, int seconds)
    : m_thread([this, fifo, seconds] {
          const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
          while (!m_done && std::chrono::steady_clock::now() < until)
              std::this_thread::sleep_for(std::chrono::milliseconds(20));
          if (!m_done) {
              // Set before the release call, so released() is already true once the reader can go
              // on.
              m_released = true;
              releaseFifoReader(fifo);
          }
      })
{
}

FifoRescue::~FifoRescue()
{
    // Setting m_done makes the thread stop waiting at its next check, so the join returns soon
    // after.
    m_done = true;
    m_thread.join();
}

} // namespace tunora::test
