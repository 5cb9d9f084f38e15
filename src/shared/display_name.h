// How a file name is shown on the console, by zurpa and zurpa-probe alike.
#pragma once

#include "shared/console.h"

// Rewrites the name in place as the probe shows it: as given, but every
// control character as '?', so that a name cannot drive the terminal. What
// counts as a control above 127 depends on how the console takes those
// bytes (charset); in UTF-8 the bidirectional controls and the line and
// paragraph separators count too, and bytes that are no UTF-8 show as '?',
// one each. The result is never longer than the name.
void make_name_as_given(char* text, NameCharset charset);

// zurpa's: the same, with the ASCII letters in capitals, whatever the
// locale.
void make_name_in_capitals(char* text, NameCharset charset);
