#pragma once

#include "decks/TextColumnsRow.h"

#include <QString>

// One row of the timing window's event list: time, playlist, target window and the time's
// key, held in the row itself (see TextColumnsRow).
class EventRow : public TextColumnsRow<EventRow, 4>
{
public:
    EventRow(QString time, QString path, QString target, QString key);
};
