#pragma once

#include <QString>

// One line of a timing file: the time text as listed, the file to load and the target window.
struct TimingEvent
{
    QString time;
    QString path;
    QString target;

    bool operator==(const TimingEvent &) const = default;
};
