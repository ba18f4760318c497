#pragma once

#include <QIcon>
#include <QImage>
#include <QSize>

namespace tunora {

inline constexpr QSize kTransitionPictureSize{75, 22};

// Colours of the pictures: the song on air and the one that follows.
inline constexpr QRgb kCurrentSongColour = 0xffff0000;
inline constexpr QRgb kNextSongColour = 0xff0000ff;

// The picture of one transition kind: time runs to the right, loudness upwards, the current
// song in red and the next one in blue. The selected form carries a round selection mark.
QImage transitionPicture(int kind, bool selected);

} // namespace tunora
