#pragma once

#include "platform/mediagraph/MediaGraph.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class QComboBox;

// One audio file through the media graph. Stores every value it is given, passes it on,
// and never lets a failure of the graph reach the caller; only OpenFile reports one.
class Player
{
public:
    Player() = default;
    Player(const Player &) = delete;
    Player &operator=(const Player &) = delete;

    void setOutputDevice(const QString &vData) { m_outputDevice = vData; }
    QString OutputDevice() const { return m_outputDevice; }
    void EnumDirectSoundDevices(QComboBox *lstDevices);
    void PauseFile();
    void setPosition(int32_t vData);
    int32_t Position();
    void setPitch(double vData);
    double Pitch();
    void setDuration(int32_t vData) { m_duration = vData; }
    int32_t Duration() const { return m_duration; }
    void setVolume(int32_t vData);
    int32_t Volume();
    // In units of ten decibels; the graph gets vData x 1000.
    void setBalance(int32_t vData);
    // As the graph reports it, in hundredths of a decibel.
    int32_t Balance();
    void StopFile();
    void PlayFile();
    // 0 when the file was opened, above 0 when any step failed.
    int16_t OpenFile();
    // OpenFile for a caller that wants the length: where the back end can tell the length
    // from the file alone, the file is rendered only if it is later played.
    int16_t openFileForDuration();
    void setFileName(const QString &vData) { m_fileName = vData; }
    QString FileName() const { return m_fileName; }

    // Rounds halves to the even neighbour, as the stored duration and position do; nothing
    // when the result does not fit 32 bits.
    static std::optional<int32_t> roundSeconds(double seconds);

private:
    // Stores the graph's duration; false when it has none that fits.
    bool takeDuration();

    QString m_fileName;
    int32_t m_volume = 0;
    int32_t m_balance = 0;
    double m_pitch = 0.0;
    int32_t m_duration = 0;
    int32_t m_position = 0;
    QString m_outputDevice;
    std::unique_ptr<tunora::MediaGraph> m_graph;
};
