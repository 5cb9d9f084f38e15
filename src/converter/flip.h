// The flip: the tool's one conversion, apart from any I/O.
#pragma once

#include <cstddef>

// Converts count bytes from signed to unsigned 8-bit samples, in place:
// each byte plus 128, modulo 256. Its own inverse, so the same call puts a
// converted stretch back in its old form.
void flip_block(unsigned char* bytes, std::size_t count);
