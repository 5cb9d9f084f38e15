// The detector over a table of real sound: each clip in both forms, long
// files of clips cut off at pages and block ends in both orders, short
// prefixes, and adversaries with nothing to find. It must never be wrong.
//
//   zurpa_probe_corpus_test TREE SPEECH [EXECUTABLE]
//
// TREE holds unpacked game data (modules and WAV files), SPEECH 8-bit WAV
// speech; EXECUTABLE, when given, is one more adversary.

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "detector/detector_state.h"
#include "sample_data.h"
#include "shared/write_units.h"
#include "sound_files.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The part-way truths name the form of the bytes before the cut first. With none, no answer but
// cannot_tell is right.
enum class Truth { is_signed, is_unsigned, unsigned_then_signed, signed_then_unsigned, none };

// Cases are filled by position, so the order of the fields matters to each push_back below.
struct Case {
    std::string name;
    Bytes bytes;
    Truth truth;
    std::size_t cut = 0; // for the part-way truths
    // Set for whole clips alone; prefixes, cut-off files and adversaries leave it false and so
    // stay out of the counts by clip size.
    bool real_clip = false;
};

Truth form_of(bool is_signed)
{
    return is_signed ? Truth::is_signed : Truth::is_unsigned;
}

SampleVerdict probe(const Bytes& bytes)
{
    // A fresh state for each call, so that no case can colour the next one's answer.
    DetectorState state;
    return detector_probe_bytes(state, bytes.data(), bytes.size(), 65536);
}

// The caller gives ext in lower case with its dot, since only the path's side is lowered: "A.WAV"
// matches ".wav".
bool is_extension(const std::filesystem::path& path, const char* ext)
{
    std::string e = path.extension().string();
    std::transform(e.begin(), e.end(), e.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return e == ext;
}

std::vector<std::filesystem::path> files_under(const std::string& root)
{
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            paths.push_back(entry.path());
    // Directory iteration has no set order; sorting gives the same cases in the same order each
    // run, and main's grouping by folder leans on it.
    std::sort(paths.begin(), paths.end());
    return paths;
}

// A cut-off run over a file in one form: the prefix up to cut converted.
void add_cut(std::vector<Case>& cases, const std::string& name, const Bytes& bytes, bool is_signed,
             std::size_t cut)
{
    // A cut at 0 or at the end leaves the whole file in one form, so a part-way truth would be
    // false. Callers may therefore pass cuts that fall outside.
    if (cut == 0 || cut >= bytes.size())
        return;
    cases.push_back({name + " cut at " + std::to_string(cut), unsigned_form(bytes, cut),
                     is_signed ? Truth::unsigned_then_signed : Truth::signed_then_unsigned, cut});
    // The same run over the file's other form.
    cases.push_back({name + " in the other form, cut at " + std::to_string(cut),
                     unsigned_form(unsigned_form(bytes, bytes.size()), cut),
                     is_signed ? Truth::signed_then_unsigned : Truth::unsigned_then_signed, cut});
}

// Cuts may coincide, and each still counts as a case: a file of exactly two pages gets its cut at
// PAGE from all three of the first calls. The size must not be 0, or size - 1 would wrap; both
// callers ask for two pages or more.
void add_cuts(std::vector<Case>& cases, const std::string& name, const Bytes& bytes, bool is_signed)
{
    const std::size_t size = bytes.size();
    add_cut(cases, name, bytes, is_signed, PAGE);
    add_cut(cases, name, bytes, is_signed, size / 2 / PAGE * PAGE);
    // The last page edge short of the end. For exactly three pages, (size - 1) / PAGE is 2, so the
    // last page stays unconverted; size / PAGE would give the end itself, which add_cut drops.
    add_cut(cases, name, bytes, is_signed, (size - 1) / PAGE * PAGE);
    for (std::size_t end = BLOCK; end < size; end += BLOCK)
        add_cut(cases, name, bytes, is_signed, end);
}

void add_clips(std::vector<Case>& cases, const std::string& group, const std::vector<Clip>& clips)
{
    Bytes joined;
    bool is_signed = true;
    for (const Clip& c : clips) {
        // The 0 is only there to reach real_clip, the last field.
        cases.push_back({c.name, c.bytes, form_of(c.is_signed), 0, true});
        // Converting every byte turns the form over, so the same sound also serves with the
        // opposite truth.
        cases.push_back({c.name + " converted", unsigned_form(c.bytes, c.bytes.size()),
                         form_of(!c.is_signed), 0, true});
        if (c.bytes.size() >= 2 * PAGE)
            add_cuts(cases, c.name, c.bytes, c.is_signed);
        // Strictly longer clips only: at equal size the prefix would just repeat the whole clip.
        for (const std::size_t size : {100U, 300U})
            if (c.bytes.size() > size)
                cases.push_back(
                    {c.name + " first " + std::to_string(size),
                     Bytes(c.bytes.begin(), c.bytes.begin() + static_cast<std::ptrdiff_t>(size)),
                     form_of(c.is_signed)});
        joined.insert(joined.end(), c.bytes.begin(), c.bytes.end());
        // One flag stands for the whole joined file and ends as the last clip's form, so the truth
        // of the joined cuts holds only when a group's clips all share one form.
        is_signed = c.is_signed;
    }
    // A module's samples, or a folder's sounds, one after another in one
    // file long enough for block ends.
    if (clips.size() > 1 && joined.size() >= 2 * PAGE)
        add_cuts(cases, group + " joined", joined, is_signed);
}

void add_adversaries(std::vector<Case>& cases, const std::string& executable)
{
    // One value throughout shows no form: 0x00 is silence in signed samples and 0x80 in unsigned,
    // yet each is also a steady level in the other. The length runs past a block end.
    for (const int level : {0x00, 0x01, 0x7F, 0x80, 0xFF, 0x40, 0xC0})
        cases.push_back({"DC " + std::to_string(level),
                         Bytes(BLOCK + 1000, static_cast<unsigned char>(level)), Truth::none});
    // The middle of the wave: 0 as in signed samples, 128 as in unsigned.
    for (const int zero : {0, 128}) {
        for (int amplitude = 1; amplitude <= 128; amplitude += 9) {
            Bytes square(PAGE * 8);
            // Eleven bytes low, then eleven high. The mask wraps negative levels into a byte:
            // around 0 with amplitude 10 the levels are -10 and 9, stored as 0xF6 and 0x09. Read
            // in either form, it is still a wave of two levels.
            for (std::size_t i = 0; i < square.size(); ++i)
                square[i] = static_cast<unsigned char>(
                    (i / 11 % 2 ? zero + amplitude - 1 : zero - amplitude) & 0xFF);
            cases.push_back({"square " + std::to_string(zero) + "+-" + std::to_string(amplitude),
                             square, Truth::none});
        }
    }
    std::mt19937 random(19); // NOLINT(cert-msc32-c,cert-msc51-cpp): the same noise every run
    // One generator runs on through all the sizes, so changing or reordering them changes the
    // noise of those that follow.
    for (const std::size_t size : {PAGE, BLOCK, BLOCK * 4}) {
        Bytes noise(size);
        for (unsigned char& byte : noise)
            byte = static_cast<unsigned char>(random() & 0xFF);
        cases.push_back({"noise " + std::to_string(size), noise, Truth::none});
    }
    // The UTF-8 characters put bytes above 0x7F among the ASCII, so the text does not keep to the
    // lower half of the byte range.
    const std::string words = "Is it converted already? The probe reads and tells; "
                              "na\xC3\xAFve caf\xC3\xA9 \xE2\x80\x94 \xD0\xB4\xD0\xB0.\r\n";
    Bytes text;
    while (text.size() < BLOCK)
        text.insert(text.end(), words.begin(), words.end());
    cases.push_back({"text", text, Truth::none});
    if (!executable.empty())
        cases.push_back({"executable " + executable, file_bytes(executable), Truth::none});
}

// Whether a verdict fits the truth; a cut-off file's boundary must lie in
// the span given.
bool fits(const Case& c, const SampleVerdict& v)
{
    // The span is closed at both ends: a cut at 4096 fits 4096 to 4096 and 4000 to 4200, but not
    // 4097 to 5000. The order of the forms must match too.
    switch (c.truth) {
    case Truth::is_signed:
        return v.form == SampleForm::signed_form;
    case Truth::is_unsigned:
        return v.form == SampleForm::unsigned_form;
    case Truth::unsigned_then_signed:
        return v.form == SampleForm::unsigned_then_signed && v.low <= c.cut && c.cut <= v.high;
    case Truth::signed_then_unsigned:
        return v.form == SampleForm::signed_then_unsigned && v.low <= c.cut && c.cut <= v.high;
    // Any verdict that reaches here is a claim about something with no form to find, hence wrong;
    // main passes over cannot_tell before it asks.
    case Truth::none:
        break;
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: zurpa_probe_corpus_test TREE SPEECH [EXECUTABLE]\n");
        return 2;
    }
    std::vector<Case> cases;
    std::size_t modules = 0;
    std::size_t wavs = 0;
    for (const auto& path : files_under(argv[1])) {
        if (is_extension(path, ".mod") || is_extension(path, ".xm")) {
            const std::vector<Clip> clips = module_samples(path.string());
            // A module that yields no clips is not counted, so the check for an empty corpus below
            // also catches a tree whose modules gave nothing.
            modules += clips.empty() ? 0U : 1U;
            add_clips(cases, path.string(), clips);
        }
    }
    // The WAV files of each folder, and the speech.
    std::vector<Clip> folder;
    std::filesystem::path last;
    // Hands the gathered clips on as one group named after last, so it must run before last moves
    // to the next folder. On the first file the folder is still empty and nothing is added.
    auto flush = [&] {
        if (!folder.empty())
            add_clips(cases, last.string(), folder);
        folder.clear();
    };
    std::vector<std::filesystem::path> sounds = files_under(argv[1]);
    const std::vector<std::filesystem::path> speech = files_under(argv[2]);
    sounds.insert(sounds.end(), speech.begin(), speech.end());
    for (const auto& path : sounds) {
        if (!is_extension(path, ".wav"))
            continue;
        // A subfolder with sounds that sorts between two files of its parent splits the parent
        // into two groups.
        if (path.parent_path() != last)
            flush();
        last = path.parent_path();
        for (Clip& c : wav_samples(path.string())) {
            folder.push_back(std::move(c));
            ++wavs;
        }
    }
    // No change of folder follows the last one, so its clips would be lost without this.
    flush();
    std::size_t clip_cases = 0;
    for (const Case& c : cases)
        clip_cases += c.real_clip ? 1U : 0U;
    // Without this, a wrong or empty TREE would pass on the adversaries alone.
    if (modules == 0 || wavs == 0) {
        std::printf("probe corpus: FAILED: found %zu modules and %zu 8-bit WAV files\n", modules,
                    wavs);
        return 1;
    }
    add_adversaries(cases, argc > 3 ? argv[3] : "");

    std::size_t decided = 0;
    std::size_t wrong = 0;
    std::size_t cut_off = 0;
    std::size_t located = 0;
    std::size_t exact = 0;
    std::size_t near = 0;
    std::size_t clips_decided = 0;
    std::size_t long_clips = 0;
    std::size_t long_decided = 0;
    std::size_t adversaries = 0;
    // Real clips by size: 1 to 4 KiB, 4 to 16, 16 to 64, 64 or more.
    std::size_t by_size[4] = {};
    std::size_t decided_by_size[4] = {};
    // Each bound belongs to the class above it: 4095 gives 0, 4096 gives 1 and 65536 gives 3. Both
    // callers leave out clips under 1024 bytes first.
    auto size_class = [](std::size_t size) {
        return size < 4096 ? 0 : size < 16384 ? 1 : size < 65536 ? 2 : 3;
    };
    // The totals are counted apart from the probing, whose loop leaves early on undecided and
    // wrong cases. The size limits must match those used there, or the shares printed would be
    // off.
    for (const Case& c : cases)
        if (c.real_clip && c.bytes.size() >= 1024)
            ++by_size[size_class(c.bytes.size())];
    for (const Case& c : cases) {
        const SampleVerdict v = probe(c.bytes);
        const bool part_way =
            c.truth == Truth::unsigned_then_signed || c.truth == Truth::signed_then_unsigned;
        cut_off += part_way ? 1U : 0U;
        adversaries += c.truth == Truth::none ? 1U : 0U;
        // Not deciding is never wrong, whatever the truth; it only lowers the counts.
        if (v.form == SampleForm::cannot_tell)
            continue;
        ++decided;
        if (!fits(c, v)) {
            ++wrong;
            std::printf("WRONG: %s: form %d, %llu to %llu\n", c.name.c_str(),
                        static_cast<int>(v.form), v.low, v.high);
            // A wrong answer stays in decided but earns no credit as located or as a decided clip.
            continue;
        }
        if (part_way) {
            ++located;
            // fits has already shown low <= cut <= high, so equal ends name the cut itself, and
            // the subtraction below cannot wrap. Exact answers count as near too.
            exact += v.low == v.high ? 1U : 0U;
            near += v.high - v.low <= 64 ? 1U : 0U;
        }
        if (c.real_clip) {
            ++clips_decided;
            if (c.bytes.size() >= 1024)
                ++decided_by_size[size_class(c.bytes.size())];
            if (c.bytes.size() >= 16384)
                ++long_decided;
        }
    }
    for (const Case& c : cases)
        long_clips += c.real_clip && c.bytes.size() >= 16384 ? 1U : 0U;

    std::printf("probe corpus: %zu modules, %zu 8-bit WAV files; %zu clip cases (each clip in "
                "both forms) of which %zu decided, %zu of %zu at 16 KiB or more\n",
                modules, wavs, clip_cases, clips_decided, long_decided, long_clips);
    std::printf("probe corpus: clips decided by size: 1-4 KiB %zu of %zu, 4-16 KiB %zu of %zu, "
                "16-64 KiB %zu of %zu, 64 KiB+ %zu of %zu\n",
                decided_by_size[0], by_size[0], decided_by_size[1], by_size[1], decided_by_size[2],
                by_size[2], decided_by_size[3], by_size[3]);
    std::printf("probe corpus: %zu cut-off files, %zu located (%zu exact, %zu within 64 bytes); "
                "%zu adversaries\n",
                cut_off, located, exact, near, adversaries);
    std::printf("probe corpus: %zu cases, %zu decided (%.1f %%), %zu wrong\n", cases.size(),
                decided, 100.0 * static_cast<double>(decided) / static_cast<double>(cases.size()),
                wrong);
    // Only wrong answers fail the run; how much was left undecided shows in the printed counts
    // alone.
    return wrong == 0 ? 0 : 1;
}
