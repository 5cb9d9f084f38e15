// The 8-bit samples inside tracker modules and WAV files, taken out by
// reading their formats here.
#pragma once

#include <string>
#include <vector>

struct Clip {
    std::string name;                 // file, and sample number inside it
    std::vector<unsigned char> bytes; // as stored: signed for modules, unsigned for WAV
    bool is_signed = false;
};

// The 8-bit samples of a ProTracker module or a FastTracker XM (whatever
// the file is named), signed, XM's delta coding undone. Empty when the file
// is neither, or cut short.
std::vector<Clip> module_samples(const std::string& path);

// The data of a mono 8-bit PCM WAV file, unsigned. Empty for any other WAV.
std::vector<Clip> wav_samples(const std::string& path);
