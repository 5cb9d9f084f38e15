// The sample block where there is a C library (Linux, Windows): an array
// of the program's own, moved by stdio, and written through the system's
// own write, which each system defines in its sample_file.cc.
#pragma once

#include <cstddef>
#include <cstdio>

#include "converter/sample_block.h"
#include "converter/sample_file.h"

extern unsigned char sample_block[BLOCK_LIMIT + 1];

// Writes count bytes at the stream's position, which a reposition has just
// set; returns how many reached the file, all of them or, when the write
// failed part-way (a full disk, a size limit), exactly those before it.
std::size_t write_sample(Sample& sample, const unsigned char* bytes, std::size_t count);
