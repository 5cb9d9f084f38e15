# shellcheck shell=bash
# The advice texts are for the scripts that source this file.
# shellcheck disable=SC2034
# The samples the batch recipes are checked on, one for each answer of the
# probe, and what a recipe's closing list must say of each; sourced by
# tests/batch/run, tests/windows/run and tests/dos/run, so that the Linux
# loop, CONVERT.CMD and CONVERT.EXE are held to the same words.
#
# The file with an IFF header and the mixed one are answered "cannot tell"
# with a reason by a probe that does not know those answers yet, and by
# their own answer by one that does; the half-converted one "cannot tell
# (evidence for both forms)" now, and perhaps part-way by a later probe.
# Either way the recipe must leave them untouched, and list them with the
# advice that goes with the answer it got.

# What the recipes say of a file they leave, by the probe's answer.
advice_part_way='restore it from its copy, then run this again'
advice_cannot_tell='play it both ways; convert by hand if signed'
# Cannot tell, for the reason a part-converted file gets: converting it by
# hand would turn the converted part back.
advice_both_forms='parts show each form: restore it from its copy if it has one'
advice_unreadable='could not be read: check its name'
advice_header='use a program that reads its format'
advice_mistake='run zurpa on it if that run ended; else restore it from its copy'
# And by zurpa's status, for a file the probe called signed.
advice_refused='zurpa refused it: read-only, or in use?'
advice_failed='zurpa failed: restore it from its copy'
# Status 6, whether the disk failed or another program may have cut the
# file: true of both.
advice_disk='its bytes cannot be trusted: restore it from its copy'
# Status 4 where the name leads to another file after the run (Linux): an
# editor's save renamed over it, which the copy would throw away.
advice_replaced='another program replaced it during the run: probe it again'
advice_replaced_after_probe='another program replaced it after the probe: probe it again'
# zurpa ended by a signal: the Linux loop stops there.
advice_stopped='stopped here, state unknown: probe it again'

samples_flip() { LC_ALL=C tr '\000-\177\200-\377' '\200-\377\000-\177'; }

# signed.raw, unsigned.raw, cut.raw (a run cut off after its first block),
# noise.raw (cannot tell), header.raw (IFF 8SVX with a short body),
# flipped.raw (header.raw as a mistaken zurpa run leaves it), mixed.raw (a
# converted stretch in the middle), halves.raw (a gliding tone converted
# up to its middle, where the probe finds each form in parts) and
# locked.raw (signed; the caller makes zurpa refuse it); each also as
# NAME.orig in the folder given second, to compare with afterwards.
samples_make() { # folder, folder for the originals
    local to=$1 orig=$2
    mkdir -p "$to" "$orig"
    # Two tones under a swell, signed: the probe's clear case.
    LC_ALL=C awk 'BEGIN { for (i = 0; i < 200000; i++) {
        v = int(100 * (0.55 + 0.45 * sin(i / 3185)) * (0.7 * sin(i / 5.94) + 0.3 * sin(i / 1.86)))
        printf "%c", (v + 256) % 256 } }' >"$orig/signed.orig"
    samples_flip <"$orig/signed.orig" >"$orig/unsigned.orig"
    {
        head -c 65535 "$orig/signed.orig" | samples_flip
        tail -c +65536 "$orig/signed.orig"
    } >"$orig/cut.orig"
    {
        head -c 65536 "$orig/signed.orig"
        head -c 131072 "$orig/signed.orig" | tail -c 65536 | samples_flip
        tail -c +131073 "$orig/signed.orig"
    } >"$orig/mixed.orig"
    LC_ALL=C awk 'BEGIN { srand(1); for (i = 0; i < 50000; i++) printf "%c", int(rand() * 256) }' >"$orig/noise.orig"
    # FORM, 8SVX, a VHDR of 20 bytes (one-shot length, 8000 samples a
    # second, full volume) and a BODY of 100 bytes of the signed sound.
    {
        perl -e 'print "FORM", pack("N", 4 + 28 + 8 + 100), "8SVX",
            "VHDR", pack("N", 20), pack("NNNnCCN", 100, 0, 0, 8000, 1, 0, 0x10000),
            "BODY", pack("N", 100)'
        head -c 100 "$orig/signed.orig"
    } >"$orig/header.orig"
    samples_flip <"$orig/header.orig" >"$orig/flipped.orig"
    LC_ALL=C awk 'BEGIN { phase = 0; for (i = 0; i < 40000; i++) {
        phase += 0.2 + 0.15 * sin(i / 933)
        v = int(110 * (0.5 + 0.5 * sin(i / 511)) * (0.6 * sin(phase) + 0.3 * sin(2.7 * phase)))
        printf "%c", (v + 256) % 256 } }' >"$orig/halves.signed"
    {
        head -c 20000 "$orig/halves.signed" | samples_flip
        tail -c +20001 "$orig/halves.signed"
    } >"$orig/halves.orig"
    rm "$orig/halves.signed"
    cp "$orig/signed.orig" "$orig/locked.orig"
    local name
    for name in signed unsigned cut mixed noise header flipped halves locked; do
        cp "$orig/$name.orig" "$to/$name.raw"
    done
}

# Checks a recipe's output: the first run (every file but locked.raw as the
# probe has it, locked.raw refused by zurpa) or a later one. Takes the
# caller's ok, fail and the folders; the names in the list are compared
# without case, since zurpa and the DOS shell show capitals.
samples_check() { # label, folder, folder of originals, output file
    local label=$1 dir=$2 orig=$3 out=$4
    local -A answer=() advice=()
    local line name previous=
    local listing=0
    while IFS= read -r line; do
        line=${line%$'\r'}
        line=${line%"${line##*[! ]}"}
        if [[ $line == "Still to decide:" ]]; then
            listing=1
        elif ((listing)) && [[ $line == "  "* && -n $previous ]]; then
            advice[$previous]=${line#  }
            previous=
        elif ((listing)) && [[ $line == *": "* ]]; then
            name=${line%%: *}
            name=${name,,}
            answer[$name]=${line#*: }
            previous=$name
        fi
    done <"$out"

    # Converted, and so not listed; and unsigned, left alone, not listed.
    if cmp -s "$orig/unsigned.orig" "$dir/signed.raw"; then
        ok "$label: signed.raw converted"
    else
        fail "$label: signed.raw not converted"
    fi
    if cmp -s "$orig/unsigned.orig" "$dir/unsigned.raw"; then
        ok "$label: unsigned.raw left alone"
    else
        fail "$label: unsigned.raw changed"
    fi
    for name in signed.raw unsigned.raw; do
        if [[ -n ${answer[$name]+set} ]]; then fail "$label: $name listed"; else ok "$label: $name not listed"; fi
    done
    # Left untouched and listed with what to do.
    local want
    local names=(cut mixed noise header flipped halves locked) listed=7
    # Where no file can be kept from being written (DOSBox as root on a
    # file system without the immutable flag), there is none to refuse.
    if [[ -n ${samples_no_locked:-} ]]; then names=(cut mixed noise header flipped halves) listed=6; fi
    for name in "${names[@]}"; do
        if cmp -s "$orig/$name.orig" "$dir/$name.raw"; then
            ok "$label: $name.raw untouched"
        else
            fail "$label: $name.raw changed"
        fi
        case $name:${answer[$name.raw]:-} in
        *:) want= ;;
        locked:*) want=$advice_refused ;;
        *:"cannot tell (evidence for both forms)") want=$advice_both_forms ;;
        *:"cannot tell ("*")") want=$advice_cannot_tell ;;
        cut:* | mixed:* | halves:*) want=$advice_part_way ;;
        header:*) want=$advice_header ;;
        flipped:*) want=$advice_mistake ;;
        *) want= ;;
        esac
        if [[ -n ${answer[$name.raw]+set} && -n $want && ${advice[$name.raw]:-} == "$want" ]]; then
            ok "$label: $name.raw listed: ${answer[$name.raw]}: $want"
        else
            fail "$label: $name.raw listed as \"${answer[$name.raw]:-}\", \"${advice[$name.raw]:-}\""
        fi
    done
    # The answers that do not depend on what the probe has learnt since.
    [[ ${answer[cut.raw]:-} == "unsigned to byte "* ]] || fail "$label: cut.raw's answer: ${answer[cut.raw]:-}"
    [[ ${answer[noise.raw]:-} == "cannot tell (noise or no 8-bit PCM)" ]] || fail "$label: noise.raw's answer: ${answer[noise.raw]:-}"
    [[ -n ${samples_no_locked:-} || ${answer[locked.raw]:-} == "signed" ]] ||
        fail "$label: locked.raw's answer: ${answer[locked.raw]:-}"
    # Never converted, though one more run would restore it: the batch
    # cannot know whether the mistaken run ended.
    [[ ${answer[flipped.raw]:-} == "IFF 8SVX file, converted by mistake: run zurpa on it once more to restore it" ]] ||
        fail "$label: flipped.raw's answer: ${answer[flipped.raw]:-}"
    case ${answer[header.raw]:-} in
    "cannot tell ("*")" | *8SVX*) ;;
    *) fail "$label: header.raw's answer: ${answer[header.raw]:-}" ;;
    esac
    if ((${#answer[@]} == listed)); then ok "$label: $listed files listed"; else fail "$label: ${#answer[@]} files listed"; fi
}
