/*
 * Loads and saves the timing window's stored values through the settings store. The window's
 * position and size are kept as number text in one section, and the time format and preload text
 * in the options section. A stored number that does not parse comes back empty, so the window
 * keeps its own value.
 */
#include "timing/TimingSettings.h"

#include "platform/settingsstore/SettingsStore.h"
#include "timing/NumberText.h"

namespace {

std::optional<double> readNumber(const QString &key, const QString &defaultValue)
{
    // The stored text goes through numberFromText, so blanks, either decimal separator and junk
    // are handled there, and junk gives an empty value.
    return numberFromText(tunora::GetSetting(TimingSettings::AppName, TimingSettings::WindowSection,
                                             key, defaultValue));
}

// Window values are stored as the text of a single-precision number.
QString singleText(double value)
{
    // Rounds to single precision and prints seven significant digits. For example, 1234.5678 is
    // stored as "1234.568".
    return QString::number(double(float(value)), 'g', 7);
}

} // namespace

TimingSettings TimingSettings::load()
{
    TimingSettings settings;
    settings.top = readNumber(QStringLiteral("Top"), QStringLiteral("100"));
    settings.left = readNumber(QStringLiteral("Left"), QStringLiteral("100"));
    // The size defaults are in the same twips as the saved values.
    settings.height = readNumber(QStringLiteral("Height"), QStringLiteral("3060"));
    settings.width = readNumber(QStringLiteral("Width"), QStringLiteral("6615"));
    // Both options are returned as raw text without checks. The default "AM - PM" is not "24hs",
    // so it selects the 12-hour pattern.
    settings.timeFormat = tunora::GetSetting(AppName, OptionsSection, QStringLiteral("TimeFormat"),
                                             QStringLiteral("AM - PM"));
    settings.preloadText = tunora::GetSetting(AppName, OptionsSection,
                                              QStringLiteral("PreloadTime"), QStringLiteral("0"));
    return settings;
}

void TimingSettings::saveWindow(double top, double left, double height, double width)
{
    // Each value is written as its own key, under the same section that load reads.
    tunora::SaveSetting(AppName, WindowSection, QStringLiteral("Top"), singleText(top));
    tunora::SaveSetting(AppName, WindowSection, QStringLiteral("Left"), singleText(left));
    tunora::SaveSetting(AppName, WindowSection, QStringLiteral("Height"), singleText(height));
    tunora::SaveSetting(AppName, WindowSection, QStringLiteral("Width"), singleText(width));
}

void TimingSettings::saveOptions(const QString &timeFormat, const QString &preloadText)
{
    tunora::SaveSetting(AppName, OptionsSection, QStringLiteral("TimeFormat"), timeFormat);
    tunora::SaveSetting(AppName, OptionsSection, QStringLiteral("PreloadTime"), preloadText);
}
