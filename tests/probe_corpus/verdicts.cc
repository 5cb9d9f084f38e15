// Every answer of one build of the detector, one line per case, so that two
// builds can be compared line by line (tests/probe_corpus/same_verdicts):
// the verdict and the passages counted over each case. The cases are the
// corpora's clips and files, each in both forms, whole, cut off, in windows,
// with pages and sectors converted at random and padded, fed in pieces of
// several sizes; then synthetic data made to hit the detector's edges.
//
//   verdicts FOLDER...     the files under each folder, then the synthetic
//   verdicts               the synthetic cases alone
//
// Built from the detector's sources alone with sound_files.cc, so that the
// same file compiles against any version of them.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "detector/detector_state.h"
#include "sound_files.h"

namespace {

using Bytes = std::vector<unsigned char>;

constexpr std::size_t PAGE_SIZE = 4096;
constexpr std::size_t BLOCK_SIZE = 65535;
constexpr std::size_t SECTOR = 512;
constexpr std::size_t RAW_LIMIT = 1 << 19;

// The piece sizes the cases are fed in: the probe's, DOS's, and odd ones
// that put the piece boundaries everywhere the joins can go wrong.
constexpr std::size_t PIECES[] = {65536, 16384, 31, 32, 33, 4095, 1000, 7};

void convert(Bytes& b, std::size_t from, std::size_t to)
{
    to = std::min(to, b.size());
    for (std::size_t i = from; i < to; ++i)
        b[i] = static_cast<unsigned char>(b[i] ^ 0x80U);
}

// Room for the counts at the candidates, where the detector takes it: a
// second pass is then worked out from them. An older detector reads the
// bytes again instead.
template <typename State>
auto give_room(State& state, int) -> decltype(detector_keep_counts(state, state.kept, 0), void())
{
    using Entry = std::remove_pointer_t<decltype(state.kept)>;
    static thread_local std::vector<Entry> room(1 << 16);
    detector_keep_counts(state, room.data(), room.size());
}

template <typename State> void give_room(State& /*state*/, long /*older*/) {}

// One case's line: its name, the piece size, the verdict and the counts.
void probe_case(std::string& out, const std::string& name, const Bytes& bytes, std::size_t piece)
{
    static thread_local DetectorState state;
    give_room(state, 0);
    const SampleVerdict v = detector_probe_bytes(state, bytes.data(), bytes.size(), piece);
    const PassageCounts& c = detector_counts(state);
    char line[512];
    std::snprintf(line, sizeof line, " %zu %d %llu %llu %llu %llu %llu %llu %llu %llu\n", piece,
                  static_cast<int>(v.form), v.low, v.high, c.strong[0], c.strong[1], c.loose[0],
                  c.loose[1], c.faint[0], c.faint[1]);
    out += name;
    out += line;
}

// The cases made from one clip, in the form it is stored in. Seeded by its
// index, so that every build makes the same ones.
void clip_cases(std::string& out, const std::string& name, const Bytes& clip, unsigned seed)
{
    std::mt19937 random(seed); // NOLINT(cert-msc32-c,cert-msc51-cpp): the same cases every run
    auto piece = [&](std::size_t size) {
        // One byte at a time is slow: only for small cases.
        const std::size_t p = PIECES[random() % std::size(PIECES)];
        return size > 300000 && p < 1000 ? 65536 : p;
    };
    for (const bool flipped : {false, true}) {
        Bytes b = clip;
        if (flipped)
            convert(b, 0, b.size());
        const std::string n = name + (flipped ? " flipped" : "");
        probe_case(out, n, b, 65536);
        probe_case(out, n, b, piece(b.size()));
        if (b.size() < 2)
            continue;
        // Cut off: at page and block ends, and at any byte.
        for (int k = 0; k < 4; ++k) {
            std::size_t cut = random() % b.size();
            if (k == 0)
                cut = cut / PAGE_SIZE * PAGE_SIZE;
            if (k == 1)
                cut = cut / BLOCK_SIZE * BLOCK_SIZE;
            Bytes c = b;
            convert(c, 0, cut);
            probe_case(out, n + " cut " + std::to_string(cut), c, piece(c.size()));
        }
        // Power cuts: a prefix of blocks, then pages or sectors at random.
        for (const std::size_t unit : {PAGE_SIZE, SECTOR}) {
            Bytes c = b;
            const std::size_t blocks = random() % (b.size() / BLOCK_SIZE + 1);
            convert(c, 0, blocks * BLOCK_SIZE);
            const std::size_t units = b.size() / unit + 1;
            const std::size_t count = 1 + random() % (unit == PAGE_SIZE ? 40 : 8);
            std::string what;
            for (std::size_t k = 0; k < count; ++k) {
                const std::size_t u = random() % units;
                convert(c, u * unit, u * unit + unit);
                what += " " + std::to_string(u);
            }
            probe_case(out,
                       n + " power " + std::to_string(unit) + " " + std::to_string(blocks) + what,
                       c, piece(c.size()));
        }
        // Windows, and the clip padded with one value.
        for (int k = 0; k < 3; ++k) {
            const std::size_t size = std::min(b.size(), std::size_t{128} << (random() % 8));
            const std::size_t at = random() % (b.size() - size + 1);
            probe_case(out, n + " window " + std::to_string(at) + " " + std::to_string(size),
                       Bytes(b.begin() + static_cast<std::ptrdiff_t>(at),
                             b.begin() + static_cast<std::ptrdiff_t>(at + size)),
                       piece(size));
        }
        for (const unsigned char pad : {0x00, 0x80}) {
            Bytes c = b;
            c.insert(c.end(), 1 + random() % 20000, pad);
            probe_case(out, n + " pad " + std::to_string(pad), c, piece(c.size()));
        }
    }
}

// The clips a file holds: a module's samples or a WAV file's data, or else
// its bytes as they are (the hard corpus's raw files, and any other file).
std::vector<Bytes> clips_of(const std::filesystem::path& path)
{
    std::vector<Bytes> clips;
    for (const Clip& c : module_samples(path.string()))
        clips.push_back(c.bytes);
    for (const Clip& c : wav_samples(path.string()))
        clips.push_back(c.bytes);
    if (clips.empty()) {
        std::ifstream in(path, std::ios::binary);
        clips.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // Long files of other kinds add time, not cases.
        if (clips.back().size() > RAW_LIMIT)
            clips.back().resize(RAW_LIMIT);
    }
    return clips;
}

// Synthetic sound and not-sound: each generator makes a signal from a seed,
// which is then cut, converted in parts and padded as a clip is.
Bytes synthetic(unsigned kind, unsigned seed)
{
    std::mt19937 random(seed); // NOLINT(cert-msc32-c,cert-msc51-cpp): the same cases every run
    const std::size_t size = 1 + random() % (kind % 3 == 0 ? 300000 : 40000);
    Bytes b(size);
    const double rate = 0.01 + static_cast<double>(random() % 1000) / 2000.0;
    const double level = static_cast<double>(1 + random() % 400);
    const double dc = static_cast<double>(static_cast<int>(random() % 61) - 30);
    double walk = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const double t = static_cast<double>(i);
        double v = 0;
        switch (kind % 12) {
        case 0:
            v = static_cast<double>(random() % 256);
            break; // noise
        case 1:
            v = level * std::sin(t * rate) + dc;
            break; // a tone, clipped when loud
        case 2:
            v = (std::fmod(t * rate, 2.0) < 1.0 ? level : -level) / 2;
            break; // a square
        case 3:
            v = std::fmod(t * rate * 40.0, 256.0);
            break; // a saw that wraps
        case 4:
            walk += static_cast<double>(static_cast<int>(random() % 129) - 64);
            v = walk;
            break;
        case 5:
            v = static_cast<double>(static_cast<int>(random() % 9) - 4);
            break; // faint dither
        case 6:
            v = (i / 997 % 2 != 0 ? 0.0 : level) * std::sin(t * rate);
            break; // bursts, silence
        case 7:
            v = static_cast<double>(32 + random() % 95);
            break; // text-like bytes
        case 8:
            v = level / 8 * std::sin(t * rate) + (random() % 3);
            break; // quiet, dithered
        case 9:
            v = static_cast<double>(i % 256);
            break; // a ramp of every value
        case 10:
            v = i % 4000 < 3000 ? 0.0 : static_cast<double>(random() % 256);
            break; // sparse
        default:
            v = level * std::sin(t * rate) * std::sin(t / 3000.0);
            break; // fades
        }
        if (kind % 12 == 1 || kind % 12 == 2 || kind % 12 == 6 || kind % 12 == 8 || kind % 12 == 11)
            v = std::clamp(v, -128.0, 127.0);
        b[i] = static_cast<unsigned char>(static_cast<long>(std::lround(v)) & 0xFF);
    }
    return b;
}

struct Job {
    std::string name;
    std::filesystem::path path; // empty for a synthetic case
    unsigned kind = 0;
    unsigned seed = 0;
};

std::string run_job(const Job& job)
{
    std::string out;
    if (job.path.empty()) {
        clip_cases(out, job.name, synthetic(job.kind, job.seed), job.seed);
        return out;
    }
    const std::vector<Bytes> clips = clips_of(job.path);
    for (std::size_t k = 0; k < clips.size(); ++k)
        clip_cases(out, job.name + " #" + std::to_string(k), clips[k],
                   job.seed * 131U + static_cast<unsigned>(k));
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<Job> jobs;
    for (int a = 1; a < argc; ++a) {
        std::vector<std::filesystem::path> paths;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(argv[a]))
            if (entry.is_regular_file())
                paths.push_back(entry.path());
        std::sort(paths.begin(), paths.end());
        for (const auto& p : paths)
            jobs.push_back(
                {p.lexically_relative(argv[a]).string(), p, 0, static_cast<unsigned>(jobs.size())});
    }
    for (unsigned kind = 0; kind < 12; ++kind)
        for (unsigned seed = 0; seed < 150; ++seed)
            jobs.push_back({"synthetic " + std::to_string(kind) + " " + std::to_string(seed),
                            {},
                            kind,
                            kind * 1000 + seed});
    std::vector<std::string> results(jobs.size());
    std::atomic<std::size_t> next{0};
    const unsigned threads = std::max(1U, std::min(4U, std::thread::hardware_concurrency()));
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            for (std::size_t j = next++; j < jobs.size(); j = next++)
                results[j] = run_job(jobs[j]);
        });
    for (auto& w : workers)
        w.join();
    std::size_t cases = 0;
    for (const std::string& r : results) {
        cases += static_cast<std::size_t>(std::count(r.begin(), r.end(), '\n'));
        std::fputs(r.c_str(), stdout);
    }
    std::fprintf(stderr, "verdicts: %zu cases from %zu files and synthetic seeds\n", cases,
                 jobs.size());
    return 0;
}
