#pragma once

#include <QString>

#include <optional>

// The timing window's stored settings: its position and size in twips and the two options.
struct TimingSettings
{
    static inline const QString AppName = QStringLiteral("Tunora Broadcast");
    static inline const QString WindowSection = QStringLiteral("TUNORA Timing Events");
    static inline const QString OptionsSection = QStringLiteral("Options");

    // A stored value that is no number leaves the window's own value.
    std::optional<double> top;
    std::optional<double> left;
    std::optional<double> height;
    std::optional<double> width;
    QString timeFormat;
    QString preloadText;

    static TimingSettings load();
    static void saveWindow(double top, double left, double height, double width);
    static void saveOptions(const QString &timeFormat, const QString &preloadText);
};
