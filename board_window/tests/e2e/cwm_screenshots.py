"""Makes the README's pictures of the real windows under Xvfb: the board window after a
random board has run for a while, and the results window of a search beside it.

  /usr/bin/python3 cwm_screenshots.py BOARD.png RESULTS.png [--cwm PATH] [--out DIR]
"""

import os
import sys
import time
import unittest

from PIL import Image

import cwm_driver as d

PICTURES = {}


class ReadmeScreenshots(d.WindowTestCase):
    # Room for the results window beside the board window.
    SCREEN = "1920x1080x24"

    def crop(self, image, box):
        return image.crop((box.x0, box.y0, box.x1 + 1, box.y1 + 1))

    def test_pictures(self):
        with self.step("a random board run at Fast for a while"):
            self.menu_command("&File", "Random New")
            self.expect_status("Environment initialized...")
            self.choose_speed("Fast")
            self.press_control("Start")
            time.sleep(4)
            self.press_control("Stop")
            self.expect_status(matches=r"[1-9][0-9]* generation")
            board = self.crop(self.screenshot(), self.window_box)
            board.save(PICTURES["board"])
        with self.step("a search, and its results beside the board window"):
            self.press_control("Creat Rule")
            self.wait_until("the search to write its reports and end", self.search_done,
                            d.SEARCH_TIMEOUT)
            self.menu_command("&Search", "Results...")
            results, _ = self.wait_for_dialog("the results window")
            self.place_beside(results)
            time.sleep(1)  # the plot is drawn once the window has its place
            shot = self.screenshot()
            board = self.crop(shot, self.window_box)
            right = self.crop(shot, self.geometry(results))
            gap = 8
            both = Image.new("RGB", (board.width + gap + right.width,
                                     max(board.height, right.height)), "white")
            both.paste(board, (0, 0))
            both.paste(right, (board.width + gap, 0))
            both.save(PICTURES["results"])


if __name__ == "__main__":
    rest = d.main("e2e-screenshot")
    if len(rest) != 2:
        sys.exit(__doc__)
    PICTURES["board"], PICTURES["results"] = (os.path.abspath(p) for p in rest)
    for picture in PICTURES.values():
        os.makedirs(os.path.dirname(picture), exist_ok=True)
    unittest.main(argv=[sys.argv[0], "ReadmeScreenshots"], verbosity=2)
