#!/usr/bin/python3
"""The page's size and speed in headless Chromium: its bytes, the time from the
start of the page's load to the first prompt in the pane, and from each answer's
Enter to the next text of the dialogue. Medians over several loads from disk.

  page_speed.py build/wasm/naroze.html [LOADS]
"""

import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import tempfile  # noqa: E402

from page_test import Page, new_driver  # noqa: E402

SIZE_GOAL, SIZE_LIMIT = 150 * 1000, 250 * 1000
FIRST_PROMPT_GOAL_MS, NEXT_PROMPT_GOAL_MS = 300, 20


def verdict(value, goal):
    return "within the goal" if value <= goal else "OVER THE GOAL"


def main():
    page_file = os.path.abspath(sys.argv[1])
    loads = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    size = os.path.getsize(page_file)
    print(f"page size: {size} bytes ({size / 1000:.1f} KB; goal {SIZE_GOAL // 1000} KB, limit "
          f"{SIZE_LIMIT // 1000} KB): {verdict(size, SIZE_GOAL)}")
    driver = new_driver(tempfile.mkdtemp(prefix="naroze-downloads-"))
    first, painted, answers = [], [], []
    try:
        page = Page(driver, "file://" + page_file)
        for _ in range(loads):
            page.open()
            page.type_answers(["100", "200", "300", "600", "X", "200", ""])
            t = page.js("return naroze.timings()")
            first.append(t["firstPrompt"])
            painted.append(t["firstPromptPainted"])
            answers.extend(t["answers"])
    finally:
        driver.quit()
    f, p = statistics.median(first), statistics.median(painted)
    print(f"first prompt in the pane, from the start of the load: median {f:.0f} ms, painted {p:.0f} ms "
          f"(of {loads} loads; goal {FIRST_PROMPT_GOAL_MS} ms): {verdict(p, FIRST_PROMPT_GOAL_MS)}")
    a, worst = statistics.median(answers), max(answers)
    print(f"next text after an answer's Enter: median {a:.1f} ms, slowest {worst:.1f} ms (of {len(answers)} answers; "
          f"goal {NEXT_PROMPT_GOAL_MS} ms): {verdict(worst, NEXT_PROMPT_GOAL_MS)}")
    return 1 if size > SIZE_LIMIT else 0


if __name__ == "__main__":
    sys.exit(main())
