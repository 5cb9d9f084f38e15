// Nothing to keep on Windows: the open denies other writers, so the file
// keeps the length it had then.
#pragma once

struct SampleWatch {};
