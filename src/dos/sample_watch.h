// Nothing to keep on DOS: nothing else runs during a run, so the file
// keeps the length it had at the open.
#pragma once

struct SampleWatch {};
