// Names as DOS takes them: every part of a path in 8.3 form.
#pragma once

// Whether DOS takes every part of the path as written: a name of at most
// 8 characters, with at most one dot and an extension of at most 3 after
// it. "." and "..", an empty part (a path that starts with a backslash)
// and a drive ("C:") stay allowed. DOS cuts a longer part to fit without a
// word, so that KICKDRUM1.RAW opens KICKDRUM.RAW: another file than the
// one named, which neither program may touch or judge in its place.
bool dos_keeps_name(const char* path);
