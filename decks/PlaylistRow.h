#pragma once

#include "decks/TextColumnsRow.h"

#include <QString>

// One row of a playlist: its ten column texts held in the row itself (see TextColumnsRow),
// as a list of tens of thousands of songs is built at once.
class PlaylistRow : public TextColumnsRow<PlaylistRow, 10>
{
public:
    explicit PlaylistRow(std::array<QString, 10> texts);
};
