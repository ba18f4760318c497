#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace tunora::test {

// List files (playlists, timing files) as other programs write them: line ends, encodings,
// byte-order marks, relative and Windows paths, comment lines. Every case names the same
// sound files, which exist in a folder of their own.
struct ForeignEntry
{
    // The path as the other program wrote it. "{music}" stands for the music folder's
    // absolute path, "{MUSIC}" for the same with backslashes; relative paths start from
    // the folder that holds the list.
    QString written;
    // The file under the music folder the line names; empty for a comment line.
    QString names;
};

struct ForeignListCase
{
    const char *name;
    QByteArray lineEnd;
    bool bom;
    bool windows1252;
    std::vector<ForeignEntry> entries;
};

void PrintTo(const ForeignListCase &c, std::ostream *os);

// The table of cases shared by the playlist and the timing-file tests.
std::vector<ForeignListCase> foreignListCases();

// A folder with "music" (a.wav, "été b.wav", sub/c.wav: short sine tones) and "lists".
class ForeignListFolder
{
public:
    ForeignListFolder();
    bool isValid() const { return m_valid; }
    QString music() const;
    QString lists() const;
    QString musicFile(const QString &name) const;
    // The bytes of a list file for the case; `line` turns one written path into the
    // format's line (the whole text of the line, without its end).
    QByteArray listBytes(const ForeignListCase &c,
                         const std::function<QString(const QString &, int)> &line) const;
    // The absolute files the case's path lines name, in order.
    QStringList expectedFiles(const ForeignListCase &c) const;

private:
    QString expand(const QString &written) const;
    QTemporaryDir m_dir;
    bool m_valid = false;
};

// Makes another folder the working folder while it lives.
class WorkingFolder
{
public:
    WorkingFolder();
    ~WorkingFolder();
    WorkingFolder(const WorkingFolder &) = delete;
    WorkingFolder &operator=(const WorkingFolder &) = delete;

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

// Lets a reader stuck opening the FIFO go on after `seconds`, so that a fault shows as a
// failed check rather than a test that never ends. released() tells whether it had to.
class FifoRescue
{
public:
    FifoRescue(const QString &fifo, int seconds);
    ~FifoRescue();
    bool released() const { return m_released; }

private:
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_released{false};
    std::thread m_thread;
};

} // namespace tunora::test
