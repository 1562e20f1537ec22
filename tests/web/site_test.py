"""The static site (the WebAssembly build's `site` folder) in a real browser:
Debian's Chromium, headless, with the site served by a plain static file
server. The first visit reloads itself isolated: plays a move against the
engine running in the browser with two search threads, runs an analysis
that the endgame databases decide; then stops the server, reloads (the
service worker serves the site and the kept data offline), plays again
with two threads and reviews a short game. Where the site offers the 6-piece tables, a
test adds them, sees a 6-piece position decided and removes them.
Usage: site_test.py SITE [SCREENSHOT-FOLDER]
With a folder it photographs the site at phone size for the README."""
import json
import os
import re
import socket
import subprocess
import sys
import tempfile
import time
import unittest

from selenium.webdriver.common.by import By

from browser_test import BLUNDER_PDN, DESKTOP, PHONE, START_BOARD, Page, start_browser
from serve_fixture import wait_for

SITE = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else "site"
SCREENSHOTS = sys.argv[2] if len(sys.argv) > 2 else None
# The first load compiles the module and unpacks the data; a shared machine
# is slow at both.
LOAD_LIMIT = 60
REPLY_LIMIT = 20
MOVE_TIME = "0.5"
# White to move, two men against one king... White loses whatever it plays:
# only the endgame databases say so at once.
DECIDED = "B:W6,15,30:B1,12"
# Outside the book and the databases: the engine's reply is a search.
SEARCHED = "B:W20,21,22,23,28,30:B1,2,3,9,10,13"
# The review's shortest time a position: the game's 8 positions, its second
# engine's start and data load included, take a few seconds.
REVIEW_TIME = "0.2"
REVIEW_LIMIT = 60
# What a first visit may transfer: the page, the worker, the module and the
# engine's data (weights, book, 5-piece databases).
FIRST_LOAD_LIMIT = 6_000_000
# The code of the module without threads: a first visit that reloads
# isolated never needs it.
PLAIN_MODULE = "quillbar-web.wasm"
TWO_THREADS = "Engine: 2 search threads"
# White to move with two kings against a king and three men: only the
# 6-piece tables decide it at once.
SIX_PIECES = "W:WK18,K27:BK1,5,6,7"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class StaticServer:
    def __init__(self, folder):
        self.folder = folder
        self.port = free_port()
        self.url = f"http://127.0.0.1:{self.port}"
        self.log = tempfile.TemporaryFile(mode="w+")
        self.process = subprocess.Popen(
            [sys.executable, "-m", "http.server", "--bind", "127.0.0.1", "--directory", folder, str(self.port)],
            stdout=subprocess.DEVNULL, stderr=self.log)
        if not wait_for(self.answers, 10):
            self.stop()
            raise RuntimeError("the static server did not start")

    def answers(self):
        try:
            socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
            return True
        except OSError:
            return False

    def sent(self):
        """The files the server has sent whole (200) so far."""
        self.log.seek(0)
        paths = re.findall(r'"GET (\S+) HTTP/[0-9.]+" 200 ', self.log.read())
        files = [os.path.join(self.folder, p.split("?")[0].lstrip("/") or "index.html") for p in paths]
        return [f + "index.html" if f.endswith("/") else f for f in files]

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(10)
        self.log.close()


class SiteInBrowser(unittest.TestCase):
    def setUp(self):
        self.server = StaticServer(SITE)
        self.profile = tempfile.TemporaryDirectory(prefix="qb-site-")
        self.browser = start_browser(self.profile.name, PHONE if SCREENSHOTS else DESKTOP)
        self.page = Page(self.browser, self.server.url)

    def tearDown(self):
        self.browser.quit()
        self.server.stop()
        self.profile.cleanup()

    def engine_ready(self):
        return wait_for(lambda: "runs in this browser" in (self.page.text("engine-note") or ""), LOAD_LIMIT)

    def isolated(self):
        return self.browser.execute_script("return crossOriginIsolated")

    def play_and_get_reply(self, square, to):
        page = self.page
        before = len(page.moves())
        page.click_square(square)
        page.click_square(to)
        replied = wait_for(lambda: len(page.moves()) == before + 2, REPLY_LIMIT)
        self.assertTrue(replied, f"no reply: {page.text('message')}")
        return page.moves()[-1]

    def play_from_searched_position(self):
        page = self.page
        page.set_value("time", MOVE_TIME)
        self.assertTrue(page.set_fen(SEARCHED), page.text("message"))
        page.click("continue-black")
        self.assertTrue(wait_for(lambda: page.text("turn") == "Black to move", 5), page.text("message"))
        self.play_and_get_reply(9, 14)
        self.assertEqual(page.moves()[0], "9-14")

    def analyse(self, fen):
        """The analysis of the position: its rows (move, score) and its text."""
        page = self.page
        self.assertTrue(page.set_fen(fen), page.text("message"))
        page.click("analyse")
        rows = wait_for(lambda: self.browser.execute_script(
            "return [...document.querySelectorAll('#analysis tbody tr')].map(r => [...r.cells].map(c => c.innerText));"),
            REPLY_LIMIT)
        self.assertTrue(rows, page.text("message"))
        return rows, page.text("analysis-text")

    def test_plays_analyses_then_plays_and_reviews_offline(self):
        page = self.page
        started = time.monotonic()
        self.assertTrue(page.open_fresh(), page.text("message"))
        self.assertTrue(self.engine_ready(), page.text("engine-note"))
        print(f"engine ready after {time.monotonic() - started:.1f} s: {page.text('engine-note')}", file=sys.stderr)
        # The first visit came back isolated by itself, with two threads.
        self.assertTrue(self.isolated(), "the first visit did not reload isolated")
        self.assertIn(TWO_THREADS, page.text("engine-note"))
        # All it sent: the help page opened first and the service worker's
        # copies of the site's files count too.
        sent = self.server.sent()
        print(f"first load: {len(sent)} files, {sum(os.path.getsize(f) for f in sent)} bytes", file=sys.stderr)
        self.assertLess(sum(os.path.getsize(f) for f in sent), FIRST_LOAD_LIMIT)
        self.assertNotIn(PLAIN_MODULE, [os.path.basename(f) for f in sent])
        page.set_value("time", MOVE_TIME)
        self.assertEqual(page.board(), START_BOARD)
        reply = self.play_and_get_reply(11, 15)
        self.assertEqual(page.moves()[0], "11-15")
        start, end = (int(s) for s in reply.split("-"))
        self.assertEqual(page.board()[start - 1] + page.board()[end - 1], "-w", reply)

        self.assertTrue(page.set_fen(DECIDED), page.text("message"))
        page.click_square(1)
        page.click_square(19)
        self.assertTrue(wait_for(lambda: page.moves() == ["1x10x19"], 5), page.text("message"))
        page.click("analyse")
        rows = wait_for(lambda: self.browser.execute_script(
            "return [...document.querySelectorAll('#analysis tbody tr')].map(r => [...r.cells].map(c => c.innerText));"),
            REPLY_LIMIT)
        self.assertTrue(rows, page.text("message"))
        self.assertEqual(sorted(r[0] for r in rows), ["30-25", "30-26"])
        self.assertTrue(all(r[1].startswith("loses") for r in rows), rows)
        self.assertIn("Endgame databases: Black wins", page.text("analysis-text"))

        # Offline: the service worker has the site, the cache storage the data.
        self.assertTrue(wait_for(lambda: self.browser.execute_script(
            "return navigator.serviceWorker.controller !== null"), 10), "no service worker took the page")
        self.server.stop()
        self.assertTrue(page.open_fresh(), page.text("message"))
        self.assertTrue(self.engine_ready(), page.text("engine-note"))
        self.assertTrue(self.isolated(), "the service worker's headers did not isolate the page")
        self.assertIn(TWO_THREADS, page.text("engine-note"))
        self.assertIn("Move now stops it at once", page.text("engine-note"))
        self.play_from_searched_position()
        self.review_marks_the_blunder()
        self.assertEqual(page.errors(), [])

    def review_marks_the_blunder(self):
        """As on the native board: the losing move marked in the list, on
        the graph and in the summary."""
        page = self.page
        self.browser.find_element(By.ID, "pdn").send_keys(BLUNDER_PDN)
        page.click("load-pdn")
        self.assertTrue(wait_for(lambda: len(page.moves()) == 7, 5), page.text("message"))
        page.set_value("review-time", REVIEW_TIME)
        started = time.monotonic()
        page.click("review")
        self.assertTrue(wait_for(lambda: "Review done" in page.text("message"), REVIEW_LIMIT), page.text("message"))
        print(f"review of 7 moves at {REVIEW_TIME} s: {time.monotonic() - started:.1f} s", file=sys.stderr)
        lost_man = self.browser.find_element(By.CSS_SELECTOR, "#moves span.move[data-ply='7']")
        self.assertIn("mark-blunder", lost_man.get_attribute("class"))
        self.assertEqual(lost_man.text, "10-14??")
        self.assertTrue(self.browser.find_elements(By.CSS_SELECTOR, "#graph circle.blunder"))
        summary = page.text("review-summary")
        self.assertRegex(summary, r"blunder \?\?\s+1\s+0")

    def test_six_piece_tables_added_used_and_removed(self):
        offer = os.path.join(SITE, "data", "tables6.json")
        with open(offer) as f:
            if not json.load(f):
                self.skipTest("this site was built without 6-piece tables")
        page = self.page
        self.assertTrue(page.open_fresh(), page.text("message"))
        self.assertTrue(self.engine_ready(), page.text("engine-note"))
        self.assertIn("Add them (", page.text("tables6"))
        page.click("tables6-button")
        self.assertTrue(wait_for(lambda: "in use" in (page.text("tables6") or ""), LOAD_LIMIT), page.text("tables6"))
        rows, text = self.analyse(SIX_PIECES)
        self.assertIn("Endgame databases:", text, rows)
        # Kept: a reload loads them from the browser.
        self.assertTrue(page.open_fresh(), page.text("message"))
        self.assertTrue(self.engine_ready(), page.text("engine-note"))
        self.assertTrue(wait_for(lambda: "in use" in (page.text("tables6") or ""), LOAD_LIMIT), page.text("tables6"))
        page.click("tables6-button")
        self.assertTrue(wait_for(lambda: "Add them (" in (page.text("tables6") or ""), REPLY_LIMIT), page.text("tables6"))
        rows, text = self.analyse(SIX_PIECES)
        self.assertNotIn("Endgame databases:", text, rows)
        self.assertFalse(self.browser.execute_async_script(
            "caches.has('quillbar-tables6-1').then(arguments[arguments.length - 1]);"))
        self.assertEqual(page.errors(), [])

    @unittest.skipUnless(SCREENSHOTS, "photographs only with a folder")
    def test_photograph_at_phone_size(self):
        page = self.page
        self.assertTrue(page.open_fresh(), page.text("message"))
        self.assertTrue(self.engine_ready(), page.text("engine-note"))
        page.set_value("time", MOVE_TIME)
        self.play_and_get_reply(11, 15)
        time.sleep(0.5)
        self.browser.save_screenshot(os.path.join(SCREENSHOTS, "site-phone.png"))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
