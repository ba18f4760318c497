/*
 * Wraps one media graph for one audio file. Setters store each value and forward it when a graph
 * exists. Getters refresh the stored value from the graph when it answers, and otherwise return
 * what was stored last. OpenFile and openFileForDuration build the graph from m_fileName, so
 * setFileName must come first.
 */
#include "services/Player.h"

#include <QComboBox>

#include <cmath>
#include <limits>

std::optional<int32_t> Player::roundSeconds(double seconds)
{
    // NaN, infinities and results outside int32_t, such as 2147483648.0, give nothing.
    const double rounded = std::nearbyint(seconds);
    if (!std::isfinite(rounded) || rounded < std::numeric_limits<int32_t>::min() ||
        rounded > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(rounded);
}

void Player::EnumDirectSoundDevices(QComboBox *lstDevices)
{
    // This replaces any open graph and releases it afterwards, so a file opened before this call
    // must be opened again.
    m_graph = tunora::createMediaGraph();
    if (m_graph && lstDevices) {
        const QStringList names = m_graph->outputNames();
        for (const QString &name : names)
            lstDevices->addItem(name);
    }
    m_graph.reset();
}

void Player::PauseFile()
{
    if (m_graph)
        m_graph->pause();
}

void Player::setPosition(int32_t vData)
{
    m_position = vData;
    if (m_graph)
        m_graph->setPosition(vData);
}

int32_t Player::Position()
{
    if (m_graph) {
        if (const auto pos = m_graph->position()) {
            if (const auto seconds = roundSeconds(*pos))
                m_position = *seconds;
        }
    }
    return m_position;
}

void Player::setPitch(double vData)
{
    m_pitch = vData;
    if (m_graph)
        m_graph->setRate(vData);
}

double Player::Pitch()
{
    if (m_graph) {
        if (const auto rate = m_graph->rate())
            m_pitch = *rate;
    }
    return m_pitch;
}

void Player::setVolume(int32_t vData)
{
    m_volume = vData;
    if (m_graph)
        m_graph->setVolume(vData);
}

int32_t Player::Volume()
{
    if (m_graph) {
        if (const auto volume = m_graph->volume())
            m_volume = *volume;
    }
    return m_volume;
}

void Player::setBalance(int32_t vData)
{
    m_balance = vData;
    // The product is computed in 64 bits: 3 gives 3000, but 3,000,000 gives 3,000,000,000, which
    // exceeds int32_t, so the value is stored and the graph keeps its old balance.
    const int64_t scaled = int64_t(vData) * 1000;
    if (scaled < std::numeric_limits<int32_t>::min() ||
        scaled > std::numeric_limits<int32_t>::max())
        return;
    if (m_graph)
        m_graph->setBalance(static_cast<int32_t>(scaled));
}

int32_t Player::Balance()
{
    // With a graph, the returned value is in the graph's units, not the ones setBalance took.
    if (m_graph) {
        if (const auto balance = m_graph->balance())
            m_balance = *balance;
    }
    return m_balance;
}

void Player::StopFile()
{
    if (m_graph)
        m_graph->stop();
}

void Player::PlayFile()
{
    if (m_graph)
        m_graph->run();
}

int16_t Player::OpenFile()
{
    bool failed = false;
    // Release first: the previous file's sound ends here even if the new one fails.
    m_graph.reset();
    m_graph = tunora::createMediaGraph();
    if (!m_graph)
        return 1;
    // The duration is still taken after a failed render. Either failure makes the result 1.
    if (!m_graph->renderFile(m_fileName))
        failed = true;
    if (!takeDuration())
        failed = true;
    return failed ? 1 : 0;
}

int16_t Player::openFileForDuration()
{
    m_graph.reset();
    m_graph = tunora::measureMediaFile(m_fileName);
    if (!m_graph)
        return OpenFile();
    return takeDuration() ? 0 : 1;
}

bool Player::takeDuration()
{
    // m_graph must exist here; both callers check it. m_duration is left unchanged when there is
    // no duration that fits.
    const auto duration = m_graph->duration();
    const auto seconds = duration ? roundSeconds(*duration) : std::nullopt;
    if (seconds)
        setDuration(*seconds);
    return seconds.has_value();
}
