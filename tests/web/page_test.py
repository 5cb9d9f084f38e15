"""zurpa.html in headless Chromium, against the native zurpa and zurpa-probe.

Two runs of the page. From file://, as browsers without the File System
Access API see it (the two pickers taken away before the page loads): a
table of files given to its file input, each answer compared with
zurpa-probe's words after ": ", each converted copy saved among the
downloads compared with what zurpa makes, what is refused refused with the
reason shown, the waveform drawn in both readings, both readings played.
From http://127.0.0.1 (the Origin Private File System throws SecurityError
on file://): files in the origin's private file system handed to the page
as the open picker would, converted where they lie; and copies saved
through the save picker, a large sparse file among them. In both runs no
request leaves the page and nothing breaks its security policy.

Usage: page_test.py PAGE ZURPA ZURPA_PROBE SOURCE_DIR
Prints "ok"/"FAIL" lines and exits 1 on any failure.
"""

import base64
import functools
import gzip
import io
import hashlib
import http.server
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import zipfile

from selenium import webdriver
from selenium.common.exceptions import TimeoutException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

PAGE, ZURPA, PROBE, SOURCE = (os.path.abspath(a) for a in sys.argv[1:5])
BLOCK = 65535
failures = []


def check(condition, label, detail=""):
    if condition:
        print(f"ok    {label}")
    else:
        print(f"FAIL  {label}{': ' + detail if detail else ''}")
        failures.append(label)
    return condition


# ---- The files --------------------------------------------------------


def sound(size):
    """Two tones under a slow swell, signed, as tests/sound_sample.h makes them."""
    out = bytearray(size)
    for i in range(size):
        swell = 0.55 + 0.45 * math.sin(2 * math.pi * i / 20011.0)
        tone = 0.7 * math.sin(2 * math.pi * i / 37.3) + 0.3 * math.sin(2 * math.pi * i / 11.7)
        out[i] = round(100.0 * swell * tone) & 0xFF
    return bytes(out)


def gliding(size):
    """A tone gliding up and down under a swell, signed, as the batch
    recipes' samples make it: converted up to its middle, the probe finds
    each form in parts of it."""
    out = bytearray(size)
    phase = 0.0
    for i in range(size):
        phase += 0.2 + 0.15 * math.sin(i / 933)
        out[i] = int(110 * (0.5 + 0.5 * math.sin(i / 511)) * (0.6 * math.sin(phase) + 0.3 * math.sin(2.7 * phase))) & 0xFF
    return bytes(out)


def noise(size):
    out = bytearray(size)
    state = 12345
    for i in range(size):
        state = (state * 1103515245 + 12345) & 0xFFFFFFFF
        out[i] = state >> 24
    return bytes(out)


def flip(data):
    return bytes(b ^ 0x80 for b in data)


def chunk(tag, body):
    pad = b"\0" if len(body) % 2 else b""
    return tag + len(body).to_bytes(4, "big") + body + pad


def headers(body):
    """The same sound behind each kind of header a sample file may carry."""
    u8 = flip(body)
    vhdr = len(body).to_bytes(4, "big") + bytes(8) + (8363).to_bytes(2, "big") + b"\1\0" + (65536).to_bytes(4, "big")
    svx = chunk(b"FORM", b"8SVX" + chunk(b"VHDR", vhdr) + chunk(b"BODY", body))
    comm = (1).to_bytes(2, "big") + len(body).to_bytes(4, "big") + (8).to_bytes(2, "big")
    comm += bytes.fromhex("400CA2C8000000000000")  # 10409 Hz, 80-bit extended
    aiff = chunk(b"FORM", b"AIFF" + chunk(b"COMM", comm) + chunk(b"SSND", bytes(8) + body))
    fmt = (1).to_bytes(2, "little") + (1).to_bytes(2, "little") + (8363).to_bytes(4, "little")
    fmt += (8363).to_bytes(4, "little") + (1).to_bytes(2, "little") + (8).to_bytes(2, "little")
    riff = b"WAVE" + b"fmt " + len(fmt).to_bytes(4, "little") + fmt + b"data" + len(u8).to_bytes(4, "little") + u8
    wav = b"RIFF" + len(riff).to_bytes(4, "little") + riff
    voc = b"Creative Voice File\x1a" + (26).to_bytes(2, "little") + (0x010A).to_bytes(2, "little")
    voc += (0x1129).to_bytes(2, "little")
    voc += b"\x01" + (len(u8) + 2).to_bytes(3, "little") + bytes([256 - 1000000 // 8363, 0]) + u8 + b"\0"
    au = b".snd" + (24).to_bytes(4, "big") + len(body).to_bytes(4, "big") + (2).to_bytes(4, "big")
    au += (8363).to_bytes(4, "big") + (1).to_bytes(4, "big") + body
    # Archives: a ZIP is told by its last bytes, its directory's end.
    packed = io.BytesIO()
    with zipfile.ZipFile(packed, "w") as archive:
        archive.writestr(zipfile.ZipInfo("voice.s8", (2024, 1, 1, 0, 0, 0)), body)
    return {"voice.8svx": svx, "voice.aiff": aiff, "voice.wav": wav, "voice.voc": voc, "voice.au": au,
            "voice.zip": packed.getvalue(), "voice.s8.gz": gzip.compress(body, mtime=0)}


# The name each converted copy is saved under: the .s8 and .u8 endings swap
# with the form, other names say the new form, or "flipped" where the probe
# could not tell it.
COPY_NAMES = {
    "ping.s8": "ping.u8",
    "tones.s8": "tones.u8",
    "tones.u8": "tones.s8",
    "KICK": "KICK-unsigned",
    "LOUD.S8": "LOUD.U8",
    "noise.raw": "noise-flipped.raw",
    "halves.raw": "halves-flipped.raw",
    "empty.raw": "empty-flipped.raw",
    "large.raw": "large-unsigned.raw",  # mostly a hole: signed by its sound
}

LARGE_SIZE = 600 * 1024 * 1024  # past the 512 MiB that a whole-Blob read failed on
LARGE_SOUND_AT = 300 * 1024 * 1024
VANISHING = "vanishing.raw"


def make_files(folder):
    """Writes the table's files; returns their names in table order."""
    tones = sound(8 * BLOCK)
    cut = flip(tones[: 3 * BLOCK]) + tones[3 * BLOCK :]  # a run cut off after three blocks
    back = tones[: 3 * BLOCK] + flip(tones[3 * BLOCK :])  # turned back part-way
    # Blocks of both forms by turns: no one cut explains it.
    mixed = b"".join(tones[i : i + BLOCK] if i // BLOCK % 2 == 0 else flip(tones[i : i + BLOCK])
                     for i in range(0, len(tones), BLOCK))
    with open(os.path.join(SOURCE, "examples", "ping.s8"), "rb") as f:
        ping = f.read()
    files = {
        "ping.s8": ping,
        "tones.s8": tones,
        "tones.u8": flip(tones),
        "cut-off.raw": cut,
        "turned-back.raw": back,
        "mixed.raw": mixed,
        "noise.raw": noise(100000),
        "halves.raw": flip(gliding(40000)[:20000]) + gliding(40000)[20000:],
        "empty.raw": b"",
        "KICK": tones[:BLOCK],  # an Amiga name: no ending
        "LOUD.S8": tones[BLOCK : 2 * BLOCK],
    }
    files.update(headers(tones[:40000]))
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    # Mostly a hole: the sound lies in its middle.
    with open(os.path.join(folder, "large.raw"), "wb") as f:
        f.truncate(LARGE_SIZE)
        f.seek(LARGE_SOUND_AT)
        f.write(tones)
    # Gone once picked, before the page comes to read it (large.raw's
    # probe comes first): it cannot be read.
    with open(os.path.join(folder, VANISHING), "wb") as f:
        f.write(tones[:BLOCK])
    return list(files) + ["large.raw", VANISHING]


def probe_answer(folder, name):
    """zurpa-probe's words after ": " and its status."""
    run = subprocess.run([PROBE, name], cwd=folder, capture_output=True, text=True)
    return run.stdout.rstrip("\n").split(": ", 1)[1], run.returncode


def zurpa_output(folder, name, into):
    """What zurpa makes of the file: run on a copy."""
    target = os.path.join(into, name)
    shutil.copyfile(os.path.join(folder, name), target)
    run = subprocess.run([ZURPA, name], cwd=into, capture_output=True, text=True)
    if run.returncode != 0:
        raise RuntimeError(f"zurpa on {name}: {run.returncode} {run.stdout}")
    return target


def windows_digest(path, size):
    """SHA-256 of the bytes at the start, around the sound and at the end."""
    spans = [(0, 1 << 20), (LARGE_SOUND_AT - 4096, LARGE_SOUND_AT + 8 * BLOCK + 4096), (size - (1 << 20), size)]
    out = []
    with open(path, "rb") as f:
        for start, end in spans:
            f.seek(start)
            out.append(hashlib.sha256(f.read(end - start)).hexdigest())
    return spans, out


# ---- The browser ------------------------------------------------------


def browser(downloads):
    options = webdriver.ChromeOptions()
    options.binary_location = os.environ.get("ZURPA_CHROMIUM", "/usr/bin/chromium")
    for argument in ["--headless=new", "--no-sandbox", "--disable-gpu", "--window-size=1200,1600",
                     "--autoplay-policy=no-user-gesture-required", "--disable-dev-shm-usage",
                     "--no-first-run", "--no-default-browser-check"]:
        options.add_argument(argument)
    options.add_experimental_option("prefs", {
        "download.default_directory": downloads,
        "download.prompt_for_download": False,
    })
    options.set_capability("goog:loggingPrefs", {"performance": "ALL", "browser": "ALL"})
    service = Service(os.environ.get("ZURPA_CHROMEDRIVER", "/usr/bin/chromedriver"))
    driver = webdriver.Chrome(service=service, options=options)
    driver.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
    # Violations of the page's policy, seen from outside it.
    driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": """
        window.__violations = [];
        document.addEventListener("securitypolicyviolation",
            (e) => window.__violations.push(e.violatedDirective + " " + e.blockedURI));
    """})
    return driver


def load(driver, url):
    driver.get(url)
    WebDriverWait(driver, 30).until(lambda d: d.execute_script("return document.body.dataset.ready === '1'"))


def rows_done(driver, count, timeout):
    """Waits until count rows carry an answer and none is busy."""
    try:
        WebDriverWait(driver, timeout, poll_frequency=0.2).until(lambda d: d.execute_script(
            "const rows = document.querySelectorAll('#rows > li');"
            "return rows.length === arguments[0] && [...rows].every("
            "(r) => r.dataset.status !== undefined && r.getAttribute('aria-busy') !== 'true');", count))
        return True
    except TimeoutException:
        return False


def row_state(driver):
    return driver.execute_script("""
        return [...document.querySelectorAll('#rows > li')].map((r) => ({
            name: r.querySelector('.name').textContent,
            answer: r.querySelector('.answer').textContent,
            title: r.querySelector('h3').textContent,
            status: Number(r.dataset.status),
            why: r.querySelector('.why').textContent,
            how: r.querySelector('.how').textContent,
            result: r.querySelector('.result').textContent,
            button: !r.querySelector('.convert').hidden && !r.querySelector('.convert').disabled,
            anyway: !r.querySelector('.anyway-box').hidden,
        }));""")


def row_element(driver, name):
    for element in driver.find_elements(By.CSS_SELECTOR, "#rows > li"):
        if element.find_element(By.CSS_SELECTOR, ".name").text == name:
            return element
    raise KeyError(name)


def requests_out(driver, page_url):
    """The page's requests but its own load, from the driver's performance
    log: the browser's own (chrome://, devtools://) are not the page's;
    blob: URLs are the page's own memory, counted apart."""
    others, blobs = [], 0
    for entry in driver.get_log("performance"):
        message = json.loads(entry["message"])["message"]
        if message.get("method") != "Network.requestWillBeSent":
            continue
        url = message["params"]["request"]["url"]
        if url.startswith(("chrome:", "devtools:", "chrome-extension:", "chrome-untrusted:")):
            continue
        if url.startswith("blob:"):
            blobs += 1
        elif url != page_url:
            others.append(url)
    return others, blobs


def tallest_columns(driver, element):
    """For each band, the most ink in one column, and where that column
    lies, as a share of the width."""
    return driver.execute_script("""
        const canvas = arguments[0].querySelector('canvas');
        const { width, height } = canvas;
        const data = canvas.getContext('2d').getImageData(0, 0, width, height).data;
        const out = [];
        for (const [top, bottom] of [[0, height / 2], [height / 2, height]]) {
            let best = 0, at = -1;
            for (let x = 0; x < width; ++x) {
                let ink = 0;
                for (let y = top; y < bottom; ++y) {
                    const i = 4 * (y * width + x);
                    if (!(data[i] === data[i + 1] && data[i + 1] === data[i + 2])) ++ink;
                }
                if (ink > best) { best = ink; at = x; }
            }
            out.push([best, at / width]);
        }
        return out;""", element)


def canvas_ink(driver, element):
    """Pixels other than the background in each band, the axes left out."""
    return driver.execute_script("""
        const canvas = arguments[0].querySelector('canvas');
        const g = canvas.getContext('2d');
        const { width, height } = canvas;
        const data = g.getImageData(0, 0, width, height).data;
        const ink = [0, 0];
        for (let y = 0; y < height; ++y) {
            for (let x = 0; x < width; ++x) {
                const i = 4 * (y * width + x);
                const [r, gr, b] = [data[i], data[i + 1], data[i + 2]];
                const grey = r === gr && gr === b;  // background and axes
                if (!grey) ++ink[y < height / 2 ? 0 : 1];
            }
        }
        return ink;""", element)


def shot(driver, name, element=None):
    """A screenshot of the window, or of one row, into ZURPA_WEB_SHOTS."""
    folder = os.environ.get("ZURPA_WEB_SHOTS")
    if folder:
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, name)
        if element is not None:
            element.screenshot(path)
        else:
            driver.save_screenshot(path)


def policy_checks(driver, label):
    violations = driver.execute_script("return window.__violations")
    check(violations == [], f"{label}: nothing broke the page's security policy", str(violations))
    errors = [e["message"] for e in driver.get_log("browser") if e["level"] == "SEVERE"]
    check(errors == [], f"{label}: no error in the browser's console", str(errors))


def wait_for_download(folder, name, size, timeout):
    path = os.path.join(folder, name)
    deadline = time.time() + timeout
    while time.time() < deadline:
        partial = [n for n in os.listdir(folder) if n.endswith(".crdownload")]
        if os.path.exists(path) and os.path.getsize(path) == size and not partial:
            return path
        time.sleep(0.2)
    return None


def same_file(a, b):
    with open(a, "rb") as f, open(b, "rb") as g:
        return f.read() == g.read()


# ---- From file:// -----------------------------------------------------


def file_run(folder, expected, names, converted, work):
    downloads = os.path.join(work, "downloads")
    os.makedirs(downloads)
    driver = browser(downloads)
    try:
        # As a browser without the File System Access API: Firefox, Safari.
        driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {
            "source": "delete window.showOpenFilePicker; delete window.showSaveFilePicker;"})
        url = "file://" + os.path.abspath(PAGE)
        load(driver, url)
        check("among your downloads" in driver.find_element(By.ID, "mode").text,
              "file://, no File System Access API: the page says copies are downloaded")
        driver.find_element(By.ID, "files").send_keys("\n".join(os.path.join(folder, n) for n in names))
        os.remove(os.path.join(folder, VANISHING))
        check(rows_done(driver, len(names), 300), "file://: every file gets its answer")
        shot(driver, "file-rows.png")
        for name in ("cut-off.raw", "noise.raw", "voice.8svx", VANISHING):
            shot(driver, f"file-row-{name}.png", row_element(driver, name))
        rows = {r["name"]: r for r in row_state(driver)}
        for name in names:
            row = rows.get(name)
            answer, status = expected[name]
            if not check(row is not None, f"file://: a row for {name}"):
                continue
            check(row["answer"] == answer and row["title"] == f"{name}: {answer}",
                  f"file://: {name}: \"{row['answer']}\", as zurpa-probe says", f"zurpa-probe: \"{answer}\"")
            if status == 0 and name != "large.raw":  # too large for a download: below
                plan_said = f"converted copy named {COPY_NAMES[name]} among your downloads" in row["how"]
                check(row["button"] and plan_said,
                      f"file://: {name} may be converted, into a download named {COPY_NAMES[name]}, said before the click",
                      row["how"])
            elif status in (1, 3):
                check(not row["button"] and row["anyway"],
                      f"file://: {name}, {answer}: converts only when asked, by a box and a secondary button")
            else:
                check(not row["button"] and row["why"].startswith("Not converted"),
                      f"file://: {name} is not converted, and the row says why", row["why"])
        halves = rows.get("halves.raw")
        if halves and halves["answer"] == "cannot tell (evidence for both forms)":
            check("Restore it from its copy" in halves["why"] and "tick the box" not in halves["why"],
                  "file://: halves.raw, each form in parts: told to restore it, not to convert it", halves["why"])
        large = rows.get("large.raw")
        if large:
            check(not large["button"] and "up to 268,435,456 bytes" in large["why"],
                  "file://: large.raw, past what a copy in memory takes: refused, with the limit", large["why"])
        # The conversions: every signed and unsigned file, and the one that
        # cannot be told once asked for.
        for name in names:
            answer, status = expected[name]
            if status not in (0, 1, 3) or name == "large.raw":
                continue
            element = row_element(driver, name)
            button = element.find_element(By.CSS_SELECTOR, ".convert")
            primary = "secondary" not in button.get_attribute("class").split()
            check(primary == (status == 0), f"file://: {name}: the convert button is primary only for a signed file")
            if status in (1, 3):
                element.find_element(By.CSS_SELECTOR, ".anyway").click()
            if not check(button.is_enabled(), f"file://: {name}: the convert button is live"):
                continue
            button.click()
            size = os.path.getsize(os.path.join(folder, name))
            path = wait_for_download(downloads, COPY_NAMES[name], size, 60)
            check(path is not None and same_file(path, converted[name]),
                  f"file://: {name}: the copy saved as {COPY_NAMES[name]} is what zurpa makes")
        element = row_element(driver, "ping.s8")
        ink = canvas_ink(driver, element)
        check(ink[0] > 2000 and ink[1] > 2000, f"file://: ping.s8's waveform drawn in both readings (pixels {ink})")
        # large.raw is read in many pieces: its one stretch of sound, in its
        # middle, must stand out in both readings.
        tallest = tallest_columns(driver, row_element(driver, "large.raw"))
        check(all(ink > 30 and 0.45 < at < 0.55 for ink, at in tallest),
              f"file://: large.raw's waveform shows its sound in the middle, in both readings ({tallest})")
        ink = canvas_ink(driver, row_element(driver, "empty.raw"))
        check(ink == [0, 0], f"file://: empty.raw's waveform is empty (pixels {ink})")
        # Zoom into the ping's start by the keyboard alone.
        to = element.find_element(By.CSS_SELECTOR, ".to")
        to.clear()
        to.send_keys("200\n")
        WebDriverWait(driver, 10).until(lambda d: "Bytes 0 to 200 of" in element.find_element(By.CSS_SELECTOR, ".view-label").text)
        ink = canvas_ink(driver, element)
        check(ink[0] > 0 and ink[1] > 0, f"file://: zoomed to bytes 0 to 200, drawn in both readings (pixels {ink})")
        shot(driver, "file-zoom.png")
        # A click on the waveform's right half zooms into that half.
        element.find_element(By.CSS_SELECTOR, ".whole").click()
        WebDriverWait(driver, 10).until(lambda d: "Bytes 0 to 8,000 of" in element.find_element(By.CSS_SELECTOR, ".view-label").text)
        canvas = element.find_element(By.CSS_SELECTOR, "canvas")
        ActionChains(driver).move_to_element_with_offset(canvas, canvas.size["width"] // 4, 0).click().perform()
        WebDriverWait(driver, 10).until(lambda d: "Bytes 0 to 8,000 of" not in element.find_element(By.CSS_SELECTOR, ".view-label").text)
        shown = element.find_element(By.CSS_SELECTOR, ".view-label").text
        first, last = (int(n.replace(",", "")) for n in shown.split(" of ")[0].split()[1::2])
        check(abs((first + last) / 2 - 6000) < 50 and abs(last - first - 4000) < 4,
              "file://: a click at three quarters of the waveform zooms in twice around that point", shown)
        # Every text the playback's state takes, as it takes it: the ping
        # lasts a second and may end before a look.
        driver.execute_script("""
            const state = arguments[0].querySelector('.play-state');
            window.__played = [];
            new MutationObserver(() => window.__played.push(state.textContent))
                .observe(state, { childList: true, characterData: true, subtree: true });""", element)
        element.find_element(By.CSS_SELECTOR, ".whole").click()
        for reading in ("signed", "unsigned"):
            WebDriverWait(driver, 10).until(lambda d: element.get_attribute("aria-busy") == "false")
            element.find_element(By.CSS_SELECTOR, f".play-{reading}").click()
            WebDriverWait(driver, 10).until(lambda d: any(
                t.startswith(("Playing as " + reading, "Could not")) for t in d.execute_script("return window.__played")))
            played = driver.execute_script("return window.__played")
            check(any(t.startswith(f"Playing as {reading}") for t in played) and not any(t.startswith("Could not") for t in played),
                  f"file://: ping.s8 plays as {reading}", str(played))
        element.find_element(By.CSS_SELECTOR, ".stop").click()
        # A file dropped on the page, as a drag from the desktop delivers it.
        driver.execute_script("""
            const input = document.createElement("input");
            input.type = "file";
            input.id = "test-drop";
            document.body.append(input);""")
        driver.find_element(By.ID, "test-drop").send_keys(os.path.join(folder, "tones.u8"))
        driver.execute_script("""
            const transfer = new DataTransfer();
            transfer.items.add(document.getElementById("test-drop").files[0]);
            document.getElementById("drop").dispatchEvent(
                new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true }));""")
        if check(rows_done(driver, len(names) + 1, 60), "file://: a dropped file gets a row and its answer"):
            dropped = row_state(driver)[-1]
            check(dropped["title"] == f"tones.u8: {expected['tones.u8'][0]}" and dropped["anyway"] and not dropped["button"],
                  "file://: the dropped tones.u8: zurpa-probe's answer, converted only when asked", str(dropped))
        others, blobs = requests_out(driver, url)
        check(others == [], f"file://: no request leaves the page ({blobs} to its own blob: copies)", str(others))
        policy_checks(driver, "file://")
    finally:
        driver.quit()


# ---- From http://127.0.0.1 -------------------------------------------


class Quiet(http.server.SimpleHTTPRequestHandler):
    served = []

    def log_message(self, *args):
        Quiet.served.append(self.path)


def serve_page(work, folder):
    """Serves a copy of the page from a folder of its own under work, on a
    free port; returns the server and the page's address."""
    served = os.path.join(work, folder)
    os.makedirs(served)
    shutil.copyfile(PAGE, os.path.join(served, "zurpa.html"))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Quiet, directory=served))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, f"http://127.0.0.1:{server.server_address[1]}/zurpa.html"


def opfs_put(driver, name, data):
    driver.execute_async_script("""
        const [name, text, done] = arguments;
        (async () => {
            const bytes = Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
            let folder = await navigator.storage.getDirectory();
            const parts = name.split("/");
            for (const part of parts.slice(0, -1)) folder = await folder.getDirectoryHandle(part, { create: true });
            const handle = await folder.getFileHandle(parts[parts.length - 1], { create: true });
            const writable = await handle.createWritable();
            await writable.write(bytes);
            await writable.close();
            done(null);
        })().catch((e) => done(String(e)));""", name, base64.b64encode(data).decode())


def opfs_get(driver, name):
    text = driver.execute_async_script("""
        const [name, done] = arguments;
        (async () => {
            let folder = await navigator.storage.getDirectory();
            const parts = name.split("/");
            for (const part of parts.slice(0, -1)) folder = await folder.getDirectoryHandle(part);
            const file = await (await folder.getFileHandle(parts[parts.length - 1])).getFile();
            const bytes = new Uint8Array(await file.arrayBuffer());
            let text = "";
            for (let i = 0; i < bytes.length; i += 32768) {
                text += String.fromCharCode(...bytes.subarray(i, i + 32768));
            }
            done(btoa(text));
        })().catch((e) => done("!" + e));""", name)
    if text.startswith("!"):
        raise RuntimeError(text)
    return base64.b64decode(text)


def opfs_digest(driver, name, spans):
    return driver.execute_async_script("""
        const [name, spans, done] = arguments;
        (async () => {
            const root = await navigator.storage.getDirectory();
            const file = await (await root.getFileHandle(name)).getFile();
            const out = [file.size];
            for (const [start, end] of spans) {
                const digest = await crypto.subtle.digest("SHA-256", await file.slice(start, end).arrayBuffer());
                out.push([...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, "0")).join(""));
            }
            done(out);
        })().catch((e) => done(String(e)));""", name, spans)


def http_run(folder, expected, converted, work):
    server, url = serve_page(work, "served")
    driver = browser(os.path.join(work, "downloads-http"))
    try:
        load(driver, url)
        check("converted where they lie" in driver.find_element(By.ID, "mode").text,
              "http://127.0.0.1, Chromium: the page says picked files are converted in place")
        # In place: files of the origin's private file system, handed over
        # as the open picker hands over the user's.
        in_place = ["ping.s8", "tones.s8", "tones.u8", "noise.raw", "empty.raw"]
        for name in in_place:
            with open(os.path.join(folder, name), "rb") as f:
                opfs_put(driver, name, f.read())
        driver.execute_script("""
            const names = arguments[0];
            window.showOpenFilePicker = async () => {
                const root = await navigator.storage.getDirectory();
                return Promise.all(names.map((n) => root.getFileHandle(n)));
            };
            window.showSaveFilePicker = async ({ suggestedName }) => {
                const root = await navigator.storage.getDirectory();
                return root.getFileHandle("copy-" + suggestedName, { create: true });
            };""", in_place)
        driver.find_element(By.ID, "open").click()
        check(rows_done(driver, len(in_place), 60), "http: every file from the open picker gets its answer")
        rows = {r["name"]: r for r in row_state(driver)}
        for name in in_place:
            answer, status = expected[name]
            row = rows[name]
            check(row["answer"] == answer, f"http: {name}: \"{row['answer']}\", as zurpa-probe says", answer)
            check(f"back into {name}, where it lies" in row["how"], f"http: {name}: in place, said before the click", row["how"])
            element = row_element(driver, name)
            if status in (1, 3):
                element.find_element(By.CSS_SELECTOR, ".anyway").click()
            element.find_element(By.CSS_SELECTOR, ".convert").click()
            result = element.find_element(By.CSS_SELECTOR, ".result")
            WebDriverWait(driver, 60).until(lambda d: result.text != "")
            rows_done(driver, len(in_place), 60)
            check(result.text.startswith("Done"), f"http: {name}: converted in place", result.text)
            with open(converted[name], "rb") as f:
                want = f.read()
            got = opfs_get(driver, name)
            check(got == want, f"http: {name}: converted where it lies, as zurpa converts it, length {len(got)} unchanged")
            again = probe_answer(os.path.dirname(converted[name]), name)[0]
            answer_now = row_state(driver)[in_place.index(name)]["answer"]
            check(answer_now == again, f"http: {name}: probed again, \"{answer_now}\", as zurpa-probe says of zurpa's output", again)
        shot(driver, "http-in-place.png")
        # Saved copies through the save picker, written in pieces: a large
        # sparse file among them.
        saved = ["tones.s8", "large.raw"]
        driver.find_element(By.ID, "files").send_keys("\n".join(os.path.join(folder, n) for n in saved))
        total = len(in_place) + len(saved)
        check(rows_done(driver, total, 300), "http: the files from the file input get their answers")
        rows = row_state(driver)[len(in_place):]
        for row, name in zip(rows, saved):
            answer, status = expected[name]
            check(row["answer"] == answer, f"http: {name}: \"{row['answer']}\", as zurpa-probe says", answer)
            check("you pick where" in row["how"], f"http: {name}: a saved copy, said before the click", row["how"])
        elements = driver.find_elements(By.CSS_SELECTOR, "#rows > li")[len(in_place):]
        for element, name in zip(elements, saved):
            answer, status = expected[name]
            if status not in (0, 1, 3):
                continue
            if status in (1, 3):
                element.find_element(By.CSS_SELECTOR, ".anyway").click()
            element.find_element(By.CSS_SELECTOR, ".convert").click()
            result = element.find_element(By.CSS_SELECTOR, ".result")
            WebDriverWait(driver, 300).until(lambda d: result.text != "")
            check(result.text.startswith("Done"), f"http: {name}: a converted copy saved", result.text)
            if name == "large.raw":
                spans, want = windows_digest(converted[name], LARGE_SIZE)
                got = opfs_digest(driver, "copy-" + COPY_NAMES[name], spans)
                check(got == [LARGE_SIZE] + want, f"http: {name}: the saved copy has zurpa's bytes at its start, sound and end, and its length")
            else:
                with open(converted[name], "rb") as f:
                    check(opfs_get(driver, "copy-" + COPY_NAMES[name]) == f.read(),
                          f"http: {name}: the copy saved as {COPY_NAMES[name]}, as suggested, is what zurpa makes")
        others, blobs = requests_out(driver, url)
        check(others == [] and blobs == 0, "http: no request leaves the page", str(others))
        check(Quiet.served == ["/zurpa.html"], f"http: the server saw the page's own load alone ({Quiet.served})")
        policy_checks(driver, "http")
    finally:
        driver.quit()
        server.shutdown()


def all_run(folder, expected, converted, work):
    """Converting every signed file with one click: in place where the page
    may write, as copies in one picked folder otherwise, an existing copy
    left alone, every other file left and listed with what to do."""
    server, url = serve_page(work, "served-all")
    driver = browser(os.path.join(work, "downloads-all"))
    # In place: a signed file and one of each other answer. As copies,
    # through the file input: two signed files, one of whose copy names is
    # already taken in the folder picked.
    in_place = ["ping.s8", "tones.u8", "noise.raw", "cut-off.raw", "voice.wav", "halves.raw"]
    copies = ["tones.s8", "KICK"]
    taken = b"a file of the user's own"
    try:
        load(driver, url)
        originals = {}
        for name in in_place:
            with open(os.path.join(folder, name), "rb") as f:
                originals[name] = f.read()
            opfs_put(driver, name, originals[name])
        opfs_put(driver, "copies/" + COPY_NAMES["KICK"], taken)
        driver.execute_script("""
            const names = arguments[0];
            window.showOpenFilePicker = async () => {
                const root = await navigator.storage.getDirectory();
                return Promise.all(names.map((n) => root.getFileHandle(n)));
            };
            window.showDirectoryPicker = async () =>
                (await navigator.storage.getDirectory()).getDirectoryHandle("copies");""", in_place)
        driver.find_element(By.ID, "open").click()
        driver.find_element(By.ID, "files").send_keys("\n".join(os.path.join(folder, n) for n in copies))
        check(rows_done(driver, len(in_place) + len(copies), 60), "all: every file gets its answer")
        how = driver.find_element(By.ID, "all-how").text
        check("Converts the 3 files that the probe calls signed: 1 where it lies, 2 as converted copies "
              "saved in one folder that you pick" in how, "all: what the one click will do, said before it", how)
        driver.find_element(By.ID, "convert-all").click()
        result = driver.find_element(By.ID, "all-result")
        WebDriverWait(driver, 120).until(lambda d: result.text != "")
        rows_done(driver, len(in_place) + len(copies), 60)
        shot(driver, "all.png", driver.find_element(By.ID, "all"))
        check(result.text == "Converted 2 of 3 signed files; 5 files still to decide.", "all: the summary", result.text)
        with open(converted["ping.s8"], "rb") as f:
            check(opfs_get(driver, "ping.s8") == f.read(), "all: ping.s8, signed, converted where it lies as zurpa does")
        for name in in_place[1:]:
            check(opfs_get(driver, name) == originals[name], f"all: {name}, {expected[name][0]}: left as it was")
        with open(converted["tones.s8"], "rb") as f:
            check(opfs_get(driver, "copies/tones.u8") == f.read(), "all: tones.s8's copy saved in the folder as tones.u8")
        check(opfs_get(driver, "copies/" + COPY_NAMES["KICK"]) == taken,
              "all: a file already named as KICK's copy is left alone")
        still = driver.execute_script("""
            return [...document.querySelectorAll('#still > li')].map((li) => li.innerText);""")
        wants = {
            "noise.raw": "play it both ways",
            "halves.raw": ("parts show each form: restore it from its copy"
                           if expected["halves.raw"][0] == "cannot tell (evidence for both forms)"
                           else "restore it from its copy"),
            "cut-off.raw": "restore it from its copy",
            "voice.wav": "use a program that reads its format",
            "KICK": "already in that folder",
        }
        listed = {item.split(": ", 1)[0]: item for item in still}
        check(sorted(listed) == sorted(wants), "all: still to decide lists exactly the files left", str(still))
        for name, advice in wants.items():
            item = listed.get(name, "")
            check(item.startswith(f"{name}: {expected[name][0]}") and advice in item,
                  f"all: {name} listed with the probe's answer and what to do", item)
        policy_checks(driver, "all")
    finally:
        driver.quit()
        server.shutdown()


def once_run(folder, expected, converted, work):
    """A file is converted once however it is asked: picked twice for
    converting in place, clicked twice in a row, or changed after its
    probe. A header converted by mistake is restored by one more, asked."""
    server, url = serve_page(work, "served-once")
    driver = browser(os.path.join(work, "downloads-once"))
    with open(converted["tones.s8"], "rb") as f:
        tones_converted = f.read()
    with open(os.path.join(folder, "tones.s8"), "rb") as f:
        tones = f.read()
    with open(os.path.join(folder, "voice.wav"), "rb") as f:
        wav = f.read()
    try:
        load(driver, url)
        for name in ("twice.s8", "clicked.s8", "changed.s8"):
            opfs_put(driver, name, tones)
        opfs_put(driver, "mistake.wav", flip(wav))
        # twice.s8 is handed over twice, as two picks of one file.
        picked = ["twice.s8", "twice.s8", "clicked.s8", "changed.s8", "mistake.wav"]
        driver.execute_script("""
            const names = arguments[0];
            window.showOpenFilePicker = async () => {
                const root = await navigator.storage.getDirectory();
                return Promise.all(names.map((n) => root.getFileHandle(n)));
            };""", picked)
        driver.find_element(By.ID, "open").click()
        check(rows_done(driver, len(picked), 60), "once: every file gets its answer")
        elements = driver.find_elements(By.CSS_SELECTOR, "#rows > li")
        # Two clicks in one turn, as a double click can deliver them.
        driver.execute_script("const b = arguments[0].querySelector('.convert'); b.click(); b.click();", elements[2])
        WebDriverWait(driver, 60).until(lambda d: elements[2].find_element(By.CSS_SELECTOR, ".result").text != "")
        rows_done(driver, len(picked), 60)
        check(opfs_get(driver, "clicked.s8") == tones_converted, "once: two quick clicks convert clicked.s8 once")
        # changed.s8 converted by another program after its probe.
        opfs_put(driver, "changed.s8", tones_converted)
        time.sleep(0.05)
        elements[3].find_element(By.CSS_SELECTOR, ".convert").click()
        result = elements[3].find_element(By.CSS_SELECTOR, ".result")
        WebDriverWait(driver, 60).until(lambda d: result.text != "")
        rows_done(driver, len(picked), 60)
        check(opfs_get(driver, "changed.s8") == tones_converted and "changed since it was probed" in result.text,
              "once: a file changed after its probe is not turned back, and probed again", result.text)
        state = row_state(driver)
        check(state[3]["answer"] == expected["tones.u8"][0], "once: changed.s8's new answer shown", state[3]["answer"])
        # The header flipped by a mistaken run: one more, asked for, restores it.
        mistake = state[4]
        check(mistake["status"] == 6 and "converted by mistake" in mistake["answer"] and mistake["anyway"]
              and not mistake["button"], "once: a header converted by mistake is offered a restore, asked for",
              str(mistake))
        elements[4].find_element(By.CSS_SELECTOR, ".anyway").click()
        elements[4].find_element(By.CSS_SELECTOR, ".convert").click()
        WebDriverWait(driver, 60).until(lambda d: elements[4].find_element(By.CSS_SELECTOR, ".result").text != "")
        rows_done(driver, len(picked), 60)
        check(opfs_get(driver, "mistake.wav") == wav, "once: converting it once more restores the header file")
        # Every signed file with one click: twice.s8 once, both its rows told.
        driver.find_element(By.ID, "convert-all").click()
        summary = driver.find_element(By.ID, "all-result")
        WebDriverWait(driver, 120).until(lambda d: summary.text != "")
        rows_done(driver, len(picked), 60)
        check(opfs_get(driver, "twice.s8") == tones_converted, "once: a file picked twice is converted once", summary.text)
        state = row_state(driver)
        check(state[0]["answer"] == state[1]["answer"] == expected["tones.u8"][0],
              "once: both rows of the file picked twice show its new answer", f"{state[0]['answer']}, {state[1]['answer']}")
        policy_checks(driver, "once")
    finally:
        driver.quit()
        server.shutdown()


def main():
    work = tempfile.mkdtemp(prefix="zurpa-web.")
    try:
        folder = os.path.join(work, "files")
        os.makedirs(folder)
        names = make_files(folder)
        expected = {name: probe_answer(folder, name) for name in names}
        expected[VANISHING] = ("cannot read", 4)
        for name in names:
            print(f"      expected: {name}: {expected[name][0]} (status {expected[name][1]})")
        out = os.path.join(work, "zurpa")
        os.makedirs(out)
        converted = {name: zurpa_output(folder, name, out) for name in names}
        started = time.time()
        file_run(folder, expected, names, converted, work)
        http_run(folder, expected, converted, work)
        all_run(folder, expected, converted, work)
        once_run(folder, expected, converted, work)
        print(f"      browser runs took {time.time() - started:.0f} s")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print(f"web page: {len(failures)} failed")
        sys.exit(1)
    print("web page: all passed")


main()
