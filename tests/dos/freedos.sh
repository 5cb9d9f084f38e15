# shellcheck shell=bash
# Booting FreeDOS in qemu for the DOS check and the DOS benchmark; sourced,
# not run. The boot floppy is not the project's: its path comes from
# ZURPA_FREEDOS_IMAGE. A boot copies it, puts a batch file in as
# AUTOEXEC.BAT, runs qemu with no display, its COM1 in a file on the host and
# its monitor on a socket, and waits for the batch to echo ZURPA-END to COM1.
#
# Needs: work (a scratch folder).
# Uses the caller's work variable.
# shellcheck disable=SC2154

freedos_install() {
    need qemu-system-i386 qemu-system-x86
    need mcopy mtools
    need mkfs.fat dosfstools
    need sfdisk fdisk
    need python3 python3
    install_missing freedos
}

# A hard disk image that this kernel reads: whole cylinders of 16 heads x 63
# sectors, one FAT16 partition of type 6 from sector 63. Files go in and out
# with mcopy -i IMAGE@@32256.
freedos_disk() { # image, cylinders
    local image=$1 cylinders=$2
    dd if=/dev/zero of="$image" bs=516096 count="$cylinders" status=none
    echo 'start=63, type=6' | sfdisk -q "$image"
    mkfs.fat -F 16 --offset 63 -h 63 -g 16/63 "$image" $(((cylinders * 16 * 63 - 63) / 2)) >/dev/null
}

# The first sector of the data area of a disk made by freedos_disk, counted
# from the start of the image: where cluster 2, the first file's first
# cluster, begins.
freedos_data_sector() { # image
    python3 - "$1" <<'PY'
import struct, sys
with open(sys.argv[1], "rb") as disk:
    disk.seek(63 * 512)
    boot = disk.read(512)
reserved, fats, root_entries = struct.unpack_from("<HBH", boot, 14)
fat_sectors = struct.unpack_from("<H", boot, 22)[0]
print(63 + reserved + fats * fat_sectors + root_entries * 32 // 512)
PY
}

# Sends one command to the qemu monitor and prints its answer.
freedos_monitor() { # command
    python3 - "$work/monitor.sock" "$1" <<'PY'
import socket, sys, time
s = socket.socket(socket.AF_UNIX)
s.connect(sys.argv[1])
s.settimeout(2)
answer = b""
try:
    answer += s.recv(65536)
    s.sendall(sys.argv[2].encode() + b"\n")
    time.sleep(0.3)
    while True:
        chunk = s.recv(65536)
        if not chunk:
            break
        answer += chunk
except OSError:
    pass
sys.stdout.write(answer.decode("latin-1"))
PY
}

# The text on the emulated screen, read from video memory through the
# monitor: where a prompt shows, since the batch's own text goes to files.
freedos_screen() {
    freedos_monitor "xp /2000hx 0xb8000" | python3 -c '
import re, sys
cells = [int(v, 16) for v in re.findall(r"0x([0-9a-f]{4})\b", sys.stdin.read())]
text = "".join(chr(c & 0xFF) if 32 <= (c & 0xFF) < 127 else " " for c in cells)
for row in range(0, len(text), 80):
    line = text[row:row + 80].rstrip()
    if line:
        print("    | " + line)
'
}

# Starts qemu on a copy of the floppy with the batch as AUTOEXEC.BAT, in the
# background; extra arguments are more qemu options. COM1 goes to
# $work/com1.txt.
freedos_start() { # batch file, qemu options...
    local batch=$1
    shift
    cp "$ZURPA_FREEDOS_IMAGE" "$work/boot.img"
    chmod u+w "$work/boot.img"
    mcopy -o -i "$work/boot.img" "$batch" ::AUTOEXEC.BAT
    rm -f "$work/com1.txt" "$work/monitor.sock"
    : >"$work/com1.txt"
    qemu-system-i386 -m 16 -display none -no-reboot -boot a \
        -drive "file=$work/boot.img,format=raw,if=floppy,index=0" \
        -serial "file:$work/com1.txt" -monitor "unix:$work/monitor.sock,server,nowait" \
        "$@" >"$work/qemu.log" 2>&1 &
    freedos_pid=$!
}

# Waits until COM1 holds the line, for at most the seconds given; on time
# out shows the screen, stops qemu and fails.
freedos_wait_for() { # text, seconds
    local text=$1 limit=$2 start=$SECONDS
    while ! grep -q "$text" "$work/com1.txt" 2>/dev/null; do
        if ! kill -0 "$freedos_pid" 2>/dev/null; then
            echo "freedos: qemu ended before \"$text\""
            cat "$work/qemu.log"
            return 1
        fi
        if ((SECONDS - start >= limit)); then
            echo "freedos: no \"$text\" on COM1 after $limit s; the screen:"
            freedos_screen || true
            freedos_stop
            return 1
        fi
        sleep 0.1
    done
}

freedos_stop() {
    freedos_monitor quit >/dev/null 2>&1 || true
    wait "$freedos_pid" 2>/dev/null || true
}
