// The window's icon for _NET_WM_ICON: the desktop icons the package installs, every size, drawn
// at build time by the contact tool (krom-contact --wm-icon), which writes the definitions below
// into the build folder. Each size is its width, its height, then width x height pixels
// 0xAARRGGBB, row by row; the sizes follow each other, smallest first.
#pragma once
#include <cstddef>
#include <cstdint>

extern const uint32_t xicon_data[];
extern const std::size_t xicon_words;
