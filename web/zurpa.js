// zurpa.html's script: the rows, the reads and writes in pieces, the
// waveform and the playback. What a file holds and how it is converted is
// decided in the WebAssembly module, from the same C++ as zurpa and
// zurpa-probe; this script moves bytes and shows the answers as given.
"use strict";

// The probe's statuses, which say what the page may do with a file; the
// answer's words come from the module and are shown as they are.
const SIGNED = 0;
const UNSIGNED = 1;
const PART_WAY = 2; // converted part-way, or pieces of both forms
const CANNOT_TELL = 3;
const CANNOT_READ = 4;
const HEADER = 6;

// Where a copy can only be built in memory before it is saved, files up to
// this size: in Chromium a 512 MiB Blob read whole failed, 256 MiB worked.
const MEMORY_COPY_LIMIT = 256 * 1024 * 1024;
// Playback takes at most this many samples from the view's start.
const PLAY_LIMIT = 8 * 1024 * 1024;
const RATES = [8363, 8000, 11025, 16726, 22050];

const canWriteInPlace =
    typeof window.showOpenFilePicker === "function" &&
    typeof FileSystemFileHandle === "function" &&
    typeof FileSystemFileHandle.prototype.createWritable === "function";
const canSaveInPieces = typeof window.showSaveFilePicker === "function";
const canSaveToFolder = typeof window.showDirectoryPicker === "function";

let module = null; // the instance's exports, once loaded
let heap = null; // its memory, as bytes

// Everything that uses the module's one piece of memory runs in turn.
let queue = Promise.resolve();
function inTurn(job) {
    const run = queue.then(job);
    queue = run.catch(() => {});
    return run;
}

function $(selector, within = document) {
    return within.querySelector(selector);
}

function announce(text) {
    $("#announce").textContent = text;
}

function formatBytes(count) {
    const exact = `${count.toLocaleString("en")} byte${count === 1 ? "" : "s"}`;
    const units = ["KiB", "MiB", "GiB", "TiB"];
    let value = count;
    let unit = "";
    for (const next of units) {
        if (value < 1024) break;
        value /= 1024;
        unit = next;
    }
    return unit ? `${exact} (${value.toFixed(value < 10 ? 1 : 0)} ${unit})` : exact;
}

async function loadModule() {
    const text = $("#zurpa-module").textContent.trim();
    const binary = Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
    const { instance } = await WebAssembly.instantiate(binary, {});
    module = instance.exports;
    if (module._initialize) module._initialize();
    heap = new Uint8Array(module.memory.buffer);
}

// Reads ahead of the piece being handled: Chromium moves a Blob's bytes
// into the page on its main thread, between the handler's turns, so with
// one read ahead the reading mostly waits for the module; with two it
// keeps up (bench/web). Each read holds one piece, so at most this many
// and the one handled are in memory at once.
const READS_AHEAD = 2;

// The bytes from start up to end of a Blob, read in pieces of at most the
// module's piece size, the next reads under way while one is handled.
async function eachPiece(blob, start, end, handle) {
    const size = module.piece_size();
    const reads = [];
    let asked = start;
    const askNext = () => {
        if (asked >= end) return;
        const read = blob.slice(asked, Math.min(asked + size, end)).arrayBuffer();
        // A read left behind by a failure ends unheard.
        read.catch(() => {});
        reads.push(read);
        asked = Math.min(asked + size, end);
    };
    for (let i = 0; i < READS_AHEAD; ++i) askNext();
    let at = start;
    while (reads.length > 0) {
        const bytes = new Uint8Array(await reads.shift());
        // The reads ahead were asked at whole pieces: a short one leaves no
        // place for the next.
        if (bytes.length !== Math.min(size, end - at)) {
            throw new DOMException("the file ended early", "NotReadableError");
        }
        askNext();
        await handle(bytes, at);
        at += bytes.length;
    }
}

function toModule(bytes) {
    heap.set(bytes, module.piece());
}

function answerText() {
    const at = module.answer_text();
    let end = at;
    while (heap[end] !== 0) ++end;
    return new TextDecoder().decode(heap.subarray(at, end));
}

// ---- The rows --------------------------------------------------------

const rows = [];

function addFile(file, handle) {
    const row = {
        file,
        handle, // a FileSystemFileHandle when the file can be written in place
        name: file.name,
        status: null,
        answer: "",
        tried: false, // converting them all tried this file
        converting: false, // a conversion of it is under way
        probed: null, // the size and time of the file the answer is about
        wave: null, // the columns of the view shown
        view: { first: 0, last: file.size },
        source: null, // the playing sound, if any
        element: $("#row-template").content.firstElementChild.cloneNode(true),
    };
    row.id = rows.length;
    rows.push(row);
    setUpRow(row);
    $("#rows").append(row.element);
    $("#rows-heading").hidden = false;
    inTurn(() => probe(row));
}

function setUpRow(row) {
    const e = row.element;
    const id = `row${row.id}`;
    e.id = id;
    // Every control's label names its file, for those who hear the page.
    for (const element of e.querySelectorAll("[data-id]")) {
        element.id = `${id}-${element.dataset.id}`;
    }
    for (const label of e.querySelectorAll("label[data-for]")) {
        label.htmlFor = `${id}-${label.dataset.for}`;
    }
    $(".name", e).textContent = row.name;
    $(".size", e).textContent = formatBytes(row.file.size);
    $(".answer", e).textContent = "probing\u2026";
    $("progress", e).setAttribute("aria-label", `Progress with ${row.name}`);
    e.setAttribute("aria-labelledby", `${id}-title`);
    const rate = $(".rate", e);
    rate.value = RATES[0];
    $(".play-signed", e).addEventListener("click", () => play(row, SIGNED));
    $(".play-unsigned", e).addEventListener("click", () => play(row, UNSIGNED));
    $(".stop", e).addEventListener("click", () => stop(row));
    $(".show", e).addEventListener("click", () => showRange(row));
    $(".zoom-in", e).addEventListener("click", () => zoom(row, 0.5));
    $(".zoom-out", e).addEventListener("click", () => zoom(row, 2));
    $(".whole", e).addEventListener("click", () => setView(row, 0, row.file.size));
    // A click on the waveform zooms in around that point; the buttons and
    // the two byte fields do the same from the keyboard.
    $("canvas", e).addEventListener("click", (event) => {
        if (row.element.getAttribute("aria-busy") === "true") return;
        const box = event.currentTarget.getBoundingClientRect();
        const { first, last } = row.view;
        const at = first + ((event.clientX - box.left) / box.width) * (last - first);
        const half = Math.max(8, (last - first) / 4);
        setView(row, at - half, at + half);
    });
    $(".anyway", e).addEventListener("change", () => updateConvert(row));
    $(".convert", e).addEventListener("click", () => convert(row));
    for (const input of [$(".from", e), $(".to", e)]) {
        input.addEventListener("keydown", (event) => {
            if (event.key === "Enter") showRange(row);
        });
    }
    updateView(row);
    updateConvert(row);
}

function setBusy(row, busy, label) {
    const progress = $("progress", row.element);
    progress.hidden = !busy;
    progress.value = 0;
    $(".progress-label", row.element).textContent = busy ? label : "";
    for (const button of row.element.querySelectorAll("button, input")) {
        button.disabled = busy || button.dataset.off === "1";
    }
    row.element.setAttribute("aria-busy", busy ? "true" : "false");
    updateAll();
}

function setProgress(row, done, total, label) {
    const progress = $("progress", row.element);
    progress.max = 1;
    progress.value = total > 0 ? done / total : 1;
    $(".progress-label", row.element).textContent =
        `${label} ${Math.floor(100 * progress.value)}%`;
}

// ---- The probe and the waveform --------------------------------------

// The probe's answer for the row's file, and the waveform of the whole
// file from the first pass.
async function probe(row) {
    // A file written since it was picked is taken anew from its handle: the
    // File taken before no longer reads.
    if (row.handle) row.file = await row.handle.getFile().catch(() => row.file);
    const { file } = row;
    const length = file.size;
    setBusy(row, true, "Probing");
    const columns = waveColumns(row, length);
    try {
        module.probe_start(length);
        // The file's ends first, for the answers that they settle.
        const headSize = Math.min(length, module.head_size());
        const tailSize = Math.min(length, module.tail_size());
        const ends = [file.slice(0, headSize).arrayBuffer(), file.slice(length - tailSize, length).arrayBuffer()];
        ends[1].catch(() => {});
        const head = new Uint8Array(await ends[0]);
        const tail = new Uint8Array(await ends[1]);
        if (head.length !== headSize || tail.length !== tailSize) {
            throw new DOMException("the file ended early", "NotReadableError");
        }
        heap.set(head, module.piece());
        heap.set(tail, module.piece() + module.head_size());
        let status = module.probe_ends(headSize, tailSize);
        const wavePointer = module.wave_start(0, length, columns);
        let pass = 0;
        let more = status < 0;
        // One pass at least, for the waveform.
        do {
            const label = pass === 0 ? "Probing" : `Probing, pass ${pass + 1}`;
            await eachPiece(file, 0, length, async (bytes, at) => {
                toModule(bytes);
                if (more) module.probe_feed(bytes.length);
                if (pass === 0) module.wave_feed(at, bytes.length);
                setProgress(row, at + bytes.length, length, label);
            });
            if (pass === 0) row.wave = heap.slice(wavePointer, wavePointer + columns * 4);
            if (more) more = module.probe_end_pass() === 1;
            ++pass;
        } while (more);
        if (status < 0) status = module.probe_answer();
        row.status = status;
        row.answer = answerText();
        row.probed = { size: file.size, lastModified: file.lastModified };
    } catch (error) {
        row.status = module.probe_unreadable();
        row.answer = answerText();
        row.readError = `${error.name}: ${error.message}`;
        row.wave = null;
    }
    row.view = { first: 0, last: length };
    setBusy(row, false);
    showAnswer(row);
    updateView(row);
    announce(`${row.name}: ${row.answer}`);
}

function showAnswer(row) {
    const e = row.element;
    $(".answer", e).textContent = row.answer;
    e.dataset.status = String(row.status);
    const kinds = {
        [SIGNED]: "signed",
        [UNSIGNED]: "unsigned",
        [PART_WAY]: "part-way",
        [CANNOT_TELL]: "cannot-tell",
        [CANNOT_READ]: "cannot-read",
        [HEADER]: "header",
    };
    e.dataset.kind = kinds[row.status] || "other";
    updateConvert(row);
    updateAll();
}

// A column per pixel, or per byte when the view holds fewer bytes than
// the canvas has pixels: then each byte is a step of its own.
function waveColumns(row, span) {
    const canvas = $("canvas", row.element);
    const width = Math.round((canvas.clientWidth || 800) * (window.devicePixelRatio || 1));
    return Math.max(1, Math.min(4096, width, span));
}

function drawWave(row) {
    const canvas = $("canvas", row.element);
    const columns = row.wave ? row.wave.length / 4 : 1;
    const ratio = window.devicePixelRatio || 1;
    canvas.width = columns;
    canvas.height = Math.round(240 * ratio);
    const g = canvas.getContext("2d");
    const style = getComputedStyle(canvas);
    const band = canvas.height / 2;
    g.fillStyle = style.getPropertyValue("--wave-background").trim() || "#fff";
    g.fillRect(0, 0, canvas.width, canvas.height);
    g.fillStyle = style.getPropertyValue("--wave-axis").trim() || "#888";
    g.fillRect(0, band / 2, canvas.width, Math.max(1, ratio));
    g.fillRect(0, band + band / 2, canvas.width, Math.max(1, ratio));
    g.fillRect(0, band - ratio, canvas.width, Math.max(1, 2 * ratio));
    if (!row.wave) return;
    const colours = [
        style.getPropertyValue("--wave-signed").trim() || "#036",
        style.getPropertyValue("--wave-unsigned").trim() || "#630",
    ];
    // Height 255, a reading's top sample, at its band's top.
    const margin = 4 * ratio;
    const scale = (band - 2 * margin) / 255;
    for (let reading = 0; reading < 2; ++reading) {
        g.fillStyle = colours[reading];
        const top = reading * band + margin;
        for (let column = 0; column < columns; ++column) {
            const low = row.wave[column * 4 + reading * 2];
            const high = row.wave[column * 4 + reading * 2 + 1];
            if (low > high) continue;
            const y = top + (255 - high) * scale;
            g.fillRect(column, y, 1, Math.max(1, (high - low) * scale));
        }
    }
}

function updateView(row) {
    const e = row.element;
    const { first, last } = row.view;
    $(".from", e).value = first;
    $(".to", e).value = last;
    $(".from", e).max = row.file.size;
    $(".to", e).max = row.file.size;
    $(".view-label", e).textContent = row.wave
        ? `Bytes ${first.toLocaleString("en")} to ${last.toLocaleString("en")} of ` +
          `${row.file.size.toLocaleString("en")}: above read as signed (Amiga), below read as ` +
          "unsigned (PC). A sample in its own form looks like sound; read the other way, it " +
          "is torn apart at every crossing of zero."
        : "No waveform: the file could not be read.";
    $("canvas", e).setAttribute(
        "aria-label",
        `Waveform of ${row.name}, bytes ${first} to ${last}, read as signed above and as ` +
            "unsigned below",
    );
    drawWave(row);
}

function setView(row, first, last) {
    const size = row.file.size;
    first = Math.max(0, Math.min(size, Math.floor(first)));
    last = Math.max(first, Math.min(size, Math.ceil(last)));
    if (last === first && size > 0) {
        last = Math.min(size, first + 1);
        first = last - 1;
    }
    return inTurn(() => drawRange(row, first, last));
}

function showRange(row) {
    const e = row.element;
    const first = Number($(".from", e).value);
    const last = Number($(".to", e).value);
    if (!Number.isFinite(first) || !Number.isFinite(last) || first >= last) {
        announce(`${row.name}: the view needs a first byte before its last`);
        return;
    }
    setView(row, first, last);
}

function zoom(row, factor) {
    const { first, last } = row.view;
    const middle = (first + last) / 2;
    const half = Math.max(8, ((last - first) * factor) / 2);
    setView(row, middle - half, middle + half);
}

async function drawRange(row, first, last) {
    const columns = waveColumns(row, last - first);
    setBusy(row, true, "Drawing");
    try {
        const wavePointer = module.wave_start(first, last, columns);
        await eachPiece(row.file, first, last, async (bytes, at) => {
            toModule(bytes);
            module.wave_feed(at, bytes.length);
            setProgress(row, at + bytes.length - first, last - first, "Drawing");
        });
        row.wave = heap.slice(wavePointer, wavePointer + columns * 4);
        row.view = { first, last };
    } catch (error) {
        announce(`${row.name}: could not read the file (${error.name})`);
    }
    setBusy(row, false);
    updateView(row);
}

// ---- Playback --------------------------------------------------------

let audio = null;

async function play(row, reading) {
    stop(row);
    const e = row.element;
    const rate = Number($(".rate", e).value);
    const said = $(".play-state", e);
    if (!Number.isFinite(rate) || rate < 3000 || rate > 192000) {
        said.textContent = "Pick a rate from 3,000 to 192,000 Hz.";
        return;
    }
    const first = row.view.first;
    const last = Math.min(row.view.last, first + PLAY_LIMIT);
    if (last <= first) {
        said.textContent = "Nothing to play: the view is empty.";
        return;
    }
    try {
        audio = audio || new AudioContext();
        const buffer = audio.createBuffer(1, last - first, rate);
        const samples = buffer.getChannelData(0);
        // The byte's sample in the reading asked for: as signed, the top
        // bit toggled gives the height from the lowest sample.
        const toggle = reading === SIGNED ? 0x80 : 0;
        await eachPiece(row.file, first, last, async (bytes, at) => {
            const base = at - first;
            for (let i = 0; i < bytes.length; ++i) {
                samples[base + i] = ((bytes[i] ^ toggle) - 128) / 128;
            }
        });
        if (audio.state === "suspended") await audio.resume();
        const source = audio.createBufferSource();
        source.buffer = buffer;
        source.connect(audio.destination);
        source.onended = () => {
            if (row.source === source) {
                row.source = null;
                said.textContent = "Played to the end.";
            }
        };
        row.source = source;
        source.start();
        const form = reading === SIGNED ? "signed (Amiga)" : "unsigned (PC)";
        const seconds = ((last - first) / rate).toFixed(1);
        said.textContent = `Playing as ${form} at ${rate} Hz: ${seconds} s from byte ${first}.`;
    } catch (error) {
        said.textContent = `Could not play: ${error.name}: ${error.message}`;
    }
}

function stop(row) {
    if (row.source) {
        const { source } = row;
        row.source = null;
        source.onended = null;
        source.stop();
        $(".play-state", row.element).textContent = "Stopped.";
    }
}

// ---- Conversion ------------------------------------------------------

// What the row's button will do, said before it is pressed.
function convertPlan(row) {
    if (row.handle) return "in-place";
    if (canSaveInPieces) return "save";
    return row.file.size <= MEMORY_COPY_LIMIT ? "download" : "too-large";
}

// A header flipped by an earlier conversion: converting once more restores
// it. The probe names it so; the page goes by the words.
function convertedByMistake(row) {
    return row.status === HEADER && row.answer.includes("converted by mistake");
}

// Cannot tell because parts show each form, as a file converted in part
// does: converting it would turn the converted part back.
function bothForms(row) {
    return row.status === CANNOT_TELL && row.answer.endsWith("(evidence for both forms)");
}

function updateConvert(row) {
    const e = row.element;
    const button = $(".convert", e);
    const anyway = $(".anyway-box", e);
    const why = $(".why", e);
    const how = $(".how", e);
    const name = row.name;
    let allowed = false;
    let reason = "";
    // Only a signed file is offered the usual conversion. Any other file is
    // converted only when the box is ticked, so that a click meant for
    // another row never turns a PC file into an Amiga one.
    const asked = row.status === UNSIGNED || row.status === CANNOT_TELL || convertedByMistake(row);
    anyway.hidden = !asked;
    button.classList.toggle("secondary", row.status !== SIGNED);
    switch (row.status) {
        case SIGNED:
            allowed = true;
            button.textContent = "Convert to unsigned (PC)";
            break;
        case UNSIGNED:
            allowed = $(".anyway", e).checked;
            $(".anyway-text", e).textContent = "Convert it to signed (Amiga) anyway";
            button.textContent = "Convert to signed (Amiga)";
            reason = allowed
                ? "Every byte will lose 128: this unsigned sample becomes signed, the Amiga's form."
                : "Already unsigned, the form PC software plays: it needs no conversion. To make " +
                  "an Amiga (signed) sample of it, tick the box.";
            break;
        case CANNOT_TELL:
            allowed = $(".anyway", e).checked;
            $(".anyway-text", e).textContent = "Convert this file anyway";
            button.textContent = "Convert anyway";
            reason = allowed
                ? "Every byte will gain 128: a signed sample becomes unsigned, an unsigned one signed."
                : bothForms(row)
                  ? "Parts of this file show each form, as in a file converted in part: " +
                    "converting it would turn the converted part back. Restore it from its " +
                    "copy if it has one."
                  : "The probe cannot tell this file's form. Look at the waveform and listen to " +
                    "both readings; if you are sure, tick the box to convert it anyway.";
            break;
        case PART_WAY:
            reason =
                "Not converted: this file is partly in one form and partly in the other. " +
                "Restore it from its copy, then convert that.";
            break;
        case HEADER:
            if (convertedByMistake(row)) {
                allowed = $(".anyway", e).checked;
                $(".anyway-text", e).textContent = "Convert it once more to restore it";
                button.textContent = "Convert once more";
                reason =
                    "This file's header was flipped by an earlier conversion. Converting it once " +
                    "more restores it, if that conversion ran to the end; if it was cut off, " +
                    "restore the file from its copy instead.";
                break;
            }
            reason =
                "Not converted: this file has a header and is not a raw sample; converting " +
                "it would garble it.";
            break;
        case CANNOT_READ:
            reason = `Not converted: the file could not be read through: ${row.readError || "a read failed"}`;
            break;
        case null:
            reason = "";
            break;
        default:
            reason = "Not converted.";
    }
    const plan = convertPlan(row);
    if (plan === "too-large") {
        allowed = false;
        reason =
            `Not converted: this browser can only save a copy built in memory, which this page ` +
            `allows for files up to ${formatBytes(MEMORY_COPY_LIMIT)}. Chromium-based browsers ` +
            "(Chrome, Edge) write any size in pieces.";
    }
    const copy = copyName(row);
    const plans = {
        "in-place": `Writes the converted bytes back into ${name}, where it lies, once you allow it.`,
        save: `Saves a converted copy: you pick where, the name ${copy} is suggested. ${name} itself is not changed.`,
        download: `Saves a converted copy named ${copy} among your downloads. The file you picked is not changed.`,
        "too-large": "",
    };
    how.textContent = allowed || asked ? plans[plan] : "";
    why.textContent = reason;
    // One conversion at a time: a second click while one is under way would
    // turn the file back.
    if (row.converting || allRunning) allowed = false;
    button.hidden = !(allowed || asked || row.converting || allRunning);
    button.dataset.off = allowed ? "0" : "1";
    button.disabled = !allowed;
}

// A copy's suggested name says the form it is saved in, so that it is not
// mistaken for the file it was made from: the .s8 and .u8 endings that
// SoX and others read as the form swap; any other name gains a word before
// its ending. A file whose form the probe could not tell is only "flipped".
function copyName(row) {
    const { name } = row;
    const dot = name.lastIndexOf(".");
    const stem = dot > 0 ? name.slice(0, dot) : name;
    const ending = dot > 0 ? name.slice(dot) : "";
    const swaps = { SIGNED: [".s8", ".u8"], UNSIGNED: [".u8", ".s8"] };
    const swap = row.status === SIGNED ? swaps.SIGNED : row.status === UNSIGNED ? swaps.UNSIGNED : null;
    if (swap && ending.toLowerCase() === swap[0]) {
        const upper = ending === ending.toUpperCase();
        return stem + (upper ? swap[1].toUpperCase() : swap[1]);
    }
    const word = { [SIGNED]: "-unsigned", [UNSIGNED]: "-signed" }[row.status] || "-flipped";
    return stem + word + ending;
}

async function convert(row) {
    if (row.converting || allRunning) return undefined;
    stop(row);
    const plan = convertPlan(row);
    const result = $(".result", row.element);
    result.textContent = "";
    // Asking to convert a file that the probe did not call signed holds for
    // one click.
    $(".anyway", row.element).checked = false;
    row.converting = true;
    updateConvert(row);
    try {
        if (plan === "in-place") return await convertInPlace(row, result);
        if (plan === "save") return await saveInPieces(row, result);
        if (plan === "download") return await inTurn(() => download(row, result));
        return undefined;
    } finally {
        row.converting = false;
        updateConvert(row);
    }
}

// Writes handed to the browser and not yet done while the next piece is
// read and flipped: each holds one piece's copy.
const WRITES_AHEAD = 2;

// Reads the file in pieces, flips each in the module, and hands it on; the
// writes finish in the order given, and all before this returns.
async function flipPieces(row, file, label, put) {
    const writing = [];
    await eachPiece(file, 0, file.size, async (bytes, at) => {
        toModule(bytes);
        module.flip(bytes.length);
        const done = Promise.resolve(put(heap.slice(module.piece(), module.piece() + bytes.length), at)).then(() =>
            setProgress(row, at + bytes.length, file.size, label));
        // A write after a failed one ends unheard: the first failure is the one told.
        done.catch(() => {});
        writing.push(done);
        if (writing.length >= WRITES_AHEAD) await writing.shift();
    });
    for (const done of writing) await done;
}

// Whether the page may write the row's file, asked of the user where it
// has not been allowed yet; the refusal is told in the row.
async function mayWrite(row, result) {
    try {
        const options = { mode: "readwrite" };
        if ((await row.handle.queryPermission(options)) !== "granted" &&
            (await row.handle.requestPermission(options)) !== "granted") {
            result.textContent = `Not converted: the page may not write ${row.name}. Nothing was changed.`;
            return false;
        }
    } catch (error) {
        result.textContent = `Not converted: ${error.name}: ${error.message}. Nothing was changed.`;
        return false;
    }
    return true;
}

// Converts the file where it lies; true once the new bytes are in it.
async function convertInPlace(row, result, allowed) {
    const { handle } = row;
    if (!(allowed ?? (await mayWrite(row, result)))) return false;
    const done = await inTurn(async () => {
        setBusy(row, true, "Converting");
        let writable = null;
        let converted = false;
        try {
            const file = await handle.getFile();
            // The answer is about the file as it was probed. Changed since
            // (converted in another row naming the same file, by another
            // program, or by a click before this one), it may now be in the
            // other form: it is probed again instead.
            const { probed } = row;
            if (!probed || file.size !== probed.size || file.lastModified !== probed.lastModified) {
                result.textContent =
                    `Not converted: ${row.name} changed since it was probed. It is probed again; ` +
                    "convert it once its new answer is shown.";
                return false;
            }
            // Chromium's writable stream fills a copy beside the file and
            // swaps it in at close: the file is whole in its old form until
            // then, and in its new form after.
            writable = await handle.createWritable({ keepExistingData: false });
            await flipPieces(row, file, "Converting", (bytes, at) =>
                writable.write({ type: "write", position: at, data: bytes }));
            await writable.close();
            writable = null;
            row.file = await handle.getFile();
            result.textContent = `Done: ${row.name} is converted where it lies.`;
            converted = true;
        } catch (error) {
            if (writable) await writable.abort().catch(() => {});
            result.textContent =
                `Not converted: ${error.name}: ${error.message}. ${row.name} is as it was. ` +
                "The browser writes a whole new copy beside the file and swaps it in at the end, " +
                "so the disk needs free space for one more copy of the file.";
        }
        setBusy(row, false);
        return converted;
    });
    announce(`${row.name}: ${result.textContent}`);
    // The file's new form, told by the probe again, in every row that names
    // it.
    for (const other of await rowsOfTheSameFile(row)) await inTurn(() => probe(other));
    return done;
}

// The row and every other row whose handle leads to the same file.
async function rowsOfTheSameFile(row) {
    const same = [row];
    for (const other of rows) {
        if (other === row || !other.handle) continue;
        if (await row.handle.isSameEntry(other.handle).catch(() => false)) same.push(other);
    }
    return same;
}

// Saves a converted copy where the user picks, or into the file handle
// given; true once the copy is whole.
async function saveInPieces(row, result, given) {
    let target = given;
    if (!target) {
        try {
            target = await window.showSaveFilePicker({ suggestedName: copyName(row) });
        } catch (error) {
            result.textContent =
                error.name === "AbortError" ? "Not saved: no place was picked." : `Not saved: ${error.name}: ${error.message}`;
            return false;
        }
    }
    const saved = await inTurn(async () => {
        setBusy(row, true, "Saving a converted copy");
        let writable = null;
        let whole = false;
        try {
            writable = await target.createWritable();
            await flipPieces(row, row.file, "Saving a converted copy", (bytes, at) =>
                writable.write({ type: "write", position: at, data: bytes }));
            await writable.close();
            writable = null;
            result.textContent = `Done: a converted copy of ${row.name} is saved as ${target.name}.`;
            whole = true;
        } catch (error) {
            if (writable) await writable.abort().catch(() => {});
            result.textContent =
                `Not saved: ${error.name}: ${error.message}. The browser writes the copy beside ` +
                "its place and swaps it in at the end: the disk needs free space for the copy.";
        }
        setBusy(row, false);
        return whole;
    });
    announce(`${row.name}: ${result.textContent}`);
    return saved;
}

// A new file of the copy's name in the folder picked for them all; an
// existing file of that name is left alone and the copy is not saved.
async function copyInFolder(row, result, folder) {
    const name = copyName(row);
    try {
        await folder.getFileHandle(name);
        result.textContent = `Not saved: ${name} is already in that folder, and is left as it is.`;
        return false;
    } catch (error) {
        if (error.name !== "NotFoundError") {
            result.textContent = `Not saved: ${error.name}: ${error.message}`;
            return false;
        }
    }
    let target;
    try {
        target = await folder.getFileHandle(name, { create: true });
    } catch (error) {
        result.textContent = `Not saved: ${error.name}: ${error.message}`;
        return false;
    }
    return saveInPieces(row, result, target);
}

async function download(row, result) {
    setBusy(row, true, "Making a converted copy");
    let saved = false;
    try {
        const parts = [];
        await flipPieces(row, row.file, "Making a converted copy", async (bytes) => {
            parts.push(bytes);
        });
        const blob = new Blob(parts, { type: "application/octet-stream" });
        const url = URL.createObjectURL(blob);
        const link = document.createElement("a");
        link.href = url;
        link.download = copyName(row);
        link.hidden = true;
        document.body.append(link);
        link.click();
        link.remove();
        setTimeout(() => URL.revokeObjectURL(url), 60000);
        result.textContent = `Done: a converted copy named ${link.download} is among your downloads.`;
        saved = true;
    } catch (error) {
        result.textContent = `Not saved: ${error.name}: ${error.message}`;
    }
    setBusy(row, false);
    announce(`${row.name}: ${result.textContent}`);
    return saved;
}

// ---- All files at once -----------------------------------------------

// What to do with each file that converting them all leaves, in the words
// of the command-line recipes' list.
const STILL_WHAT = {
    [PART_WAY]: "restore it from its copy, then convert that",
    [CANNOT_TELL]: "play it both ways; convert it by hand if it sounds right as signed",
    [CANNOT_READ]: "could not be read: check the file and pick it again",
    [HEADER]: "use a program that reads its format",
};

let allRunning = false;

function rowBusy(row) {
    return row.status === null || row.element.getAttribute("aria-busy") === "true";
}

function updateAll() {
    $("#all").hidden = rows.length < 2;
    const signed = rows.filter((row) => row.status === SIGNED);
    const plans = signed.map(convertPlan);
    const places = plans.filter((plan) => plan === "in-place").length;
    const copies = plans.filter((plan) => plan === "save" || plan === "download").length;
    const where = canSaveToFolder
        ? "saved in one folder that you pick"
        : canSaveInPieces
          ? "each saved where you pick"
          : "among your downloads";
    const parts = [];
    if (places > 0) parts.push(`${places} where ${places === 1 ? "it lies" : "they lie"}`);
    if (copies > 0) parts.push(`${copies} as ${copies === 1 ? "a converted copy" : "converted copies"} ${where}`);
    const tooLarge = signed.length - places - copies;
    if (tooLarge > 0) parts.push(`${tooLarge} too large for a copy in this browser, left`);
    $("#all-how").textContent =
        signed.length === 0
            ? "No file here is signed: there is nothing to convert."
            : `Converts the ${signed.length === 1 ? "file" : `${signed.length} files`} that the probe ` +
              `calls signed: ${parts.join(", ")}. Every other file is left as it is, and listed ` +
              "with what to do.";
    $("#convert-all").disabled = allRunning || signed.length === 0 || rows.some(rowBusy);
}

// The files that converting them all left, with what to do with each: all
// but those it converted and those already unsigned.
function showStill(converted) {
    const list = $("#still");
    list.replaceChildren();
    for (const row of rows) {
        if (converted.has(row)) continue;
        let what = convertedByMistake(row)
            ? "converted by mistake: convert it once more to restore it, or restore it from its copy if that conversion was cut off"
            : bothForms(row)
              ? "parts show each form: restore it from its copy if it has one"
              : STILL_WHAT[row.status];
        if (row.status === SIGNED || (row.status === UNSIGNED && row.tried)) {
            what = $(".result", row.element).textContent || "not converted";
        } else if (row.status === UNSIGNED) {
            continue;
        }
        const item = document.createElement("li");
        const line = document.createElement("span");
        line.textContent = `${row.name}: ${row.answer}`;
        const advice = document.createElement("span");
        advice.className = "still-what";
        advice.textContent = what || "not converted";
        item.append(line, advice);
        list.append(item);
    }
    $("#still-box").hidden = list.children.length === 0;
    return list.children.length;
}

// The signed rows, one per file: a file picked twice for converting in
// place is converted once, and its other rows probed again after.
async function signedFiles() {
    const chosen = [];
    for (const row of rows) {
        if (row.status !== SIGNED) continue;
        let twice = false;
        for (const earlier of chosen) {
            if (row.handle && earlier.handle && (await row.handle.isSameEntry(earlier.handle).catch(() => false))) {
                twice = true;
                break;
            }
        }
        if (!twice) chosen.push(row);
    }
    return chosen;
}

async function convertAll() {
    if (allRunning) return;
    allRunning = true;
    for (const row of rows) updateConvert(row);
    updateAll();
    const chosen = await signedFiles();
    const converted = new Set();
    for (const row of rows) row.tried = false;
    for (const row of chosen) {
        stop(row);
        row.tried = true;
        $(".result", row.element).textContent = "";
    }
    // Every permission and the folder first, while the click still counts
    // as the user's own.
    const allowed = new Map();
    for (const row of chosen.filter((r) => convertPlan(r) === "in-place")) {
        allowed.set(row, await mayWrite(row, $(".result", row.element)));
    }
    let folder = null;
    let noFolder = "";
    if (canSaveToFolder && chosen.some((row) => convertPlan(row) === "save")) {
        try {
            folder = await window.showDirectoryPicker({ mode: "readwrite" });
        } catch (error) {
            noFolder =
                error.name === "AbortError" ? "Not saved: no folder was picked." : `Not saved: ${error.name}: ${error.message}`;
        }
    }
    for (const row of chosen) {
        const result = $(".result", row.element);
        const plan = convertPlan(row);
        let done = false;
        if (plan === "in-place") {
            done = await convertInPlace(row, result, allowed.get(row));
        } else if (plan === "save" && folder) {
            done = await copyInFolder(row, result, folder);
        } else if (plan === "save" && noFolder) {
            result.textContent = noFolder;
        } else if (plan === "save") {
            done = await saveInPieces(row, result);
        } else if (plan === "download") {
            done = await inTurn(() => download(row, result));
        } else {
            result.textContent = $(".why", row.element).textContent;
        }
        if (done) converted.add(row);
    }
    allRunning = false;
    for (const row of rows) updateConvert(row);
    const left = showStill(converted);
    $("#all-result").textContent =
        `Converted ${converted.size} of ${chosen.length} signed file${chosen.length === 1 ? "" : "s"}; ` +
        `${left} file${left === 1 ? "" : "s"} still to decide.`;
    announce($("#all-result").textContent);
    updateAll();
}

// ---- Picking files ---------------------------------------------------

async function pickInPlace() {
    let handles;
    try {
        handles = await window.showOpenFilePicker({ multiple: true });
    } catch (error) {
        if (error.name !== "AbortError") announce(`Could not open: ${error.name}: ${error.message}`);
        return;
    }
    for (const handle of handles) addFile(await handle.getFile(), handle);
}

async function dropped(event) {
    event.preventDefault();
    $("#drop").classList.remove("over");
    const items = [...event.dataTransfer.items].filter((item) => item.kind === "file");
    // Chromium hands over a handle for each dropped file, which it may
    // write to once allowed; elsewhere, the file alone.
    const taken = items.map((item) =>
        canWriteInPlace && item.getAsFileSystemHandle ? item.getAsFileSystemHandle() : null);
    const files = items.map((item) => item.getAsFile());
    for (let i = 0; i < items.length; ++i) {
        const handle = taken[i] ? await taken[i].catch(() => null) : null;
        if (handle && handle.kind === "file") addFile(await handle.getFile(), handle);
        else if (files[i]) addFile(files[i], null);
    }
}

function describeBrowser() {
    const mode = $("#mode");
    if (canWriteInPlace) {
        mode.textContent =
            "In this browser, files you pick with \u201cChoose files to convert in place\u201d " +
            "or drop here are converted where they lie, once you allow the page to write them. " +
            "Files picked with the other button are left as they are: a converted copy is " +
            "saved where you choose.";
        $("#open").hidden = false;
    } else if (canSaveInPieces) {
        mode.textContent =
            "In this browser the page saves a converted copy where you choose; the file you " +
            "picked is not changed.";
    } else {
        mode.textContent =
            "In this browser the page saves a converted copy among your downloads, built in " +
            `memory first, for files up to ${formatBytes(MEMORY_COPY_LIMIT)}; the file you ` +
            "picked is not changed. Chromium-based browsers (Chrome, Edge) can convert files " +
            "in place, of any size.";
    }
}

async function start() {
    describeBrowser();
    const rates = $("#rates");
    for (const rate of RATES) {
        const option = document.createElement("option");
        option.value = rate;
        rates.append(option);
    }
    try {
        await loadModule();
    } catch (error) {
        $("#mode").textContent =
            "This browser could not start the page's WebAssembly module, which needs " +
            "WebAssembly's 128-bit vectors (Chrome and Edge 91 or later, Firefox 89, Safari " +
            `16.4): ${error.name}: ${error.message}`;
        return;
    }
    const input = $("#files");
    input.disabled = false;
    input.addEventListener("change", () => {
        for (const file of input.files) addFile(file, null);
        input.value = "";
    });
    $("#open").addEventListener("click", pickInPlace);
    $("#convert-all").addEventListener("click", convertAll);
    const drop = $("#drop");
    drop.addEventListener("dragover", (event) => {
        event.preventDefault();
        drop.classList.add("over");
    });
    drop.addEventListener("dragleave", () => drop.classList.remove("over"));
    drop.addEventListener("drop", dropped);
    window.addEventListener("resize", () => {
        for (const row of rows) drawWave(row);
    });
    document.body.dataset.ready = "1";
}

start();
