#!/usr/bin/env python3
"""Makes zurpa.html: the page's template with its style, its script and the
WebAssembly module written into it, and a Content Security Policy that lets
the page run its own script and module and nothing else, ever fetched."""

import base64
import hashlib
import re
import sys


def digest(text):
    """A CSP source for an inline element's exact text."""
    value = base64.b64encode(hashlib.sha256(text.encode("utf-8")).digest()).decode("ascii")
    return f"'sha256-{value}'"


def main():
    if len(sys.argv) != 7:
        sys.exit("usage: assemble.py TEMPLATE STYLE SCRIPT MODULE VERSION OUTPUT")
    template_path, style_path, script_path, module_path, version, output = sys.argv[1:]
    with open(template_path, encoding="utf-8") as f:
        template = f.read()
    with open(style_path, encoding="utf-8") as f:
        style = f.read()
    with open(script_path, encoding="utf-8") as f:
        script = f.read()
    with open(module_path, "rb") as f:
        module = base64.b64encode(f.read()).decode("ascii")
    # Either would end its element early, and the page with it.
    if "</script" in script.lower() or "</style" in style.lower():
        sys.exit("assemble.py: the script or the style holds its own end tag")
    # default-src 'none' leaves out everything not named here: no fetch,
    # no image, no frame, no font, no connection. base-uri and form-action
    # do not fall back on it, so they are named too.
    policy = "; ".join([
        "default-src 'none'",
        f"script-src {digest(script)} 'wasm-unsafe-eval'",
        f"style-src {digest(style)}",
        "base-uri 'none'",
        "form-action 'none'",
    ])
    parts = {"CSP": policy, "STYLE": style, "SCRIPT": script, "MODULE": module, "VERSION": version}
    page = re.sub(r"@([A-Z]+)@", lambda m: parts[m.group(1)], template)
    with open(output, "w", encoding="utf-8", newline="\n") as f:
        f.write(page)


main()
