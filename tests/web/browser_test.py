"""The board in a real browser: Debian's Chromium, headless, driven through
chromium-driver. Usage: browser_test.py QUILLBAR [SCREENSHOT-FOLDER]

Plays as a person would: moves by click and drag, the engine's reply, a
multi-jump, a game the engine claims but the player goes on with and
resigns, a game played to its end on the board, Undo then Redo, White at the
bottom, analysis, a review with its marks, the position editor, a reload,
and the phone-sized page. With a folder it instead photographs the page
for the README (desktop and phone, a game and a reviewed game)."""
import datetime
import os
import sys
import tempfile
import time
import unittest

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By

from serve_fixture import Server, engine_lacking_its_data, wait_for

QUILLBAR = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else "quillbar"
SCREENSHOTS = sys.argv[2] if len(sys.argv) > 2 else None
MOVE_TIME = 1.0
# The reply comes within the time per move and half a second on a quiet
# machine (the test prints how long it took); a test run shares the machine,
# so it only requires a reply well within this.
REPLY_LIMIT = 10.0
START_BOARD = "bbbbbbbbbbbb--------wwwwwwwwwwww"
DESKTOP, PHONE = (1200, 1000), (390, 844)
# Black to move with two men far from three white kings: lost, and the
# endgame databases know it, so the engine claims the win at once.
LOST_FOR_BLACK = "B:WK19,K23,K27:B1,2"
# Black's last man must move next to one of two white kings and is taken.
LAST_MAN = "B:WK14,K15:B6"
# A short game in which Black's third move gives away a man for nothing.
# 10-14 lets 17 jump it, for nothing back.
# A beginner's game from the level matches, full of marks for the README's
# picture of a review.
BEGINNERS_PDN = ('[Event "level 1 against level 2"]\n[Result "0-1"]\n\n'
                 "1. 9-13 21-17 2. 5-9 22-18 3. 13x22 26x17 4. 10-14 17x10 5. 7x14 25-21 "
                 "6. 6-10 30-25 7. 3-7 24-20 8. 1-5 25-22 9. 11-15 18x11 10. 7x16 20x11 "
                 "11. 8x15 27-24 12. 15-19 23x16 13. 12x19 24x15x6 14. 4-8 31-27 15. 8-11 27-23 "
                 "16. 9-13 28-24 17. 2x9 24-19 18. 13-17 22x13x6 0-1\n")
BLUNDER_PDN = '[Event "review"]\n[Result "*"]\n\n1. 9-13 21-17 2. 6-9 25-21 3. 1-6 24-19 4. 10-14 *\n'


def board_of(pieces):
    return "".join(pieces.get(n, "-") for n in range(1, 33))


def start_browser(profile, size=DESKTOP):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for arg in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--disable-dev-shm-usage", "--hide-scrollbars", f"--window-size={size[0]},{size[1]}",
                f"--user-data-dir={profile}"):
        options.add_argument(arg)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    browser = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    browser.set_window_size(*size)
    return browser


class Page:
    """What a test does on the page, in one script per read: the page redraws
    its parts as the engine's messages come in, so an element found by one
    request may be gone by the next."""

    def __init__(self, browser, url):
        self.browser, self.url = browser, url

    def open_fresh(self):
        # Leaving a board keeps its game, so the storage is emptied from
        # another page of the same site.
        self.browser.get(self.url + "/help.html")
        self.browser.execute_script("localStorage.clear();")
        self.browser.get(self.url + "/")
        return wait_for(lambda: self.text("turn") == "Black to move", 10)

    def text(self, element_id):
        return self.browser.execute_script(
            "const e = document.getElementById(arguments[0]); return e ? e.innerText.trim() : null;", element_id)

    def click(self, element_id):
        self.browser.find_element(By.ID, element_id).click()

    def click_square(self, n):
        self.click(f"sq{n}")

    def set_value(self, element_id, value):
        """As a person's edit ends: the value, then one change event."""
        self.browser.execute_script(
            "const e = document.getElementById(arguments[0]); e.value = arguments[1];"
            " e.dispatchEvent(new Event('change'));", element_id, value)

    def board(self):
        """The board as the page draws it, square 1 first, like the API's."""
        return self.browser.execute_script(
            "let s = ''; for (let n = 1; n <= 32; n++) {"
            " const p = document.querySelector('#sq' + n + ' .piece'); s += p ? p.dataset.piece : '-'; }"
            " return s;")

    def moves(self):
        return self.browser.execute_script(
            "return [...document.querySelectorAll('#moves span.move')].map(e => e.innerText.trim());")

    def set_fen(self, fen):
        self.set_value("fen", fen)
        self.click("set-fen")
        return wait_for(lambda: "set up" in self.text("message"), 5)

    def legal_moves(self):
        """The server's legal moves after the page's moves, each its squares."""
        return self.browser.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            " const moves = [...document.querySelectorAll('#moves span.move')].map(e => e.innerText.trim());"
            " fetch('/api/state', {method: 'POST', headers: {'Content-Type': 'application/json'},"
            " body: JSON.stringify({fen: '', moves})}).then(r => r.json())"
            ".then(s => done(s.legal.map(m => m.squares)), () => done(null));")

    def errors(self):
        """The page's script errors so far (a missing favicon is no error)."""
        return [e["message"] for e in self.browser.get_log("browser")
                if e["level"] == "SEVERE" and "favicon" not in e["message"]]

    def wait_idle(self, seconds=REPLY_LIMIT):
        return wait_for(lambda: "thinking" not in self.text("message"), seconds)


class BoardInBrowser(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = Server(QUILLBAR, "--time", str(MOVE_TIME))
        cls.profile = tempfile.TemporaryDirectory(prefix="qb-chromium-")
        cls.browser = start_browser(cls.profile.name)
        cls.page = Page(cls.browser, cls.server.url)

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        cls.server.stop()
        cls.profile.cleanup()

    def setUp(self):
        self.browser.set_window_size(*DESKTOP)
        self.assertTrue(self.page.open_fresh(), self.page.text("message"))

    def tearDown(self):
        self.assertEqual(self.page.errors(), [])

    def quick_engine(self):
        self.page.set_value("time", "0.2")

    def test_move_by_clicks_gets_the_engines_reply(self):
        page = self.page
        self.assertEqual(page.board(), START_BOARD)
        page.click_square(11)
        dests = self.browser.find_elements(By.CSS_SELECTOR, ".sq.dest")
        self.assertEqual(sorted(int(d.get_attribute("data-square")) for d in dests), [15, 16])
        page.click_square(15)
        clicked = time.monotonic()
        replied = wait_for(lambda: len(page.moves()) == 2, REPLY_LIMIT)
        waited = time.monotonic() - clicked
        self.assertTrue(replied, f"no reply within {REPLY_LIMIT} s: {page.text('message')}")
        first, reply = page.moves()
        self.assertEqual(first, "11-15")
        board = page.board()
        self.assertEqual(board[10] + board[14], "-b")
        start, end = (int(s) for s in reply.split("-"))
        self.assertEqual(board[start - 1] + board[end - 1], "-w", f"{reply} on {board}")
        self.assertEqual(page.text("turn"), "Black to move")
        self.assertTrue(wait_for(lambda: page.text("message").startswith("Quillbar played"), 2), page.text("message"))
        print(f"engine replied {reply} after {waited:.2f} s", file=sys.stderr)

    def test_multi_jump_from_a_fen_then_analysis_and_pdn(self):
        page = self.page
        fen = "B:W6,15,30:B1,12"
        self.assertTrue(page.set_fen(fen), page.text("message"))
        self.assertEqual(page.board(), board_of({1: "b", 12: "b", 6: "w", 15: "w", 30: "w"}))
        page.click_square(1)
        page.click_square(19)  # the end square alone: only one jump route
        self.assertTrue(wait_for(lambda: page.moves() == ["1x10x19"], 5), page.text("message"))
        board = page.board()
        self.assertEqual((board[0], board[5], board[14], board[18]), ("-", "-", "-", "b"))
        self.assertEqual(page.text("turn"), "White to move")

        # Two men against one: the databases know White loses, whatever it plays.
        page.click("analyse")
        rows = wait_for(lambda: self.browser.execute_script(
            "return [...document.querySelectorAll('#analysis tbody tr')].map(r => [...r.cells].map(c => c.innerText));"), 10)
        self.assertTrue(rows, page.text("message"))
        self.assertEqual(sorted(r[0] for r in rows), ["30-25", "30-26"])
        self.assertTrue(all(r[1].startswith("loses") for r in rows), rows)
        self.assertEqual(page.text("a-score-head"), "Score for White (to move)")
        self.assertIn("Endgame databases: Black wins", page.text("analysis-text"))
        self.assertTrue(self.browser.find_elements(By.CSS_SELECTOR, "#arrows path"))

        page.click("save-pdn")
        pdn = wait_for(lambda: self.browser.find_element(By.ID, "pdn").get_property("value"), 5)
        date = datetime.date.today().strftime("%Y.%m.%d")
        self.assertEqual(pdn, f'[Event "Quillbar game"]\n[Date "{date}"]\n[Black "Player"]\n'
                              f'[White "Player"]\n[Result "*"]\n[GameType "21"]\n[FEN "{fen}"]\n\n'
                              "1. 1x10x19 *\n\n")
        page.click("new-free")  # a game in progress: the page asks first
        self.assertFalse(self.browser.find_element(By.ID, "confirm").get_attribute("hidden"))
        page.click("confirm-yes")
        self.assertTrue(wait_for(lambda: page.moves() == [], 5))
        page.click("load-pdn")
        self.assertTrue(wait_for(lambda: page.moves() == ["1x10x19"], 5), page.text("message"))
        self.assertEqual(page.board(), board)

    def test_a_jump_named_by_its_landing_squares_beats_a_longer_route(self):
        page = self.page
        # The king's routes 6x15x8 and 6x15x22x31x... both pass 15 before 8.
        self.assertTrue(page.set_fen("B:W10,11,18,19,26,27:BK6"), page.text("message"))
        for square in (6, 15, 8):
            page.click_square(square)
        self.assertTrue(wait_for(lambda: page.moves() == ["6x15x8"], 5), page.text("message"))

    def test_illegal_move_is_refused_and_a_drag_plays(self):
        page = self.page
        page.click_square(11)
        page.click_square(18)
        self.assertIn("Not a legal move", page.text("message"))
        self.assertEqual((page.board(), page.moves()), (START_BOARD, []))
        square = lambda n: self.browser.find_element(By.ID, f"sq{n}")
        ActionChains(self.browser).click_and_hold(square(9)).move_to_element(square(14)).release().perform()
        self.assertTrue(wait_for(lambda: page.moves()[:1] == ["9-14"], 5), page.text("message"))

    def test_the_engines_claim_does_not_end_the_game_and_the_player_resigns(self):
        page = self.page
        self.quick_engine()
        self.assertTrue(page.set_fen(LOST_FOR_BLACK), page.text("message"))
        page.click("continue-black")
        self.assertTrue(wait_for(lambda: page.text("turn") == "Black to move", 5))
        page.click_square(1)
        page.click_square(6)
        self.assertTrue(wait_for(lambda: len(page.moves()) == 2, REPLY_LIMIT), page.text("message"))
        self.assertIn("Quillbar thinks it is winning", page.text("claim"))
        self.assertEqual(page.text("result"), "")
        page.click_square(2)  # the player may still move
        self.assertTrue(self.browser.find_elements(By.CSS_SELECTOR, ".sq.dest"))
        page.click("resign")
        page.click("confirm-yes")
        self.assertTrue(wait_for(lambda: page.text("result") == "0-1: Black resigns", 5), page.text("result"))
        page.click_square(2)
        self.assertIn("over", page.text("message"))

    def test_a_game_ends_on_the_board(self):
        page = self.page
        self.quick_engine()
        self.assertTrue(page.set_fen(LAST_MAN), page.text("message"))
        page.click("continue-black")
        self.assertTrue(wait_for(lambda: page.text("turn") == "Black to move", 5))
        page.click_square(6)
        page.click_square(10)
        self.assertTrue(wait_for(lambda: page.text("result") == "0-1: Black has no moves", REPLY_LIMIT),
                        page.text("message"))
        self.assertEqual(page.moves()[0], "6-10")
        self.assertEqual(page.text("turn"), "Game over: White wins (Black has no moves)")

    def test_undo_then_redo_against_the_engine(self):
        page = self.page
        self.quick_engine()
        page.click("new-white")  # nothing played yet: no question
        self.assertTrue(wait_for(lambda: len(page.moves()) == 1, REPLY_LIMIT), page.text("message"))
        legal_white = {"21-17", "22-17", "22-18", "23-18", "23-19", "24-19", "24-20"}
        opening = page.moves()[0]
        start, end = opening.split("-")
        mine = next(m for m in sorted(legal_white) if m.split("-")[1] != end and m.split("-")[0] != start)
        page.click_square(int(mine.split("-")[0]))
        page.click_square(int(mine.split("-")[1]))
        self.assertTrue(wait_for(lambda: len(page.moves()) == 3, REPLY_LIMIT), page.text("message"))
        played = page.moves()
        page.click("undo")
        self.assertTrue(wait_for(lambda: page.moves() == played[:1], 5), page.moves())
        self.assertEqual(page.text("turn"), "White to move")
        page.click("redo")
        self.assertTrue(wait_for(lambda: page.moves() == played, 5), page.moves())
        self.assertEqual(page.text("turn"), "White to move")
        self.assertFalse(self.browser.find_element(By.ID, "redo").is_enabled())
        page.click("flip")
        page.click("flip")
        self.assertEqual(len(page.board().replace("-", "")), 24)

    def test_play_white_puts_white_at_the_bottom(self):
        page = self.page
        self.quick_engine()
        y = lambda n: self.browser.execute_script(
            f"return document.getElementById('sq{n}').getBoundingClientRect().top;")
        self.assertLess(y(32), y(1), "playing Black, Black's men are at the bottom")
        page.click("new-white")
        self.assertTrue(wait_for(lambda: y(32) > y(1), 5), "White's men at the bottom")

    def test_review_marks_a_blunder(self):
        page = self.page
        self.browser.find_element(By.ID, "pdn").send_keys(BLUNDER_PDN)
        page.click("load-pdn")
        self.assertTrue(wait_for(lambda: len(page.moves()) == 7, 5), page.text("message"))
        page.click("review")
        done = wait_for(lambda: "Review done" in page.text("message"), 30)
        self.assertTrue(done, page.text("message"))
        lost_man = self.browser.find_element(By.CSS_SELECTOR, "#moves span.move[data-ply='7']")
        self.assertIn("mark-blunder", lost_man.get_attribute("class"))
        self.assertEqual(lost_man.text, "10-14??")
        self.assertTrue(self.browser.find_elements(By.CSS_SELECTOR, "#graph circle.blunder"))
        page.click("save-pdn")  # the box still holds the loaded game until the saved one replaces it
        pdn = wait_for(lambda: self.browser.find_element(By.ID, "pdn").get_property("value") != BLUNDER_PDN and
                       self.browser.find_element(By.ID, "pdn").get_property("value"), 5)
        self.assertTrue(pdn, page.text("message"))
        self.assertIn("10-14??", pdn)
        self.assertIn("{blunder:", pdn)

    def test_a_reload_keeps_the_game(self):
        page = self.page
        self.quick_engine()
        page.click_square(9)
        page.click_square(13)
        self.assertTrue(wait_for(lambda: len(page.moves()) == 2, REPLY_LIMIT), page.text("message"))
        played, board = page.moves(), page.board()
        self.browser.refresh()
        self.assertTrue(wait_for(lambda: page.moves() == played, 10), page.text("message"))
        self.assertEqual((page.board(), page.text("turn")), (board, "Black to move"))
        self.assertIn("back where you left it", page.text("message"))

    def test_the_editors_position_is_played_against_the_engine(self):
        page = self.page
        self.quick_engine()
        page.click("setup")
        self.assertTrue(wait_for(lambda: self.browser.find_elements(By.ID, "ed-sq1"), 5), page.text("message"))
        page.click("ed-clear")
        for piece, squares in (("ed-pal-b", (10, 11)), ("ed-pal-W", (27,))):
            page.click(piece)
            for n in squares:
                page.click(f"ed-sq{n}")
        page.click("ed-play-white")
        self.assertTrue(wait_for(lambda: len(page.moves()) == 1, REPLY_LIMIT), page.text("message"))
        self.assertEqual(page.text("turn"), "White to move")
        self.assertEqual(len(page.board().replace("-", "")), 3)

    def test_the_page_says_when_the_engine_lacks_its_weights(self):
        self.assertEqual(self.page.text("engine-lacks"), "")  # the build's engine has all its data
        with tempfile.TemporaryDirectory(prefix="qb-lacks-") as folder:
            lacking = Server(QUILLBAR, "--engine", engine_lacking_its_data(QUILLBAR, folder))
            try:
                self.browser.get(lacking.url + "/")
                said = wait_for(lambda: "evaluates by material only" in (self.page.text("engine-lacks") or ""), 10)
                self.assertTrue(said, self.page.text("engine-lacks"))
            finally:
                self.page.open_fresh()  # off its page before it ends
                lacking.stop()

    def test_phone_size_has_no_sideways_scroll(self):
        page = self.page
        self.browser.set_window_size(*PHONE)
        self.quick_engine()
        for _ in range(2):
            # Whatever is legal: the engine's reply may force a capture.
            squares = page.legal_moves()[0]
            count = len(page.moves()) + 2  # the move and the engine's reply
            for square in squares:
                page.click_square(square)
            self.assertTrue(wait_for(lambda: len(page.moves()) == count, REPLY_LIMIT), page.text("message"))
        self.assertTrue(page.wait_idle())
        self.browser.find_element(By.CSS_SELECTOR, "#moves span.move[data-ply='1']").click()  # an earlier position
        widths = self.browser.execute_script(
            "return [document.documentElement.scrollWidth, window.innerWidth];")
        self.assertLessEqual(widths[0], widths[1], "the page is wider than the phone")
        overlaps = self.browser.execute_script(
            "const spans = [...document.querySelectorAll('#moves span.move')].map(e => e.getBoundingClientRect());"
            "return spans.filter((a, i) => spans.some((b, j) => i !== j && a.top === b.top &&"
            " a.left < b.right && b.left < a.right)).length;")
        self.assertEqual(overlaps, 0, "moves in the list run into each other")
        short = self.browser.execute_script(
            "return [...document.querySelectorAll('.buttons button')].filter(b => b.offsetParent &&"
            " b.getBoundingClientRect().height < 36).map(b => b.id);")
        self.assertEqual(short, [])


def take_screenshots(folder):
    """For the README: a game in progress at desktop and phone size, and a
    reviewed game with its marks and graph."""
    server = Server(QUILLBAR, "--time", "0.3")
    profile = tempfile.TemporaryDirectory(prefix="qb-chromium-")
    browser = start_browser(profile.name)
    page = Page(browser, server.url)
    try:
        page.open_fresh()
        page.set_value("time", "0.3")
        browser.find_element(By.ID, "new-self").click()
        wait_for(lambda: len(page.moves()) >= 14, 60)
        page.set_value("time", "3")
        wait_for(lambda: page.text("t-depth") not in ("", "-") and len(page.text("t-pv")) > 12, 15)
        time.sleep(1)
        browser.save_screenshot(os.path.join(folder, "web-board.png"))
        browser.set_window_size(*PHONE)
        time.sleep(1)
        browser.save_screenshot(os.path.join(folder, "web-board-phone.png"))
        browser.set_window_size(*DESKTOP)
        browser.find_element(By.ID, "pause").click()
        page.wait_idle(10)
        page.click("new-free")
        if browser.find_element(By.ID, "confirm").get_attribute("hidden") is None:
            page.click("confirm-yes")
        browser.find_element(By.ID, "pdn").send_keys(BEGINNERS_PDN)
        page.click("load-pdn")
        wait_for(lambda: len(page.moves()) == 35, 10)
        browser.find_element(By.ID, "review").click()
        wait_for(lambda: "Review done" in page.text("message"), 90)
        browser.set_window_size(1200, 1250)
        browser.execute_script("window.scrollTo(0, 0);")
        time.sleep(1)
        browser.save_screenshot(os.path.join(folder, "web-review.png"))
        browser.set_window_size(*PHONE)
        browser.execute_script("document.getElementById('moves').scrollIntoView(); window.scrollBy(0, -40);")
        time.sleep(1)
        browser.save_screenshot(os.path.join(folder, "web-review-phone.png"))
    finally:
        browser.quit()
        server.stop()
        profile.cleanup()


if __name__ == "__main__":
    if SCREENSHOTS:
        take_screenshots(SCREENSHOTS)
    else:
        unittest.main(argv=sys.argv[:1], verbosity=2)
