// The detector over hard sound: each file made by tests/probe_corpus/hard
// in both forms, whole, in sliding windows, cut off at every page and block
// end, and in the states a power cut leaves. It must never be wrong; it
// prints how much it decides, by clip size and kind.
//
//   zurpa_probe_hard_test MADE [EVERY]
//
// With EVERY (for the slow builds: sanitizers, no optimisation), the
// windows and cuts of every EVERY-th file alone; each file whole still.
//
// MADE holds one folder per sound; a file's name says its truth: .s8 signed
// samples, .none no PCM at all (.none.wav: the data chunk of a WAV file).

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "detector/detector_state.h"
#include "sample_data.h"
#include "shared/write_units.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The data chunk of a RIFF WAVE file, or nothing.
Bytes data_chunk(const Bytes& b)
{
    auto little = [&](std::size_t at) {
        return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 |
               std::uint32_t{b[at + 2]} << 16 | std::uint32_t{b[at + 3]} << 24;
    };
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const std::uint32_t size = little(at + 4);
        if (std::equal(b.begin() + static_cast<std::ptrdiff_t>(at),
                       b.begin() + static_cast<std::ptrdiff_t>(at + 4), "data")) {
            const std::size_t end = std::min(b.size(), at + 8 + std::size_t{size});
            return {b.begin() + static_cast<std::ptrdiff_t>(at + 8),
                    b.begin() + static_cast<std::ptrdiff_t>(end)};
        }
        at += 8 + std::size_t{size} + (size & 1U);
    }
    return {};
}

SampleVerdict probe(const unsigned char* bytes, std::size_t size)
{
    DetectorState state;
    return detector_probe_bytes(state, bytes, size, 65536);
}

// What each byte truly is: true for the signed form. An answer is wrong
// when what it claims of some byte is false.
bool claim_holds(const SampleVerdict& v, const std::vector<bool>& is_signed, bool pcm)
{
    const std::size_t size = is_signed.size();
    auto all = [&](std::size_t from, std::size_t to, bool form) {
        for (std::size_t i = from; i < to; ++i)
            if (is_signed[i] != form)
                return false;
        return true;
    };
    std::size_t changes = 0;
    for (std::size_t i = 1; i < size; ++i)
        changes += is_signed[i] != is_signed[i - 1] ? 1U : 0U;
    switch (v.form) {
    case SampleForm::cannot_tell:
        return true;
    case SampleForm::mixed:
        return pcm && changes >= 2;
    case SampleForm::signed_form:
        return pcm && all(0, size, true);
    case SampleForm::unsigned_form:
        return pcm && all(0, size, false);
    case SampleForm::unsigned_then_signed:
        return pcm && v.low <= v.high && v.high <= size && all(0, v.low, false) &&
               all(v.high, size, true) && !all(0, size, true) && !all(0, size, false);
    case SampleForm::signed_then_unsigned:
        return pcm && v.low <= v.high && v.high <= size && all(0, v.low, true) &&
               all(v.high, size, false) && !all(0, size, true) && !all(0, size, false);
    }
    return false;
}

// The truth of a stretch of pages: which bytes are signed.
struct Truth {
    std::vector<bool> is_signed;
    bool pcm = true;
};

struct Tally {
    std::size_t cases = 0;
    std::size_t decided = 0;
    std::size_t wrong = 0;
};

struct Report {
    std::mutex lock;
    std::map<std::string, Tally> tallies; // by test and kind
    std::vector<std::string> wrong;
    void add(const std::string& key, const SampleVerdict& v, bool holds, const std::string& what)
    {
        const std::lock_guard<std::mutex> hold(lock);
        Tally& t = tallies[key];
        ++t.cases;
        t.decided += v.form == SampleForm::cannot_tell ? 0U : 1U;
        if (!holds) {
            ++t.wrong;
            if (wrong.size() < 400)
                wrong.push_back(what + ": form " + std::to_string(static_cast<int>(v.form)) + ", " +
                                std::to_string(v.low) + " to " + std::to_string(v.high));
        }
    }
};

struct Sound {
    std::string name;
    std::string kind;
    Bytes bytes; // signed when pcm
    bool pcm = true;
};

std::string kind_of(const std::string& file)
{
    const std::size_t dash = file.find_first_of("-.");
    return file.substr(0, dash);
}

const char* size_class(std::size_t size)
{
    if (size < 1024)
        return "< 1 KiB";
    if (size < 4096)
        return "1-4 KiB";
    if (size < 16384)
        return "4-16 KiB";
    if (size < 65536)
        return "16-64 KiB";
    return "64 KiB+";
}

// Whether a stretch of bytes, read in the form they are in (signed when
// in_signed), holds any sound: two of its samples lie 3 or more apart. A
// run of one value, a level, or dither between two or three values holds
// none, and nothing can show which form it is in.
bool holds_sound(const unsigned char* bytes, std::size_t count, bool in_signed)
{
    int low = 127;
    int high = -128;
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned flipped = bytes[i] ^ (in_signed ? 0U : 0x80U);
        const int v = static_cast<int>(flipped) - (flipped >= 128 ? 256 : 0);
        low = std::min(low, v);
        high = std::max(high, v);
    }
    return high - low >= 3;
}

// The file with its bytes before each cut converted, as a run cut off
// there leaves it: each answer must hold for every byte.
void cut_at_each(Report& report, const Bytes& bytes, bool as_signed,
                 const std::vector<std::size_t>& cuts, const std::string& label,
                 const std::string& what)
{
    const std::size_t size = bytes.size();
    for (const std::size_t cut : cuts) {
        Bytes cutoff = bytes;
        convert_range(cutoff, 0, cut);
        std::vector<bool> t(size, as_signed);
        for (std::size_t i = 0; i < cut; ++i)
            t[i] = !as_signed;
        const SampleVerdict v = probe(cutoff.data(), size);
        report.add(label, v, claim_holds(v, t, true), what + std::to_string(cut));
    }
}

// A run cut off at any byte, not only where zurpa's runs stop: another
// converter, a dd or a script of the user's. Cuts inside the first and
// the last page, and anywhere, at bytes drawn from a generator seeded by
// the file's size: both orders, since the file is scanned in both forms.
void byte_cuts(Report& report, const Bytes& bytes, bool as_signed, const std::string& kind,
               const std::string& name)
{
    const std::size_t size = bytes.size();
    if (size < 2 * PAGE)
        return;
    std::mt19937 random(static_cast<unsigned>(size)); // NOLINT(cert-msc32-c,cert-msc51-cpp)
    std::vector<std::size_t> cuts;
    for (int k = 0; k < 4; ++k) {
        cuts.push_back(1 + random() % (PAGE - 1));
        cuts.push_back(size - 1 - random() % (PAGE - 1));
        cuts.push_back(1 + random() % (size - 1));
    }
    cut_at_each(report, bytes, as_signed, cuts, "byte cut " + kind, name + " cut at byte ");
}

// A clip padded at its end with a run of 0x00 or 0x80, as tools pad: the
// run is evidence for neither form, so the clip is its own form or cannot
// tell, never converted part-way.
void paddings(Report& report, const Bytes& bytes, bool as_signed, const std::string& kind,
              const std::string& name)
{
    for (const unsigned pad : {0x00U, 0x80U}) {
        for (const std::size_t run : {std::size_t{1}, std::size_t{160}, PAGE, BLOCK + 7}) {
            Bytes padded = bytes;
            padded.insert(padded.end(), run, static_cast<unsigned char>(pad));
            const SampleVerdict v = probe(padded.data(), padded.size());
            const SampleForm own = as_signed ? SampleForm::signed_form : SampleForm::unsigned_form;
            report.add("padded " + kind, v, v.form == own || v.form == SampleForm::cannot_tell,
                       name + " padded with " + std::to_string(run) + " of " + std::to_string(pad));
        }
    }
}

// One file in one form: whole, its windows, and its cuts.
void scan(Report& report, const Sound& sound, bool as_signed, bool deep)
{
    Bytes bytes = sound.bytes;
    if (!as_signed)
        convert_range(bytes, 0, bytes.size());
    const std::string name = sound.name + (as_signed ? "" : " converted");
    const std::size_t size = bytes.size();
    std::vector<bool> truth(size, as_signed);
    // MS ADPCM's nibbles, read as bytes, are a signed signal of a kind:
    // named apart, to show that its own check holds.
    const std::string kind = sound.pcm                                          ? sound.kind
                             : sound.name.find("ms-adpcm") != std::string::npos ? "ms-adpcm"
                                                                                : "nonpcm";

    const SampleVerdict whole = probe(bytes.data(), size);
    const bool holds = claim_holds(whole, truth, sound.pcm);
    report.add(std::string("whole ") + kind + " " + size_class(size), whole, holds, name);

    if (!deep)
        return;
    // Every window of 128 bytes to 16 KiB at half its size, so that each
    // page edge lies inside some window of each size.
    for (std::size_t window = 128; window <= 16384 && window <= size; window *= 2) {
        std::vector<bool> part(window, as_signed);
        for (std::size_t at = 0; at + window <= size; at += window / 2) {
            const SampleVerdict v = probe(bytes.data() + at, window);
            report.add("window " + kind, v, claim_holds(v, part, sound.pcm),
                       name + " window " + std::to_string(window) + " at " + std::to_string(at));
        }
    }

    // A cut-off run: every page and block end.
    if (!sound.pcm)
        return;
    byte_cuts(report, bytes, as_signed, kind, name);
    paddings(report, bytes, as_signed, kind, name);
    std::vector<std::size_t> cuts;
    for (std::size_t cut = PAGE; cut < size; cut += PAGE)
        cuts.push_back(cut);
    for (std::size_t cut = BLOCK; cut < size; cut += BLOCK)
        cuts.push_back(cut);
    cut_at_each(report, bytes, as_signed, cuts, "cut " + kind, name + " cut at ");
}

// What a power cut leaves: a prefix of whole blocks converted, then 1 to 50
// pages further on converted at random, the rest not.
void power_cuts(Report& report, const std::vector<Sound>& sounds, std::size_t every)
{
    Bytes joined;
    for (const Sound& s : sounds)
        if (s.pcm && s.kind != "faint")
            joined.insert(joined.end(), s.bytes.begin(), s.bytes.end());
    std::mt19937 random(23); // NOLINT(cert-msc32-c,cert-msc51-cpp): the same states every run
    const std::size_t length = 24 * BLOCK;
    for (std::size_t start = 0; start + length <= joined.size(); start += length / 3 * every) {
        for (int trial = 0; trial < 6; ++trial) {
            for (const bool as_signed : {true, false}) {
                Bytes bytes(joined.begin() + static_cast<std::ptrdiff_t>(start),
                            joined.begin() + static_cast<std::ptrdiff_t>(start + length));
                if (!as_signed)
                    convert_range(bytes, 0, length);
                std::vector<bool> t(length, as_signed);
                const std::size_t blocks = random() % 20;
                convert_range(bytes, 0, blocks * BLOCK);
                for (std::size_t i = 0; i < blocks * BLOCK; ++i)
                    t[i] = !as_signed;
                const std::size_t pages = 1 + random() % 50;
                const std::size_t first = (blocks * BLOCK + PAGE - 1) / PAGE;
                const std::size_t last = length / PAGE;
                for (std::size_t p = 0; p < pages; ++p) {
                    const std::size_t page = first + random() % (last - first);
                    const std::size_t from = page * PAGE;
                    const std::size_t to = std::min(length, from + PAGE);
                    if (t[from] != as_signed)
                        continue;
                    convert_range(bytes, from, to);
                    for (std::size_t i = from; i < to; ++i)
                        t[i] = !as_signed;
                }
                const SampleVerdict v = probe(bytes.data(), length);
                report.add("power cut", v, claim_holds(v, t, true),
                           "power cut at " + std::to_string(start) + ", " + std::to_string(blocks) +
                               " blocks and " + std::to_string(pages) + " pages" +
                               (as_signed ? "" : ", other form"));
            }
        }
    }
}

// The states a power cut leaves, at the disk's 512-byte sectors or at 4
// KiB pages: a prefix of whole blocks converted (confirmed on the disk),
// then 1 to most units at random converted within the next 1,024 blocks,
// the rest not; in both forms, so that half are a file being turned back.
// Files of 1 KiB to 1 block (no prefix) and of up to 48 blocks, cut from
// the joined sound at random (generator mt19937, seed given). A state
// whose converted units hold no sound is excused: nothing could show them.
void unit_power_cuts(Report& report, const Bytes& joined, std::size_t unit, std::size_t most,
                     unsigned seed, std::size_t states)
{
    std::mt19937 random(seed); // NOLINT(cert-msc32-c,cert-msc51-cpp): the same states every run
    const std::string key = std::string("power cut ") + (unit == PAGE ? "pages" : "sectors");
    for (std::size_t n = 0; n < states; ++n) {
        const bool is_short = n % 2 == 0;
        const std::size_t length =
            is_short ? 1024 + random() % (BLOCK - 1024) : BLOCK + random() % (47 * BLOCK);
        const std::size_t start = random() % (joined.size() - length);
        const bool as_signed = n / 2 % 2 == 0;
        Bytes bytes(joined.begin() + static_cast<std::ptrdiff_t>(start),
                    joined.begin() + static_cast<std::ptrdiff_t>(start + length));
        if (!as_signed)
            convert_range(bytes, 0, length);
        std::vector<bool> t(length, as_signed);
        const std::size_t blocks = is_short ? 0 : random() % (length / BLOCK);
        convert_range(bytes, 0, blocks * BLOCK);
        for (std::size_t i = 0; i < blocks * BLOCK; ++i)
            t[i] = !as_signed;
        const std::size_t first = (blocks * BLOCK + unit - 1) / unit;
        const std::size_t last = std::min((length + unit - 1) / unit, first + 1024 * BLOCK / unit);
        if (first >= last)
            continue;
        const std::size_t units = 1 + random() % most;
        bool sound = false;
        std::string where;
        for (std::size_t u = 0; u < units; ++u) {
            const std::size_t from = (first + random() % (last - first)) * unit;
            const std::size_t to = std::min(length, from + unit);
            if (t[from] != as_signed)
                continue;
            sound = sound || holds_sound(bytes.data() + from, to - from, as_signed);
            where += ' ';
            where += std::to_string(from);
            convert_range(bytes, from, to);
            for (std::size_t i = from; i < to; ++i)
                t[i] = !as_signed;
        }
        const SampleVerdict v = probe(bytes.data(), length);
        std::string what = key + " at " + std::to_string(start) + " of " + std::to_string(length);
        what += ", " + std::to_string(blocks) + " blocks and " + std::to_string(units);
        what += " units (at";
        what += where;
        what += as_signed ? ")" : "), other form";
        report.add(key, v, claim_holds(v, t, true) || !sound, what);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: zurpa_probe_hard_test MADE [EVERY]\n");
        return 2;
    }
    const std::size_t every = argc > 2 ? std::max(1UL, std::stoul(argv[2])) : 1;
    std::vector<Sound> sounds;
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(argv[1]))
        if (entry.is_regular_file())
            paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    for (const auto& path : paths) {
        const std::string file = path.filename().string();
        Sound s;
        s.name = path.parent_path().filename().string() + "/" + file;
        s.kind = kind_of(file);
        if (file.ends_with(".s8")) {
            s.bytes = file_bytes(path);
        } else if (file.ends_with(".none.wav")) {
            s.bytes = data_chunk(file_bytes(path));
            s.pcm = false;
        } else if (file.ends_with(".none")) {
            s.bytes = file_bytes(path);
            s.pcm = false;
        } else {
            continue;
        }
        if (!s.bytes.empty())
            sounds.push_back(std::move(s));
    }
    if (sounds.size() < 100) {
        std::printf("probe hard corpus: FAILED: only %zu files made\n", sounds.size());
        return 1;
    }

    Report report;
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i; (i = next++) < 2 * sounds.size();)
            scan(report, sounds[i / 2], i % 2 == 0, i / 2 % every == 0);
    };
    const unsigned threads = std::max(1U, std::min(4U, std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back(work);
    power_cuts(report, sounds, every);
    Bytes joined;
    for (const Sound& s : sounds)
        if (s.pcm)
            joined.insert(joined.end(), s.bytes.begin(), s.bytes.end());
    std::thread sectors([&] { unit_power_cuts(report, joined, 512, 8, 29, 4000 / every); });
    unit_power_cuts(report, joined, PAGE, 40, 31, 2000 / every);
    sectors.join();
    for (std::thread& t : pool)
        t.join();

    std::size_t wrong = 0;
    for (const std::string& w : report.wrong)
        std::printf("WRONG: %s\n", w.c_str());
    for (const auto& [key, t] : report.tallies) {
        std::printf("probe hard corpus: %-28s %7zu cases, %7zu decided (%5.1f %%), %zu wrong\n",
                    key.c_str(), t.cases, t.decided,
                    100.0 * static_cast<double>(t.decided) / static_cast<double>(t.cases), t.wrong);
        wrong += t.wrong;
    }
    std::printf("probe hard corpus: %zu files, %zu wrong\n", sounds.size(), wrong);
    return wrong == 0 ? 0 : 1;
}
