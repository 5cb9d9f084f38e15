# shellcheck shell=bash
# The DOS check's FreeDOS half; sourced by tests/dos/run, whose table and
# helpers it uses. One boot runs the table and the cases that only a real
# DOS kernel shows: Ctrl-C pressed during a run, a write-protected floppy, a
# sector that fails every write, a file of 16 MiB; a second, short one a
# floppy drive with no disk in it.
# Uses and sets the caller's variables (work, root, cases, locked_here,
# freedos_pid).
# shellcheck disable=SC2154,SC2034

# mtools names what it copies out as the disk holds it, in capitals: the
# samples back in small letters, as the table's checks name them.
copy_back() { # image@@offset, folder
    mkdir -p "$2"
    mcopy -s -n -i "$1" '::*' "$2/"
    local file
    while IFS= read -r -d '' file; do
        local base=${file##*/} dir=${file%/*}
        case $base in
        *.RAW | SAMPLES | DRUMKITS) mv "$file" "$dir/${base,,}" ;;
        esac
    done < <(find "$2" -depth -mindepth 1 -print0)
}

run_freedos() {
    local f=$work/freedos
    make_table "$f"
    make_probe_table "$f"
    # A few MiB for Ctrl-C to land in, and 16 MiB, in the same pattern.
    local i
    for ((i = 0; i < 42; i++)); do cat "$work/pattern"; done >"$f/ctrlc.raw"
    truncate -s $((8 << 20)) "$f/ctrlc.raw"
    for ((i = 0; i < 2; i++)); do cat "$f/ctrlc.raw"; done >"$f/big.raw"
    cp "$f/ctrlc.raw" "$work/ctrlc.orig"
    cp "$f/big.raw" "$work/big.orig"

    # CONVERT over a whole folder: the samples in C:\CONV, the programs in
    # C:\ZBIN on the PATH, twice, each run's output redirected to a file.
    # Then in C:\BREAK a signed file of 8 MiB and a small one after it,
    # with Ctrl-C pressed during the first.
    samples_make "$f/conv" "$work/freedos-conv-orig"
    mkdir -p "$f/zbin" "$f/break"
    cp "$exe" "$root/build/dos/ZPROBE.EXE" "$root/build/dos/CONVERT.EXE" "$f/zbin/"
    for ((i = 0; i < 42; i++)); do cat "$work/freedos-conv-orig/signed.orig"; done >"$f/break/big.raw"
    cp "$work/freedos-conv-orig/signed.orig" "$f/break/zafter.raw"
    cp "$f/break/big.raw" "$work/break-big.orig"

    local c=$work/c.img d=$work/d.img
    freedos_disk "$c" 100
    (cd "$f" && mcopy -s -i "$c@@32256" ./* ::)
    mattrib -i "$c@@32256" +r ::LOCKED.RAW
    mattrib -i "$c@@32256" +r ::CONV/LOCKED.RAW

    # A write-protected floppy with two samples on it: one of whole
    # sectors, whose write DOS sends to the disk, and one of 300 bytes,
    # which DOS takes into its buffers and only the commit sends.
    head -c 100000 "$work/pattern" >"$work/wp.orig"
    head -c 300 "$work/pattern" >"$work/wp2.orig"
    mkfs.fat -C "$work/wp.img" 720 >/dev/null
    mcopy -i "$work/wp.img" "$work/wp.orig" ::WP.RAW
    mcopy -i "$work/wp.img" "$work/wp2.orig" ::WP2.RAW

    # A disk whose one file spans five blocks, with a sector in its third
    # block that fails every write: cluster 2 on, so its place is known.
    freedos_disk "$d" 40
    # The pattern is shorter than that: twice over, cut to 300,000 bytes.
    cat "$work/pattern" "$work/pattern" >"$work/bad.orig"
    truncate -s 300000 "$work/bad.orig"
    [[ $(wc -c <"$work/bad.orig") == 300000 ]] || fail "bad: the sample is not 300,000 bytes"
    mcopy -i "$d@@32256" "$work/bad.orig" ::BAD.RAW
    local bad_sector
    bad_sector=$(($(freedos_data_sector "$d") + 150000 / 512))
    # iotype: without it the rule, once a first write has set it off, fails
    # reads of the sector too.
    printf '[inject-error]\nevent = "write_aio"\niotype = "write"\nerrno = "5"\nsector = "%d"\n' \
        "$bad_sector" >"$work/bad.conf"

    {
        printf '@echo off\r\nC:\r\nBREAK ON\r\n'
        for entry in "${cases[@]}"; do
            IFS='|' read -r label args <<<"$entry"
            batch_case "$label" "$args"
        done
        probe_batch
        printf 'SET OLDPATH=%%PATH%%\r\nPATH C:\\ZBIN;%%PATH%%\r\nCD \\CONV\r\n'
        local run
        for run in 1 2; do
            printf 'CONVERT > RUN%d.OUT\r\n' "$run"
            printf 'if errorlevel %d echo %d >> RUN%d.ST\r\n' 1 1 "$run" 2 2 "$run"
        done
        printf 'CD \\BREAK\r\necho ZURPA-BREAK > COM1\r\nCONVERT > BREAK.OUT\r\n'
        printf 'if errorlevel %d echo %d >> BREAK.ST\r\n' 1 1 2 2
        printf 'CD \\\r\nPATH %%OLDPATH%%\r\n'
        printf 'echo ZURPA-CTRLC > COM1\r\n'
        batch_case ctrlc ctrlc.raw
        batch_case wp 'B:\WP.RAW'
        batch_case wp2 'B:\WP2.RAW'
        printf 'echo ZURPA-AFTER-WP > COM1\r\n'
        batch_case bad 'D:\BAD.RAW'
        batch_case big big.raw
        printf 'echo ZURPA-END > COM1\r\n'
    } >"$work/autoexec.bat"

    freedos_start "$work/autoexec.bat" \
        -drive "file=$work/wp.img,format=raw,if=floppy,index=1,readonly=on" \
        -drive "file=$c,format=raw,if=ide,index=0" \
        -drive "file=blkdebug:$work/bad.conf:$d,format=raw,if=ide,index=1"
    if ! freedos_wait_for ZURPA-BREAK 300; then
        fail "FreeDOS: the table did not finish"
        return
    fi
    # Into CONVERT's first file: ZPROBE, or ZURPA after it.
    sleep 2
    freedos_monitor "sendkey ctrl-c" >/dev/null
    if ! freedos_wait_for ZURPA-CTRLC 300; then
        fail "FreeDOS: the table did not finish"
        return
    fi
    # Into the middle of the run: 8 MiB take some seconds here.
    sleep 1
    freedos_monitor "sendkey ctrl-c" >/dev/null
    if ! freedos_wait_for ZURPA-END 300; then
        fail "FreeDOS: the batch did not finish (a prompt, or a hang)"
        return
    fi
    freedos_stop
    freedos_pid=

    local back=$work/freedos-back
    copy_back "$c@@32256" "$back"
    cd "$back" || return
    locked_here=1
    check_table
    check_probe_table

    local run status
    for run in 1 2; do
        sed 's/^/    /' "conv/RUN$run.OUT" | awk '/Still to decide/ { on = 1 } on'
        samples_check "CONVERT on FreeDOS, run $run" conv "$work/freedos-conv-orig" "conv/RUN$run.OUT"
        status=0
        [[ -f conv/RUN$run.ST ]] && status=$(grep -c . "conv/RUN$run.ST" || true)
        if [[ $status == 1 ]]; then ok "CONVERT on FreeDOS, run $run: status 1"; else fail "CONVERT on FreeDOS, run $run: status $status"; fi
    done
    if grep -q 'Done!' conv/RUN2.OUT; then
        fail "CONVERT on FreeDOS: the second run converted a file"
    else
        ok "CONVERT on FreeDOS: the second run converts nothing"
    fi
    check_break

    local line=' Reading... Converting... Writing... Done!'
    expect ctrlc "CTRLC.RAW    $line" 3
    flip <"$work/ctrlc.orig" >"$work/ctrlc.want"
    check "ctrlc: Ctrl-C during the run leaves the file wholly converted" "$work/ctrlc.want" ctrlc.raw

    # DOS's extended error says write protection: the disk took none of
    # the first write, so the file is whole and old, status 4, whether the
    # write itself or only its commit was refused.
    expect wp 'B:\\WP.RAW     Reading... Converting... Writing... Write error! 0 bytes converted.\r\n' 4
    mcopy -n -i "$work/wp.img" ::WP.RAW "$work/wp.after"
    check "wp: the write-protected sample untouched" "$work/wp.orig" "$work/wp.after"
    expect wp2 'B:\\WP2.RAW    Reading... Converting... Writing... Write error! 0 bytes converted.\r\n' 4
    mcopy -n -i "$work/wp.img" ::WP2.RAW "$work/wp2.after"
    check "wp2: the write-protected 300 bytes untouched" "$work/wp2.orig" "$work/wp2.after"
    if grep -q ZURPA-AFTER-WP "$work/com1.txt"; then
        ok "wp: the batch went on without a prompt"
    else
        fail "wp: the batch did not go on"
    fi

    # The failing sector lies in the third block: the first two are
    # converted, the rest keeps its old bytes; the put-back fails on that
    # sector too, hence status 6.
    expect bad 'D:\\BAD.RAW    Reading... Converting... Writing... Write error! 131070 bytes converted.\r\nThe disk failed: restore the file from its copy.\r\n' 6
    mcopy -n -i "$d@@32256" ::BAD.RAW "$work/bad.after"
    {
        head -c 131070 "$work/bad.orig" | flip
        tail -c +131071 "$work/bad.orig"
    } >"$work/bad.want"
    check "bad: N bytes converted, the rest old" "$work/bad.want" "$work/bad.after"

    expect big "BIG.RAW      $line" 0
    flip <"$work/big.orig" >"$work/big.want"
    check "big: 16 MiB converted exactly" "$work/big.want" big.raw
    cd "$root" || return

    # A drive that is not ready (a floppy drive with no disk in it) fails
    # the open with a critical error: the handler is already set, so it is
    # "File not found!", not a prompt.
    local e=$work/e.img
    freedos_disk "$e" 40
    mcopy -i "$e@@32256" "$exe" ::ZURPA.EXE
    {
        printf '@echo off\r\nC:\r\n'
        batch_case nodisk 'B:\NONE.RAW'
        printf 'echo ZURPA-END > COM1\r\n'
    } >"$work/autoexec.bat"
    freedos_start "$work/autoexec.bat" -drive "if=floppy,index=1" -drive "file=$e,format=raw,if=ide,index=0"
    if ! freedos_wait_for ZURPA-END 300; then
        fail "FreeDOS: an empty drive stopped the batch (a prompt, or a hang)"
        return
    fi
    freedos_stop
    freedos_pid=
    copy_back "$e@@32256" "$work/freedos-empty"
    cd "$work/freedos-empty" || return
    expect nodisk 'File not found!\r\n' 3
    cd "$root" || return
}

# CONVERT stopped by Ctrl-C in its first file: in ZPROBE, which goes on to
# its end, so that CONVERT stops before ZURPA; or in ZURPA, which holds it
# until the file is whole, so that CONVERT stops after it. Either way the
# line says which, the file after is not reached, status 2.
check_break() {
    local said status
    said=$(tr -d '\r' <break/BREAK.OUT)
    tr -d '\r' <break/BREAK.OUT | sed 's/^/    /'
    status=0
    [[ -f break/BREAK.ST ]] && status=$(grep -c . break/BREAK.ST || true)
    if [[ $said == *"Stopped by Ctrl-C: BIG.RAW and the files after it are left as they were." ]] &&
        cmp -s "$work/break-big.orig" break/big.raw; then
        ok "CONVERT on FreeDOS: Ctrl-C in ZPROBE stops it before ZURPA, BIG.RAW untouched"
    elif [[ $said == *"Stopped by Ctrl-C: BIG.RAW is converted, the files after it left as they were." ]] &&
        samples_flip <"$work/break-big.orig" | cmp -s - break/big.raw; then
        ok "CONVERT on FreeDOS: Ctrl-C in ZURPA stops it once BIG.RAW is wholly converted"
    else
        fail "CONVERT on FreeDOS: Ctrl-C: $said"
    fi
    if cmp -s "$work/freedos-conv-orig/signed.orig" break/zafter.raw && [[ $said != *ZAFTER* ]]; then
        ok "CONVERT on FreeDOS: Ctrl-C: the file after it not reached"
    else
        fail "CONVERT on FreeDOS: Ctrl-C: ZAFTER.RAW reached"
    fi
    if [[ $status == 2 ]]; then ok "CONVERT on FreeDOS: Ctrl-C: status 2"; else fail "CONVERT on FreeDOS: Ctrl-C: status $status"; fi
}
