// The probe's reads of one open file: its two ends for the header
// recognition, then the detector's passes.
#pragma once

#include <cstddef>
#include <cstdio>

#include "detector/detector.h"
#include "formats/sample_header.h"
#include "probe/probe_progress.h"

// Reads the file's first and last bytes into the piece, as many as the
// header recognition asks for and the piece holds, from the start of the
// stream, to which it goes back; found is then the format they show, if
// any (find_header's answer). False when a read or a seek fails or the
// file ends before length.
bool probe_header(std::FILE* stream, unsigned long long length, unsigned char* piece,
                  std::size_t piece_size, HeaderFound& found);

// Feeds the first length bytes of the open stream through the detector, pass
// after pass from the stream's position at the call, into the piece of
// memory given, with progress shown there when one is given. With room for
// count_entries counts at the candidates, a second pass that they fit is
// worked out from the first (detector_keep_counts). False when a read
// fails or the file ends before length.
bool probe_stream(std::FILE* stream, unsigned long long length, unsigned char* piece,
                  std::size_t piece_size, SampleVerdict& verdict, ProbeProgress* progress = nullptr,
                  CandidateCounts* counts = nullptr, std::size_t count_entries = 0);
