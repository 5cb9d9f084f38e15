// Nothing to keep on Windows: the length is asked of the handle each
// time (GetFileSizeEx), and the open keeps other Windows programs from
// writing the file.
#pragma once

struct SampleWatch {};
