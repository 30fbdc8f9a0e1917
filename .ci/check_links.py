#!/usr/bin/env python3
"""Every relative link of the Markdown files under a folder names a file there.

  check_links.py FOLDER
"""

import os
import re
import sys

LINK = re.compile(r"\]\(([^)\s]+)\)")


def main():
    folder = sys.argv[1]
    broken, checked = [], 0
    for directory, _, names in os.walk(folder):
        for name in names:
            if not name.endswith(".md"):
                continue
            path = os.path.join(directory, name)
            with open(path, encoding="utf-8") as f:
                text = f.read()
            for target in LINK.findall(text):
                if re.match(r"[a-z]+:", target) or target.startswith("#"):
                    continue  # a web address or a place in the same file
                checked += 1
                if not os.path.exists(os.path.join(directory, target.split("#")[0])):
                    broken.append(f"{os.path.relpath(path, folder)}: {target}")
    for line in broken:
        print(f"broken link: {line}")
    print(f"links: {checked - len(broken)} passed, {len(broken)} failed")
    sys.exit(1 if broken else 0)


if __name__ == "__main__":
    main()
