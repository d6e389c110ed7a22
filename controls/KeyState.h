// The keyboard state at this moment, as the hyperlink button asks for it:
// by virtual-key code, whatever window has the focus.
#pragma once

// The virtual-key codes the program asks about.
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12; // Alt
constexpr int VK_LSHIFT = 0xA0;
constexpr int VK_RSHIFT = 0xA1;
constexpr int VK_LCONTROL = 0xA2;
constexpr int VK_RCONTROL = 0xA3;
constexpr int VK_LMENU = 0xA4;
constexpr int VK_RMENU = 0xA5;

// Has bit 0x8000 set while the key is down. The left and right keys are
// told apart on X11; where the display server does not say (Wayland), only
// the codes for either key answer. GUI thread only.
short GetAsyncKeyState(int vKey);
