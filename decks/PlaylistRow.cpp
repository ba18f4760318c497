/*
 * Hands the ten column texts on; their count must equal the window's columns.
 */
#include "decks/PlaylistRow.h"

#include "decks/DeckWindow.h"

static_assert(PlaylistRow::TextColumns == DeckWindow::ColumnCount);

PlaylistRow::PlaylistRow(std::array<QString, 10> texts) : TextColumnsRow(std::move(texts)) {}
