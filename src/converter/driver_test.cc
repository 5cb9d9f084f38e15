// The block loop and the close, driven over a stream whose I/O fails on
// demand.
#include "converter/driver.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fake_file.h"
#include "same_bytes.h"
#include "sample_data.h"
#include "shared/write_units.h"
#include "test_support.h"

namespace {

// One run of convert_sample over an in-memory file. The console text and the resulting bytes are
// both checked, so a run that reports one count and leaves another on the file fails.
struct LoopCase {
    const char* label;
    std::size_t size;
    // Null leaves the stream healthy. The cases pass lambdas that capture nothing, which is what
    // lets them convert to a plain function pointer.
    void (*fault)(FakeFile&);
    std::string console; // what follows "NAME          Reading... "
    int status;
    // In the cases that fail this must equal the N of the expected failure line, since the line
    // promises that exactly the first N bytes are converted.
    std::size_t converted; // bytes that end up in unsigned form
};

// Runs the block loop over stream, shown as name; what it printed.
std::string convert_shown(std::FILE* stream, const char* name, int& status)
{
    // open_memstream allocates the buffer and keeps both variables up to date on a flush or close,
    // so they must outlive the console stream.
    char* text = nullptr;
    std::size_t text_size = 0;
    std::FILE* console = open_memstream(&text, &text_size);
    if (console == nullptr) {
        ADD_FAILURE() << "open_memstream";
        // ASSERT macros cannot be used in a function that returns a value, hence the non-fatal
        // failure and the early return. Here status keeps the caller's value and the stream stays
        // open.
        return {};
    }
    // Only the stream is filled in. Everything else keeps its default, as no file was opened by
    // name.
    Sample sample;
    sample.stream = stream;
    // This closes the stream too, so neither this function nor its callers may close it again.
    status = convert_sample(sample, name, console);
    // Closing settles the final text and size, so it has to come before they are read. The buffer
    // outlives the stream and is freed by hand once copied.
    std::fclose(console);
    std::string shown(text, text_size);
    std::free(text);
    return shown;
}

class BlockLoop : public testing::TestWithParam<LoopCase> {};

TEST_P(BlockLoop, ReportsTheOutcomeAndKeepsWhatWasWritten)
{
    const LoopCase& c = GetParam();
    FakeFile file;
    file.bytes = signed_sample(c.size);
    // Copied before the run converts in place, because the expected bytes are worked out from the
    // old form.
    const std::string before = file.bytes;
    if (c.fault != nullptr)
        c.fault(file);
    // The fault is already set by now, so it can strike the loop's very first call on the stream,
    // the position query before any read.
    std::FILE* stream = open_fake(file);
    ASSERT_NE(stream, nullptr);

    // No exit status has this value, so a run that never happened cannot pass for a successful
    // one.
    int status = -1;
    const std::string shown = convert_shown(stream, "FAKE.RAW", status);

    EXPECT_EQ(status, c.status);
    // FAKE.RAW has 8 characters, so 5 spaces fill the 13 columns and one more separates the name
    // from the phase.
    EXPECT_EQ(shown, "FAKE.RAW      Reading... " + c.console);
    // Holds for failed runs as well: convert_sample calls fclose before it looks at the loop's
    // status.
    EXPECT_TRUE(file.closed);
    // The run converts over the same bytes, so the length may not change whatever fails.
    ASSERT_EQ(file.bytes.size(), before.size());
    EXPECT_PRED_FORMAT2(same_bytes, file.bytes, unsigned_form(before, c.converted))
        << "expected exactly the first " << c.converted << " bytes converted";
}

// The phases appear once even for several blocks, since only the first block announces them. There
// is no newline after the last word, unlike the failure lines.
const std::string DONE = "Converting... Writing... Done!";
const std::string WRITTEN = "Converting... Writing... ";

// Leaves out the phases: a read failing in the first block is reported before they are printed. A
// case that fails in a later block puts WRITTEN in front itself.
std::string read_error(std::size_t converted)
{
    return "Read error! " + std::to_string(converted) + " bytes converted.\n";
}

// By the time a write can fail the first block has announced both phases, so they are always part
// of this text.
std::string write_error(std::size_t converted)
{
    return WRITTEN + "Write error! " + std::to_string(converted) + " bytes converted.\n";
}

// With 3 * BLOCK + 5 bytes the fourth read brings 5, and that short read ends the run. An empty
// file takes the same path with a count of 0 and still prints both phases. A read failing at 2 *
// BLOCK + 10 may have delivered 10 bytes of the third block, but none go back, so the count stays
// 2 * BLOCK. When only the close fails, the loop has already succeeded and the line counts all
// 200000 bytes.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, BlockLoop,
    testing::Values(
        LoopCase{"three_blocks_and_a_bit", 3 * BLOCK + 5, nullptr, DONE, STATUS_OK, 3 * BLOCK + 5},
        LoopCase{"empty", 0, nullptr, DONE, STATUS_OK, 0},
        LoopCase{"read_fails_in_the_first_block", 200000,
                 [](FakeFile& f) { f.fail_read_at = 1000; }, read_error(0), STATUS_IO_ERROR, 0},
        LoopCase{"read_fails_in_the_third_block", 200000,
                 [](FakeFile& f) { f.fail_read_at = 2 * BLOCK + 10; },
                 WRITTEN + read_error(2 * BLOCK), STATUS_IO_ERROR, 2 * BLOCK},
        LoopCase{"position_query_fails", 200000, [](FakeFile& f) { f.fail_position_query = true; },
                 read_error(0), STATUS_IO_ERROR, 0},
        LoopCase{"write_fails_at_the_start", 200000, [](FakeFile& f) { f.fail_write_at = 0; },
                 write_error(0), STATUS_IO_ERROR, 0},
        LoopCase{"write_stops_part_way_in_the_first_block", 200000,
                 [](FakeFile& f) { f.fail_write_at = 16; }, write_error(16), STATUS_IO_ERROR, 16},
        LoopCase{"write_stops_part_way_in_the_second_block", 200000,
                 [](FakeFile& f) { f.fail_write_at = BLOCK + 36865; }, write_error(BLOCK + 36865),
                 STATUS_IO_ERROR, BLOCK + 36865},
        LoopCase{"write_stops_at_a_block_edge", 200000,
                 [](FakeFile& f) { f.fail_write_at = 2 * BLOCK; }, write_error(2 * BLOCK),
                 STATUS_IO_ERROR, 2 * BLOCK},
        LoopCase{"reposition_fails", 200000, [](FakeFile& f) { f.fail_reposition = true; },
                 write_error(0), STATUS_IO_ERROR, 0},
        LoopCase{"close_fails", 200000, [](FakeFile& f) { f.fail_close = true; },
                 WRITTEN + "Write error! 200000 bytes converted.\n", STATUS_IO_ERROR, 200000}),
    case_label);

constexpr unsigned long long OPENED = 200000; // the sample's length at the open
constexpr SampleEnd WHOLE{OPENED, false};

// Leaves the regrown flag unset, so a regrown verdict in these cases has to come from comparing
// the two ends.
SampleEnd cut_to(unsigned long long at)
{
    return {at, true};
}

// The counts are given by position: bytes read, bytes written back, total written from the file's
// start, length at the open. Empty braces for the ends stand for lengths that could not be asked.
struct JudgeCase {
    const char* label;
    BlockCounts counts;
    Ends ends;
    BlockEnd end;
    unsigned long long known;
};

class BlockJudge : public testing::TestWithParam<JudgeCase> {};

// The loop's decision after each block, over the ends that only a real file
// (a cut by another process, a lease lost) gives: the in-memory stream above
// tells no length.
TEST_P(BlockJudge, DecidesByTheCountsAndTheEnds)
{
    const JudgeCase& c = GetParam();
    const BlockVerdict verdict = judge_block(c.counts, c.ends);
    // Cast so that a mismatch is printed as two plain numbers.
    EXPECT_EQ(static_cast<int>(verdict.end), static_cast<int>(c.end));
    EXPECT_EQ(verdict.known, c.known);
}

// The order of the checks in judge_block matters here. A short write of 100 bytes that ends where
// the file now ends must give regrown, which is tested before the written count. With 2 * BLOCK
// written and the file cut to 1000, the ends differ from the total, so the smaller number, 1000,
// is known. A cut to 100000 after one block leaves BLOCK known. In the lease cases the lengths
// alone would not give regrown; the flag does.
INSTANTIATE_TEST_SUITE_P(
    Ends, BlockJudge,
    testing::Values(
        JudgeCase{"a_whole_block",
                  {BLOCK_LIMIT, BLOCK_LIMIT, BLOCK, OPENED},
                  {WHOLE, WHOLE},
                  BlockEnd::next,
                  BLOCK},
        JudgeCase{
            "the_last_block", {3395, 3395, OPENED, OPENED}, {WHOLE, WHOLE}, BlockEnd::last, OPENED},
        JudgeCase{"no_length_told", {5, 5, 5, LENGTH_UNKNOWN}, {}, BlockEnd::last, 5},
        JudgeCase{"a_short_read_before_the_end_asked",
                  {1000, 1000, BLOCK + 1000, LENGTH_UNKNOWN},
                  {WHOLE, WHOLE},
                  BlockEnd::read_short,
                  BLOCK + 1000},
        // The length asked around the write failed: the one at the open
        // still tells that the read stopped short.
        JudgeCase{"a_short_read_before_the_end_at_the_open",
                  {1000, 1000, BLOCK + 1000, OPENED},
                  {},
                  BlockEnd::read_short,
                  BLOCK + 1000},
        JudgeCase{"a_write_stopped_short",
                  {BLOCK_LIMIT, 16, 16, OPENED},
                  {WHOLE, WHOLE},
                  BlockEnd::write_short,
                  16},
        // Cut before the question: the write stops at the cut, and the file
        // holds what it wrote.
        JudgeCase{"a_cut_seen_before_the_write",
                  {BLOCK_LIMIT, 1000, 1000, OPENED},
                  {cut_to(1000), cut_to(1000)},
                  BlockEnd::write_short,
                  1000},
        JudgeCase{"a_cut_to_the_block_end_seen_before_the_write",
                  {BLOCK_LIMIT, BLOCK_LIMIT, BLOCK, OPENED},
                  {cut_to(BLOCK), cut_to(BLOCK)},
                  BlockEnd::write_short,
                  BLOCK},
        JudgeCase{"a_cut_below_the_write_after_it",
                  {BLOCK_LIMIT, BLOCK_LIMIT, 2 * BLOCK, OPENED},
                  {WHOLE, cut_to(1000)},
                  BlockEnd::write_short,
                  1000},
        JudgeCase{"a_cut_past_the_write",
                  {BLOCK_LIMIT, BLOCK_LIMIT, BLOCK, OPENED},
                  {WHOLE, cut_to(100000)},
                  BlockEnd::write_short,
                  BLOCK},
        // Longer before the write, and ending where it did: cut anywhere
        // below and grown back by the write, for all the run can tell.
        JudgeCase{"ending_where_the_write_did",
                  {BLOCK_LIMIT, BLOCK_LIMIT, 2 * BLOCK, OPENED},
                  {WHOLE, cut_to(2 * BLOCK)},
                  BlockEnd::regrown,
                  0},
        JudgeCase{"ending_where_a_short_write_did",
                  {BLOCK_LIMIT, 100, BLOCK + 100, OPENED},
                  {WHOLE, cut_to(BLOCK + 100)},
                  BlockEnd::regrown,
                  0},
        JudgeCase{"ending_where_the_write_did_the_length_before_unknown",
                  {BLOCK_LIMIT, BLOCK_LIMIT, 2 * BLOCK, OPENED},
                  {{}, cut_to(2 * BLOCK)},
                  BlockEnd::regrown,
                  0},
        // The lease was lost while the run was away across a write.
        JudgeCase{"the_lease_lost_across_the_write",
                  {BLOCK_LIMIT, BLOCK_LIMIT, 3 * BLOCK, OPENED},
                  {WHOLE, {OPENED, true, true}},
                  BlockEnd::regrown,
                  0},
        JudgeCase{"the_lease_lost_across_the_last_write",
                  {3395, 3395, OPENED, OPENED},
                  {WHOLE, {OPENED, true, true}},
                  BlockEnd::regrown,
                  0}),
    case_label);

struct PaddingCase {
    const char* label;
    const char* name;  // as shown, in capitals already
    // Holds the padding to 13 columns but not the separating space, which the test adds with the
    // phase.
    std::string field; // the start of the console line, up to " Reading... "
};

class NameField : public testing::TestWithParam<PaddingCase> {};

// The name fills a field of 13 columns; a longer one is shown whole.
TEST_P(NameField, IsPaddedToThirteenColumnsAndNeverCut)
{
    FakeFile file;
    // Fits in one block, and with no fault set the run reaches its end, so only the name's field
    // varies between cases.
    file.bytes = signed_sample(1000);
    std::FILE* stream = open_fake(file);
    ASSERT_NE(stream, nullptr);

    int status = -1;
    const std::string shown = convert_shown(stream, GetParam().name, status);

    EXPECT_EQ(status, STATUS_OK);
    EXPECT_EQ(shown, GetParam().field + " Reading... " + DONE);
}

// The edge lies at 13: twelve characters get one space, thirteen get none, and the path of 23
// passes through whole because the format gives a minimum width, not a maximum.
INSTANTIATE_TEST_SUITE_P(
    Names, NameField,
    testing::Values(PaddingCase{"nine_characters", "SNARE.RAW", "SNARE.RAW    "},
                    PaddingCase{"eight_characters", "KICK.RAW", "KICK.RAW     "},
                    PaddingCase{"mixed_with_digits", "BASS-2_Z.S8", "BASS-2_Z.S8  "},
                    PaddingCase{"twelve_characters", "ABCDEFGH.RAW", "ABCDEFGH.RAW "},
                    PaddingCase{"thirteen_characters", "ABCDEFGHI.RAW", "ABCDEFGHI.RAW"},
                    PaddingCase{"longer_than_the_field", "SAMPLES/DRUMS/HIHAT.RAW",
                                "SAMPLES/DRUMS/HIHAT.RAW"}),
    case_label);

} // namespace
