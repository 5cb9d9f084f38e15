// The words of zurpa-probe's answers and the status each stands for, in
// one table, from which answer_text.cc builds the line's text.
#pragma once

#include "detector/detector.h"
#include "probe/probe_status.h"

// What the line says after "NAME: FORMAT file, " of a file with a header
// that a zurpa run converted whole: the run's flip undoes itself.
inline constexpr const char* CONVERTED_HEADER =
    "converted by mistake: run zurpa on it once more to restore it";

struct VerdictWords {
    const char* first;  // the answer, or a part-way answer's first form
    const char* second; // a part-way answer's second form, else nullptr:
                        // "FIRST to byte LOW, SECOND from byte HIGH"
    int status;
    const char* reason = nullptr; // for cannot tell, why: "cannot tell (REASON)"
};

// Why a file is cannot tell, as the line says it in parentheses; the man
// page explains each phrase, and scripts may match them.
inline constexpr const char* reason_words(TellReason reason)
{
    switch (reason) {
    case TellReason::too_short:
        return "too short";
    case TellReason::constant:
        return "silence or a constant";
    case TellReason::wide:
        return "16-bit or wider PCM";
    case TellReason::not_pcm:
        return "noise or no 8-bit PCM";
    case TellReason::clipped:
        return "clipped at the rails";
    case TellReason::both_forms:
        return "evidence for both forms";
    case TellReason::quiet_in_places:
        return "too quiet in places";
    case TellReason::too_faint:
        break;
    }
    return "too faint";
}

inline constexpr VerdictWords verdict_words(const SampleVerdict& verdict)
{
    switch (verdict.form) {
    case SampleForm::signed_form:
        return {"signed", nullptr, PROBE_SIGNED};
    case SampleForm::unsigned_form:
        return {"unsigned", nullptr, PROBE_UNSIGNED};
    case SampleForm::unsigned_then_signed:
        return {"unsigned", "signed", PROBE_PART_WAY};
    case SampleForm::signed_then_unsigned:
        return {"signed", "unsigned", PROBE_PART_WAY};
    case SampleForm::mixed:
        return {"mixed signed and unsigned", nullptr, PROBE_PART_WAY};
    case SampleForm::cannot_tell:
        break;
    }
    return {"cannot tell", nullptr, PROBE_CANNOT_TELL, reason_words(verdict.reason)};
}
