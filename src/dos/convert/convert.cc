// CONVERT for DOS: runs ZPROBE on each file, ZURPA on those it calls
// signed, one at a time, and ends with the list of the files it left and
// what to do with each, in the words of the other systems' recipes. A
// program rather than a batch file, since DOSBox's shell has no FOR.
#include <cstdio>

#include "child.h"
#include "converter/exit_status.h"
#include "dos.h"
#include "dos_name.h"
#include "probe/probe_status.h"

// The refusal at the entry on a processor older than the 386, for
// function 09h.
extern "C" const char zurpa_old_processor_text[] = "CONVERT needs a 386 or later.\r\n$";

// argv[0].
char zurpa_program_name[] = "CONVERT";

namespace {

// Where ZPROBE's line goes, in the current folder, for the time CONVERT
// runs: the first of ZURPA000.$$$ to ZURPA099.$$$ that is not there yet,
// made new, so that a user's file of that name is neither emptied nor
// deleted, nor a file left by a run cut short.
constexpr char ANSWER_STEM[] = "ZURPA0";
constexpr char ANSWER_EXTENSION[] = ".$$$";
constexpr int ANSWER_NAMES = 100;
constexpr size_t ANSWER_NAME_BYTES = 13;

// CONVERT's own statuses.
constexpr int STATUS_ALL_DONE = 0;
constexpr int STATUS_FILES_LEFT = 1;
constexpr int STATUS_STOPPED = 2;

struct Programs {
    char probe[PATH_BYTES] = {};
    char zurpa[PATH_BYTES] = {};
};

// The files left: each the probe's line, then the advice under it.
struct List {
    char text[24 * 1024] = {};
    size_t used = 0;
    size_t unlisted = 0; // entries that did not fit
};

struct Run {
    Programs programs;
    List list;
    bool stopped = false;
    const char* folder = nullptr; // what a search's names are found in
    char answer_file[ANSWER_NAME_BYTES] = {};
};

// One answer of the probe: its status and its whole line.
struct Answer {
    int status = 0;
    char line[256] = {};
    size_t size = 0;
};

void say(const char* text)
{
    static_cast<void>(write_handle(1, text, length_of(text)));
}

// A Ctrl-C noted while CONVERT or ZPROBE ran: the run stops, saying how
// the file it was at is left.
bool stopped_by_break(Run& run, const char* name, const char* state)
{
    if (!run.stopped && break_seen()) {
        std::printf("Stopped by Ctrl-C: %s %s.\n", name, state);
        run.stopped = true;
    }
    return run.stopped;
}

constexpr char LEFT[] = "and the files after it are left as they were";
constexpr char CONVERTED[] = "is converted, the files after it left as they were";
constexpr char PROBED[] = "is probed, the files after it left as they were";

// How ZPROBE's line ends, after the format's name, for a file with a
// header that a zurpa run converted whole by mistake.
constexpr char CONVERTED_BY_MISTAKE[] =
    ", converted by mistake: run zurpa on it once more to restore it\r\n";

// How it ends, after the name, for a file whose parts show each form, as
// one converted in part does.
constexpr char BOTH_FORMS[] = ": cannot tell (evidence for both forms)\r\n";

bool ends_with(const char* text, size_t size, const char* end)
{
    const size_t end_size = length_of(end);
    if (size < end_size)
        return false;
    for (size_t i = 0; i < end_size; ++i) {
        if (text[size - end_size + i] != end[i])
            return false;
    }
    return true;
}

// What the recipes say of a file they leave, by the probe's answer; by
// zurpa's status for one that the probe called signed. A file converted
// by mistake is left too: one more run restores it only if that run
// ended, which only its user knows. Converting by hand a file whose parts
// show each form would turn its converted part back.
const char* probe_advice(const Answer& answer)
{
    switch (answer.status) {
    case PROBE_PART_WAY:
        return "restore it from its copy, then run this again";
    case PROBE_CANNOT_TELL:
        if (ends_with(answer.line, answer.size, BOTH_FORMS))
            return "parts show each form: restore it from its copy if it has one";
        return "play it both ways; convert by hand if signed";
    case PROBE_HEADER:
        if (ends_with(answer.line, answer.size, CONVERTED_BY_MISTAKE))
            return "run zurpa on it if that run ended; else restore it from its copy";
        return "use a program that reads its format";
    default:
        return "could not be read: check its name";
    }
}

// On DOS only the disk can fail; the words are the other systems', where
// zurpa's status 6 may also be a file another program cut, and are true
// of both.
const char* zurpa_advice(int status)
{
    if (status >= STATUS_DISK_FAILED)
        return "its bytes cannot be trusted: restore it from its copy";
    if (status == STATUS_OLD_PROCESSOR)
        return "zurpa needs a 386 or later: it is untouched";
    if (status == STATUS_IO_ERROR)
        return "zurpa failed: restore it from its copy";
    return "zurpa refused it: read-only, or in use?";
}

void list_file(List& list, const Answer& answer, const char* advice)
{
    const size_t need = answer.size + 2 + length_of(advice) + 2;
    if (list.used + need > sizeof list.text) {
        ++list.unlisted;
        return;
    }
    for (size_t i = 0; i < answer.size; ++i)
        list.text[list.used++] = answer.line[i];
    for (const char* at = "  "; *at != '\0'; ++at)
        list.text[list.used++] = *at;
    for (const char* at = advice; *at != '\0'; ++at)
        list.text[list.used++] = *at;
    list.text[list.used++] = '\r';
    list.text[list.used++] = '\n';
}

// The probe's line, read back from its file; a line of CONVERT's own when
// it printed none.
void read_answer(const Run& run, const char* name, Answer& answer)
{
    answer.size = 0;
    const uint16_t handle = open_for_reading(run.answer_file);
    if (handle != 0) {
        answer.size = read_handle(handle, answer.line, sizeof answer.line - 3);
        close_handle(handle);
    }
    while (answer.size > 0 &&
           (answer.line[answer.size - 1] == '\r' || answer.line[answer.size - 1] == '\n'))
        --answer.size;
    answer.line[answer.size] = '\0';
    if (answer.size == 0) {
        append(answer.line, sizeof answer.line - 3, name);
        append(answer.line, sizeof answer.line - 3, ": no answer from ZPROBE");
        answer.size = length_of(answer.line);
    }
    answer.line[answer.size++] = '\r';
    answer.line[answer.size++] = '\n';
    answer.line[answer.size] = '\0';
}

// Runs the program, or stops the run, saying why, when it did not run to
// its end.
bool run_program(Run& run, const char* path, const char* tail, uint16_t output, int& status)
{
    const ChildRun child = run_child(path, tail, output);
    if (!child.started) {
        std::printf("CONVERT: cannot run %s: %s.\n", path, load_error_text(child.error));
        run.stopped = true;
        return false;
    }
    if (child.ending != 0) {
        std::printf("CONVERT: %s ended by %s: stopped.\n", path,
                    child.ending == 1 ? "Ctrl-C" : "a disk error");
        run.stopped = true;
        return false;
    }
    status = child.status;
    return true;
}

// ZPROBE -- NAME, its line into the answer file and then onto the screen.
bool probe(Run& run, const char* name, Answer& answer, bool show)
{
    const uint16_t output = create_file(run.answer_file);
    if (output == 0) {
        std::printf("CONVERT: cannot write %s here: a full or read-only disk?\n", run.answer_file);
        run.stopped = true;
        return false;
    }
    char tail[PATH_BYTES + 8] = " -- ";
    append(tail, sizeof tail, name);
    const bool ran = run_program(run, run.programs.probe, tail, output, answer.status);
    close_handle(output);
    if (!ran)
        return false;
    read_answer(run, name, answer);
    if (show)
        say(answer.line);
    return true;
}

// ZURPA NAME, its line straight to CONVERT's output. A status 3 is a
// refusal, or a Ctrl-C that ZURPA held until the file was whole: the probe
// tells them apart, by whether the file is still signed.
void convert(Run& run, const char* name, const Answer& answer)
{
    char tail[PATH_BYTES + 4] = " ";
    append(tail, sizeof tail, name);
    int status = 0;
    if (!run_program(run, run.programs.zurpa, tail, 1, status))
        return;
    if (status == STATUS_OK) {
        say("\r\n");
        stopped_by_break(run, name, CONVERTED);
        return;
    }
    if (status == STATUS_NOT_FOUND) {
        Answer after;
        if (!probe(run, name, after, false))
            return;
        if (after.status != PROBE_SIGNED) {
            say("\r\n");
            say(after.line);
            run.stopped = true;
            std::printf("Stopped by Ctrl-C: %s %s.\n", name, CONVERTED);
            if (after.status != PROBE_UNSIGNED)
                list_file(run.list, after, probe_advice(after));
            return;
        }
    }
    list_file(run.list, answer, zurpa_advice(status));
    stopped_by_break(run, name, PROBED);
}

void convert_file(Run& run, const char* name)
{
    if (run.stopped)
        return;
    Answer answer;
    if (!probe(run, name, answer, true))
        return;
    if (answer.status == PROBE_SIGNED) {
        if (!stopped_by_break(run, name, LEFT))
            convert(run, name, answer);
        return;
    }
    if (answer.status != PROBE_UNSIGNED)
        list_file(run.list, answer, probe_advice(answer));
    stopped_by_break(run, name, PROBED);
}

bool same_text(const char* one, const char* other)
{
    for (; *one != '\0' && *one == *other; ++one, ++other) {
    }
    return *one == *other;
}

// False once the run has stopped: no more names are wanted. CONVERT's own
// answer file, which a pattern such as *.* matches, is passed over.
bool convert_found(const char* name, void* context)
{
    Run& run = *static_cast<Run*>(context);
    if (same_text(name, run.answer_file))
        return true;
    char path[PATH_BYTES] = {};
    if (!append(path, sizeof path, run.folder) || !append(path, sizeof path, name)) {
        std::printf("CONVERT: %s%s: the name is too long for DOS.\n", run.folder, name);
        return !run.stopped;
    }
    convert_file(run, path);
    return !run.stopped;
}

bool has_wildcard(const char* name)
{
    for (; *name != '\0'; ++name) {
        if (*name == '*' || *name == '?')
            return true;
    }
    return false;
}

// The files that match: a folder's .RAW files, or a pattern's own.
void convert_matches(Run& run, const char* pattern)
{
    // The names found carry no folder: the pattern's is put before each.
    // DOS takes '/' between folders as well as '\'.
    char folder[PATH_BYTES] = {};
    append(folder, sizeof folder, pattern);
    size_t end = 0;
    for (size_t i = 0; folder[i] != '\0'; ++i) {
        if (folder[i] == '\\' || folder[i] == '/' || folder[i] == ':')
            end = i + 1;
    }
    folder[end] = '\0';
    run.folder = folder;
    if (for_each_match(pattern, convert_found, &run) == 0 && !run.stopped)
        std::printf("No file matches %s.\n", pattern);
}

// A name that DOS would cut to 8.3 leads to another file or folder than
// the one named (DRUMSAMPLES to DRUMSAMP): not searched, and listed, as
// ZURPA and ZPROBE refuse such a name.
void leave_cut_name(Run& run, const char* argument)
{
    Answer answer;
    append(answer.line, sizeof answer.line - 2, argument);
    append(answer.line, sizeof answer.line - 2, ": a name DOS would cut to 8.3\r\n");
    answer.size = length_of(answer.line);
    say(answer.line);
    list_file(run.list, answer, "name it as DIR shows it");
}

void convert_argument(Run& run, const char* argument)
{
    if (run.stopped)
        return;
    if (!dos_keeps_name(argument)) {
        leave_cut_name(run, argument);
        return;
    }
    if (has_wildcard(argument)) {
        convert_matches(run, argument);
        return;
    }
    if (!is_folder(argument)) {
        convert_file(run, argument);
        return;
    }
    char pattern[PATH_BYTES] = {};
    const size_t length = length_of(argument);
    const char last = argument[length - 1];
    if (!append(pattern, sizeof pattern, argument) ||
        (last != '\\' && last != '/' && last != ':' && !append(pattern, sizeof pattern, "\\")) ||
        !append(pattern, sizeof pattern, "*.RAW")) {
        std::printf("CONVERT: %s: the name is too long for DOS.\n", argument);
        return;
    }
    convert_matches(run, pattern);
}

int print_list(const Run& run)
{
    if (run.list.used == 0 && run.list.unlisted == 0)
        return run.stopped ? STATUS_STOPPED : STATUS_ALL_DONE;
    say("\r\nStill to decide:\r\n");
    static_cast<void>(write_handle(1, run.list.text, run.list.used));
    if (run.list.unlisted > 0)
        std::printf("and %llu more: the list is full; name fewer at a time\n",
                    static_cast<unsigned long long>(run.list.unlisted));
    return run.stopped ? STATUS_STOPPED : STATUS_FILES_LEFT;
}

bool find_one(const char* name, const char* folder, char (&path)[PATH_BYTES])
{
    if (find_program(name, folder, path))
        return true;
    std::printf("CONVERT: no %s beside CONVERT.EXE, here or on PATH.\n", name);
    return false;
}

// Both, or a line for each that is missing.
bool find_programs(Programs& programs)
{
    char folder[PATH_BYTES];
    own_folder(folder);
    const bool probe_found = find_one("ZPROBE.EXE", folder, programs.probe);
    const bool zurpa_found = find_one("ZURPA.EXE", folder, programs.zurpa);
    return probe_found && zurpa_found;
}

// Makes the answer file, or says why not; DOS names found in a search are
// in capitals, as this one is.
bool make_answer_file(Run& run)
{
    for (int i = 0; i < ANSWER_NAMES; ++i) {
        char name[ANSWER_NAME_BYTES] = {};
        append(name, sizeof name, ANSWER_STEM);
        const char digits[] = {static_cast<char>('0' + i / 10), static_cast<char>('0' + i % 10),
                               '\0'};
        append(name, sizeof name, digits);
        append(name, sizeof name, ANSWER_EXTENSION);
        const uint16_t handle = create_new_file(name);
        if (handle != 0) {
            close_handle(handle);
            append(run.answer_file, sizeof run.answer_file, name);
            return true;
        }
        if (!name_exists(name)) {
            std::printf("CONVERT: cannot write %s here: a full or read-only disk?\n", name);
            return false;
        }
    }
    std::printf("CONVERT: ZURPA000.$$$ to ZURPA099.$$$ are all here already: delete\n"
                "those that no CONVERT is using, then run this again.\n");
    return false;
}

bool asks_for_help(int argc, char* argv[])
{
    return argc == 2 && argv[1][0] == '/' && argv[1][1] == '?' && argv[1][2] == '\0';
}

} // namespace

int main(int argc, char* argv[])
{
    if (asks_for_help(argc, argv)) {
        std::printf("usage: CONVERT [FOLDER | NAME]...\n"
                    "Converts, one at a time, the files that ZPROBE calls signed: each NAME\n"
                    "and the .RAW files of each FOLDER (the current one when none is named);\n"
                    "then lists the files it left and what to do with each.\n");
        return STATUS_ALL_DONE;
    }
    if (!release_memory()) {
        std::printf("CONVERT: DOS would not give back its memory.\n");
        return STATUS_STOPPED;
    }
    static Run run;
    if (!find_programs(run.programs))
        return STATUS_STOPPED;
    hold_break();
    if (!make_answer_file(run))
        return STATUS_STOPPED;
    if (argc < 2)
        convert_matches(run, "*.RAW");
    for (int i = 1; i < argc; ++i)
        convert_argument(run, argv[i]);
    delete_file(run.answer_file);
    return print_list(run);
}
