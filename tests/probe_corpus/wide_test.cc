// The detector over 16-, 24- and 32-bit PCM made by tests/probe_corpus/wide:
// each file, and each window of 32 KiB of it at every 32 KiB step, in its
// own form and converted (every byte's top bit toggled, as a mistaken zurpa
// run leaves it). No answer but cannot tell is right for any of them.
//
//   zurpa_probe_wide_test MADE
//
// MADE holds one folder per sound, each file raw PCM whose name says its
// width, encoding, byte order, rate, channels and gain. Prints the cases by
// width, the reasons given, and every wrong answer; fails on any.

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "detector/detector_state.h"
#include "probe/verdict_words.h"
#include "sample_data.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<unsigned char>;

constexpr std::size_t WINDOW = 32768;

struct Tally {
    std::size_t cases = 0;
    std::size_t wrong = 0;
};

struct Report {
    std::map<std::string, Tally> by_width;
    std::map<std::string, std::size_t> reasons;
    std::vector<std::string> wrong;
};

void check(Report& report, const std::string& width, const std::string& what, const Bytes& bytes)
{
    static DetectorState state;
    const SampleVerdict v = detector_probe_bytes(state, bytes.data(), bytes.size(), 65536);
    Tally& tally = report.by_width[width];
    ++tally.cases;
    const VerdictWords words = verdict_words(v);
    if (v.form == SampleForm::cannot_tell) {
        ++report.reasons[words.reason];
        return;
    }
    ++tally.wrong;
    if (report.wrong.size() < 40)
        report.wrong.push_back(what + ": " + words.first);
}

void check_both_forms(Report& report, const std::string& width, const std::string& what,
                      Bytes bytes)
{
    check(report, width, what, bytes);
    convert_range(bytes, 0, bytes.size());
    check(report, width, what + ", converted", bytes);
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: zurpa_probe_wide_test MADE\n");
        return 2;
    }
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(argv[1]))
        if (entry.is_regular_file() && entry.path().extension() == ".raw")
            files.push_back(entry.path());
    if (files.empty()) {
        std::fprintf(stderr, "probe wide corpus: no files in %s\n", argv[1]);
        return 1;
    }
    Report report;
    for (const fs::path& file : files) {
        const Bytes bytes = file_bytes(file);
        const std::string name =
            file.parent_path().filename().string() + "/" + file.filename().string();
        const std::string width = file.filename().string().substr(0, 2) + "-bit";
        check_both_forms(report, width, name, bytes);
        for (std::size_t at = 0; at + WINDOW <= bytes.size(); at += WINDOW)
            check_both_forms(report, width, name + " at " + std::to_string(at),
                             Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                   bytes.begin() + static_cast<std::ptrdiff_t>(at + WINDOW)));
    }
    std::size_t wrong = 0;
    std::printf("probe wide corpus: %zu files\n", files.size());
    for (const auto& [width, tally] : report.by_width) {
        std::printf("probe wide corpus: %s %7zu cases, %zu wrong\n", width.c_str(), tally.cases,
                    tally.wrong);
        wrong += tally.wrong;
    }
    for (const auto& [reason, count] : report.reasons)
        std::printf("probe wide corpus: cannot tell (%s) %zu\n", reason.c_str(), count);
    for (const std::string& w : report.wrong)
        std::printf("WRONG: %s\n", w.c_str());
    return wrong == 0 ? 0 : 1;
}
