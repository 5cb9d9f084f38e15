// Nothing to keep on DOS beside the stream: its own handle for the length
// (length_handle) tells where the file ends now.
#pragma once

struct SampleWatch {};
