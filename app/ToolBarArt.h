#pragma once

#include <QPixmap>

#include <vector>

// The pictures of the tool-band buttons: one strip per tool-bar resource, every button 21 by 21
// pixels, drawn by the program itself.
inline constexpr int KES_TOOL_BUTTON_SIZE = 21;

// The button picture of one command (transparent background).
QPixmap ToolButtonPicture(unsigned commandId);

// The strip of a tool-bar resource: the pictures of its commands side by side; null for an
// unknown resource.
QPixmap ToolBarStrip(unsigned toolBarResource);

// The slide show's pause button: pause bars while the show runs, a play mark while it is paused.
QPixmap SlideShowPausePicture(bool paused);
