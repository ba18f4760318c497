#pragma once

#include <QFont>

namespace tunora {

// The windows are laid out in pixels for the classic 8-point dialog font (11 pixels at
// 96 dpi). Returns the closest installed sans-serif at that size: Liberation Sans or Arimo
// (Arial metrics), then Nimbus Sans (Helvetica metrics), else the desktop's own family.
QFont applicationFont();

// Makes applicationFont() the default of every widget; call once after the QApplication.
void setApplicationFont();

} // namespace tunora
