"""Shrinks the page's one inline script with terser, in place.

emscripten, without its Closure step, leaves the script's names whole and its
code uncompressed: terser takes two fifths off the script, which keeps the page
one file within its size. The names that the page's API, the WebAssembly's
imports and exports use are property names, which terser keeps; every other
name, a top-level one too, is renamed alike throughout the one script. The
compression's options come with the terser command."""
import re
import subprocess
import sys


def main():
    page, terser = sys.argv[1], sys.argv[2:]
    with open(page, encoding="utf-8") as f:
        html = f.read()
    scripts = list(re.finditer(r"<script>(.*?)</script>", html, re.S))
    if len(scripts) != 1:
        sys.exit(f"{page}: {len(scripts)} inline scripts, expected one")
    script = scripts[0]
    minified = subprocess.run(terser + ["--mangle"], input=script.group(1),
                              capture_output=True, text=True, encoding="utf-8", check=True).stdout
    if not minified.strip() or "</script" in minified:
        sys.exit(f"{page}: terser gave no usable script")
    html = html[:script.start(1)] + minified.rstrip("\n") + html[script.end(1):]
    with open(page, "w", encoding="utf-8") as f:
        f.write(html)


if __name__ == "__main__":
    main()
