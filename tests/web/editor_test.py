"""The position editor (page/editor.js) in a real browser, on a page of its
own: the test opens the help page (which starts no engine), empties it and
opens the editor in it, with callbacks that record what the editor hands on.
Usage: editor_test.py QUILLBAR [SCREENSHOT_DIR]

Pieces are placed by clicks and a drag, the legality checks refuse what
cannot be played (with the server's word on whether the side to move has a
move), "play from here" hands on the right FEN and side, and the editor fits
a phone's screen. With a directory it also photographs the editor at desktop
and phone size."""
import os
import sys
import tempfile
import unittest

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By

from browser_test import start_browser
from serve_fixture import Server, wait_for

QUILLBAR = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else "quillbar"
SHOTS = sys.argv[2] if len(sys.argv) > 2 else None
START_BOARD = "bbbbbbbbbbbb--------wwwwwwwwwwww"
PHONE, DESKTOP = (390, 844), (1200, 900)
MIN_TOUCH = 40  # px, the smallest control a finger hits reliably

# Opens the editor in an emptied page; the callbacks' calls go to
# window.calls. Waits for editor.css so that the board has its size.
OPEN_EDITOR = """
const [fen, done] = arguments;
document.head.querySelectorAll('style').forEach((s) => s.remove());
document.body.replaceChildren();
document.body.style.margin = '0';
const box = Object.assign(document.createElement('div'), { id: 'harness' });
box.style.padding = '16px';
document.body.append(box);
window.calls = [];
const css = Object.assign(document.createElement('link'), { rel: 'stylesheet', href: '/editor.css' });
css.onload = () => import('/editor.js').then((m) => {
  m.openEditor(box, {
    fen,
    onPlay: (x) => calls.push(['play', x.fen, x.side]),
    onAnalyse: (x) => calls.push(['analyse', x.fen]),
    onCancel: () => calls.push(['cancel']),
    onError: (text) => calls.push(['error', text]),
  });
  done('');
}).catch((e) => done(String(e)));
css.onerror = () => done('editor.css did not load');
document.head.append(css);
"""


class EditorInBrowser(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = Server(QUILLBAR)
        cls.profile = tempfile.TemporaryDirectory(prefix="qb-chromium-")
        cls.browser = start_browser(cls.profile.name)

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        cls.server.stop()
        cls.profile.cleanup()

    def open_editor(self, fen=""):
        self.browser.set_window_size(*DESKTOP)
        self.browser.get(self.server.url + "/help.html")
        self.assertEqual(self.browser.execute_async_script(OPEN_EDITOR, fen), "")

    def board(self):
        return self.browser.execute_script(
            "let s = ''; for (let n = 1; n <= 32; n++) {"
            " const p = document.querySelector('#ed-sq' + n + ' .ed-piece'); s += p ? p.dataset.piece : '-'; }"
            " return s;")

    def click(self, element_id):
        self.browser.find_element(By.ID, element_id).click()

    def calls(self):
        return self.browser.execute_script("return window.calls;")

    def message(self):
        return self.browser.find_element(By.ID, "ed-message").text

    def play_as(self, side):
        """Presses "Play from here", then waits for the verdict: a play
        call, or a refusal."""
        before = len(self.calls())
        self.click(f"ed-play-{side}")
        self.assertTrue(wait_for(lambda: len(self.calls()) > before, 5), self.message())
        return self.calls()[-1]

    def test_pieces_placed_by_click_and_drag_are_played_as_chosen(self):
        self.open_editor()
        self.assertEqual(self.board(), START_BOARD)
        self.click("ed-clear")
        self.assertEqual(self.board(), "-" * 32)
        self.click("ed-pal-B")
        self.click("ed-sq5")
        self.click("ed-pal-w")
        square = lambda n: self.browser.find_element(By.ID, f"ed-sq{n}")
        ActionChains(self.browser).click_and_hold(square(21)).move_to_element(square(22)) \
            .move_to_element(square(23)).release().perform()
        self.assertEqual(self.board(), "----B" + "-" * 15 + "www" + "-" * 9)
        self.click("ed-sq22")  # the same piece again takes it off
        self.click("ed-pal-erase")
        self.click("ed-sq5")
        self.click("ed-pal-b")
        self.click("ed-sq6")
        self.assertEqual(self.browser.find_element(By.ID, "ed-fen").text, "B:W21,23:B6")

        self.click("ed-side-white")
        self.assertEqual(self.play_as("black"), ["play", "W:W21,23:B6", "black"])
        self.click("ed-side-black")
        self.assertEqual(self.play_as("white"), ["play", "B:W21,23:B6", "white"])
        self.click("ed-analyse")
        self.assertTrue(wait_for(lambda: self.calls()[-1] == ["analyse", "B:W21,23:B6"], 5), self.calls())
        self.click("ed-cancel")
        self.assertEqual(self.calls()[-1], ["cancel"])

    def test_positions_that_cannot_be_played_are_refused_with_the_reason(self):
        cases = [  # (start FEN, what the refusal says)
            ("B:W21-32:B1-13", "Black has 13 pieces, but a side has at most 12"),
            ("B:W21:B", "Black has no pieces"),
            ("B:W:B1", "White has no pieces"),
            ("W:W3:B1,2,12", "A white man cannot stand on square 3"),
            # Black's man on 25 is blocked by White's men on 29 and 30, and
            # nothing can jump over the edge: the server finds no move.
            ("B:W29,30:B25", "Black is to move but has no legal move"),
        ]
        for fen, refusal in cases:
            with self.subTest(fen=fen):
                self.open_editor(fen)
                verdict = self.play_as("black")
                self.assertEqual(verdict[0], "error")
                self.assertIn(refusal, verdict[1])
                self.assertIn(refusal, self.message())

        # A man placed by click on his crowning row is refused and marked;
        # crowned, he may stay.
        self.open_editor("B:W21,22:B9")
        self.click("ed-pal-w")
        self.click("ed-sq2")
        verdict = self.play_as("white")
        self.assertIn("A white man cannot stand on square 2", verdict[1])
        self.assertEqual(self.browser.find_element(By.ID, "ed-sq2").get_attribute("class"), "ed-sq ed-dark ed-bad")
        self.click("ed-pal-W")
        self.click("ed-sq2")
        self.assertEqual(self.play_as("white"), ["play", "B:WK2,21,22:B9", "white"])

    def test_fits_a_phone_with_finger_sized_controls(self):
        self.open_editor("B:W18,K27:B9,K14")
        for name, size in (("desktop", DESKTOP), ("phone", PHONE)):
            with self.subTest(name):
                self.browser.set_window_size(*size)
                width = self.browser.execute_script("return innerWidth")
                scroll = self.browser.execute_script("return document.documentElement.scrollWidth")
                self.assertLessEqual(scroll, width)
                smallest = self.browser.execute_script(
                    "return Math.min(...[...document.querySelectorAll('.ed button')].map((b) => {"
                    " const r = b.getBoundingClientRect(); return Math.min(r.width, r.height); }));")
                self.assertGreaterEqual(smallest, MIN_TOUCH)
                if SHOTS:
                    self.browser.save_screenshot(os.path.join(SHOTS, f"editor-{name}.png"))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
