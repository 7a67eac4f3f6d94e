#pragma once
// The X keysym values of the named keys that the menus' accelerator tables use. The tables are
// plain data in this layer, which does not include the toolkit's headers.

inline constexpr unsigned kKeyF4 = 0xFFC1;
inline constexpr unsigned kKeyF5 = 0xFFC2;
inline constexpr unsigned kKeyF11 = 0xFFC8;
inline constexpr unsigned kKeyEscape = 0xFF1B;
inline constexpr unsigned kKeyTab = 0xFF09;
inline constexpr unsigned kKeyLeftTab = 0xFE20;  // Tab with Shift held
inline constexpr unsigned kKeyPlus = 0x2B;
inline constexpr unsigned kKeyEqual = 0x3D;  // the plus key without Shift on most layouts
inline constexpr unsigned kKeyMinus = 0x2D;
inline constexpr unsigned kKeyZero = 0x30;
inline constexpr unsigned kKeyLeft = 0xFF51;
inline constexpr unsigned kKeyRight = 0xFF53;
inline constexpr unsigned kKeyHome = 0xFF50;
inline constexpr unsigned kKeyPadMultiply = 0xFFAA;
inline constexpr unsigned kKeyPadAdd = 0xFFAB;
inline constexpr unsigned kKeyPadSubtract = 0xFFAD;
