#include "decks/DeckSettings.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace tunora {

namespace {
std::optional<double> settingNumber(const QString &text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

template <typename T> std::optional<T> settingWhole(const QString &text)
{
    const auto number = settingNumber(text);
    if (!number)
        return std::nullopt;
    const double rounded = std::nearbyint(*number);
    if (rounded < std::numeric_limits<T>::min() || rounded > std::numeric_limits<T>::max())
        return std::nullopt;
    return static_cast<T>(rounded);
}
} // namespace

QString deckSettingsAppName(const QString &caption)
{
    return QLatin1String(kProductName) + caption;
}

std::optional<int32_t> settingWhole32(const QString &text)
{
    return settingWhole<int32_t>(text);
}

std::optional<int16_t> settingWhole16(const QString &text)
{
    return settingWhole<int16_t>(text);
}

std::optional<float> settingSingle(const QString &text)
{
    const auto number = settingNumber(text);
    if (!number || std::fabs(*number) > std::numeric_limits<float>::max())
        return std::nullopt;
    return static_cast<float>(*number);
}

std::optional<bool> settingTruth(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (trimmed.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    const auto number = settingNumber(trimmed);
    if (!number)
        return std::nullopt;
    return *number != 0.0;
}

QString settingText(int32_t value)
{
    return QString::number(value);
}

QString settingText(float value)
{
    return QString::number(static_cast<double>(value), 'g', 7);
}

QString settingText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace tunora
