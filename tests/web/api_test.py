"""The HTTP API of `quillbar serve`, spoken to directly: the answers, the
error answers, the Host and Origin rule, the bound on engines, the idle
ending, and an engine that crashes. Usage: api_test.py QUILLBAR FAKE_ENGINE_DIR"""
import http.client
import json
import os
import re
import socket
import sys
import tempfile
import threading
import time
import unittest

from serve_fixture import Server, engine_lacking_its_data, wait_for

QUILLBAR = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else "quillbar"
FAKE_ENGINES = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else ""
# Sanitizer builds have no endgame databases; without them the engine spends
# its first seconds looking for them, and cannot give their verdicts.
DATABASES = "--no-databases" not in sys.argv


def request(server, method, path, body=None, headers=None, raw=None):
    """(status, parsed JSON or text) of one request."""
    connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=30)
    data = raw if raw is not None else (json.dumps(body) if body is not None else "")
    connection.request(method, path, body=data, headers={"Content-Type": "application/json", **(headers or {})})
    answer = connection.getresponse()
    text = answer.read().decode()
    connection.close()
    try:
        return answer.status, json.loads(text)
    except ValueError:
        return answer.status, text


class Events:
    """The event stream of one game, read until a move or a failure (or the
    kinds of event given)."""

    def __init__(self, server, game):
        self.connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=60)
        self.connection.request("GET", f"/api/games/{game}/events")
        self.stream = self.connection.getresponse()

    def until_done(self, last=("move", "failure")):
        seen, kind = [], None
        for line in self.stream:
            line = line.decode().rstrip("\n")
            if line.startswith("event: "):
                kind = line[7:]
            elif line.startswith("data: "):
                seen.append((kind, json.loads(line[6:])))
                if kind in last:
                    break
        self.connection.close()
        return seen


class Api(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = Server(QUILLBAR, "--max-games", "2")

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def test_state_replays_the_game(self):
        status, state = request(self.server, "POST", "/api/state", {"moves": ["11-15", "22-18"]})
        self.assertEqual(status, 200)
        self.assertEqual(state["side"], "black")
        self.assertEqual([m["text"] for m in state["legal"]], ["15x22"])
        self.assertEqual(state["positions"][2]["fen"], "B:W18,21,23-32:B1-10,12,15")

    def test_bad_requests_get_a_clear_error(self):
        big = json.dumps({"pdn": "x" * 300_000})
        cases = [
            ("POST", "/api/state", {"moves": ["11-15", "11-15"]}, None, 400, "not a legal move"),
            ("POST", "/api/state", {"fen": "B:W33:B1"}, None, 400, "cannot read the position"),
            ("POST", "/api/state", {"fen": "W:W29:B32"}, None, 400, "crowning row"),
            ("POST", "/api/state", {"moves": "11-15"}, None, 400, "'moves' must be a list"),
            ("POST", "/api/state", None, "[1, 2", 400, "not a JSON object"),
            ("POST", "/api/pdn/read", {"pdn": "1. 11-15 11-15 *"}, None, 400, ""),
            ("POST", "/api/pdn/read", None, big, 413, "too large"),
            ("POST", "/api/pdn/read", {"pdn": '[FEN "B:W1:B32"]\n\n*'}, None, 400, "crowning row"),
            ("POST", "/api/games/0123456789abcdef/think", {}, None, 404, "no such game"),
            ("POST", "/api/state", {"fen": 5}, None, 400, "'fen' must be a text"),
            ("POST", "/api/pdn/read", {"pdn": ["1. 11-15 *"]}, None, 400, "'pdn' must be a text"),
            ("POST", "/api/pdn/write", {"moves": ["11-15"], "notes": [{"nag": "!!!"}]}, None, 400, "'notes[0].nag'"),
            ("POST", "/api/pdn/write", {"moves": ["11-15"], "notes": [None, None]}, None, 400, "one entry a move"),
            ("POST", "/api/pdn/write", {"moves": ["11-15"], "notes": [{"comment": 7}]}, None, 400,
             "'notes[0].comment' must be a text"),
            ("POST", "/api/pdn/write", {"tags": {"Event": "x"}}, None, 400, "'tags' must be a list"),
            ("GET", "/api/unknown", None, None, 404, "unknown request"),
            ("GET", "/../../etc/passwd", None, None, 404, "Not found"),
            ("GET", "/app.js/../../CMakeLists.txt", None, None, 404, "Not found"),
        ]
        for method, path, body, raw, want_status, want_text in cases:
            with self.subTest(path=path, body=body):
                status, answer = request(self.server, method, path, body, raw=raw)
                self.assertEqual(status, want_status, answer)
                text = answer["error"] if isinstance(answer, dict) else answer
                self.assertIn(want_text, text)
        self.assertTrue(self.server.alive())

    def test_only_this_servers_own_pages_may_use_it(self):
        own = f"127.0.0.1:{self.server.port}"
        cases = [
            ({"Host": own}, 200),
            ({"Host": f"localhost:{self.server.port}", "Origin": f"http://localhost:{self.server.port}"}, 200),
            ({"Host": own, "Origin": f"http://{own}"}, 200),
            ({"Host": "evil.example:80"}, 403),
            ({"Host": f"attacker.example:{self.server.port}"}, 403),  # a name rebound to 127.0.0.1
            ({"Host": own, "Origin": "http://evil.example"}, 403),
            ({"Host": own, "Origin": "null"}, 403),
        ]
        for headers, want in cases:
            with self.subTest(headers=headers):
                status, _ = request(self.server, "POST", "/api/state", {}, headers=headers)
                self.assertEqual(status, want)

    def test_page_and_help_are_served(self):
        status, page = request(self.server, "GET", "/")
        self.assertEqual(status, 200)
        self.assertIn('src="/app.js"', page)
        connection = http.client.HTTPConnection("127.0.0.1", self.server.port, timeout=30)
        connection.request("GET", "/")
        answer = connection.getresponse()
        answer.read()
        connection.close()
        # No other site may frame the board.
        self.assertEqual(answer.getheader("X-Frame-Options"), "DENY")
        self.assertEqual(answer.getheader("Content-Security-Policy"), "frame-ancestors 'none'")
        status, help_page = request(self.server, "GET", "/help")
        self.assertIn(status, (200, 404))
        if status == 404:
            self.assertIn("help file", help_page)

    def test_an_overlong_request_head_is_refused(self):
        filler = b"X-Filler: " + b"a" * 1000 + b"\r\n"
        connection = raw_connection(self.server, f"GET / HTTP/1.1\r\nHost: 127.0.0.1:{self.server.port}\r\n".encode()
                                    + filler * 64 + b"\r\n")
        try:
            self.assertTrue(connection.recv(4096).startswith(b"HTTP/1.1 431"))
        finally:
            connection.close()
        self.assertEqual(request(self.server, "POST", "/api/state", {})[0], 200)

    def test_requests_that_arrive_together_are_all_answered(self):
        waiting = [raw_connection(self.server) for _ in range(6)]
        time.sleep(0.5)  # all taken in, none with a request yet
        request_bytes = f"POST /api/state HTTP/1.1\r\nHost: 127.0.0.1:{self.server.port}\r\n".encode()
        for connection in waiting:
            connection.sendall(request_bytes + b"Content-Length: 2\r\n\r\n{}")
        try:
            for connection in waiting:
                connection.settimeout(10)
                self.assertTrue(connection.recv(4096).startswith(b"HTTP/1.1 200"))
        finally:
            for connection in waiting:
                connection.close()

    def test_pdn_round_trip(self):
        game = {"fen": "B:W6,15,30:B1,12", "moves": ["1x19"], "tags": [["Event", 'a "quoted" name']]}
        status, written = request(self.server, "POST", "/api/pdn/write", game)
        self.assertEqual(status, 200)
        self.assertIn('[FEN "B:W6,15,30:B1,12"]', written["pdn"])
        self.assertIn("1. 1x10x19 *", written["pdn"])
        status, read = request(self.server, "POST", "/api/pdn/read", {"pdn": written["pdn"]})
        self.assertEqual((status, read["moves"], read["tags"]["Event"]), (200, ["1x10x19"], 'a "quoted" name'))

    def test_pdn_notes_round_trip(self):
        moves = ["11-15", "23-19", "8-11", "22-17", "15-18"]
        notes = [{"nag": "?!", "comment": "inaccuracy: 9-14 was best"}, None, None,
                 {"nag": "", "comment": "a quiet {braced} move"}, {"nag": "??", "comment": "loses a man"}]
        status, written = request(self.server, "POST", "/api/pdn/write", {"moves": moves, "notes": notes})
        self.assertEqual(status, 200, written)
        self.assertIn("1. 11-15?! {inaccuracy: 9-14 was best} 23-19", written["pdn"])
        self.assertIn("15-18?? {loses a man}", written["pdn"])
        status, read = request(self.server, "POST", "/api/pdn/read", {"pdn": written["pdn"]})
        self.assertEqual(status, 200, read)
        self.assertEqual(read["moves"], moves)
        notes[3]["comment"] = "a quiet (braced) move"  # braces cannot stand inside a comment
        self.assertEqual(read["notes"], notes)

    def test_think_refuses_wrong_fields_and_starts_nothing(self):
        _, game = request(self.server, "POST", "/api/games", {})
        path = f"/api/games/{game['id']}/think"
        try:
            cases = [
                ({"new_game": "yes"}, "'new_game' must be true or false"),
                ({"fen": None}, "'fen' must be a text"),
                ({"fen": []}, "'fen' must be a text"),
                ({"fen": {}}, "'fen' must be a text"),
                ({"time": "1"}, "'time' must be a number"),
                ({"time": 0.01}, "'time' must be seconds from 0.05 to 600"),
                ({"clock": 60}, "'clock' must be an object"),
                ({"clock": {"remaining": 0, "increment": 1}}, "'clock.remaining'"),
                ({"clock": {"remaining": "60", "increment": 1}}, "'clock.remaining'"),
                ({"clock": {"remaining": 60, "increment": -1}}, "'clock.increment'"),
                ({"clock": {"remaining": 60}}, "'clock.increment'"),
                ({"clock": {"remaining": 60, "increment": 1}, "time": 1}, "not both"),
            ]
            for body, want in cases:
                with self.subTest(body=body):
                    status, answer = request(self.server, "POST", path, body)
                    self.assertEqual(status, 400, answer)
                    self.assertIn(want, answer["error"])
            # None of them started the engine: a good request finds it free.
            # A clock and the top level, the engine's own move, are accepted.
            top = request(self.server, "GET", "/api/settings")[1]["levels"][-1]["number"]
            events = Events(self.server, game["id"])
            status, answer = request(self.server, "POST", path,
                                     {"new_game": True, "clock": {"remaining": 30, "increment": 0.5}, "level": top})
            self.assertEqual(status, 202, answer)
            kind, move = events.until_done()[-1]
            self.assertEqual(kind, "move", move)
            self.assertEqual(move["status"]["text"], "book move")  # the start is in the book
        finally:
            request(self.server, "POST", f"/api/games/{game['id']}/close", {})

    def test_analysis_scores_every_move_from_the_movers_view(self):
        _, game = request(self.server, "POST", "/api/games", {})
        try:
            cases = [
                ("", "black"),                                # in the opening book: searched all the same
                ("W:W18,21,22,23,25,30,31:B1,3,6", "white"),  # White three men up
            ]
            for fen, side in cases:
                with self.subTest(fen=fen):
                    _, state = request(self.server, "POST", "/api/state", {"fen": fen})
                    status, a = request(self.server, "POST", f"/api/games/{game['id']}/analyse",
                                        {"fen": fen, "time": 0.3})
                    self.assertEqual(status, 200, a)
                    self.assertEqual(a["side"], side)
                    moves = a["moves"]
                    self.assertEqual(sorted(m["text"] for m in moves), sorted(m["text"] for m in state["legal"]))
                    scores = [m["score"] for m in moves]
                    self.assertTrue(all(isinstance(v, int) for v in scores), a)
                    self.assertEqual(scores, sorted(scores, reverse=True))
                    self.assertEqual([m["best"] for m in moves], [v == scores[0] for v in scores])
                    self.assertTrue(a["line"].startswith(moves[0]["text"] + " "), a)
            self.assertGreater(scores[0], 200, "three men up is good for White, the side to move")
        finally:
            request(self.server, "POST", f"/api/games/{game['id']}/close", {})

    @unittest.skipUnless(DATABASES, "needs the endgame databases of the build")
    def test_engine_moves_and_the_number_of_engines_is_bounded(self):
        status, first = request(self.server, "POST", "/api/games", {})
        self.assertEqual(status, 201)
        status, second = request(self.server, "POST", "/api/games", {})
        self.assertEqual(status, 201)
        status, busy = request(self.server, "POST", "/api/games", {})
        self.assertEqual(status, 503)
        self.assertIn("busy", busy["error"])

        game = first["id"]
        events = Events(self.server, game)
        fen = "B:W20,22,24,25,27,28,30,31,32:B1,3,4,6,7,9,10,12,13"  # out of the book
        # Long enough that the search outlasts opening the databases on a
        # busy machine, and its thinking is seen before its move.
        status, _ = request(self.server, "POST", f"/api/games/{game}/think", {"fen": fen, "time": 5})
        self.assertEqual(status, 202)
        status, again = request(self.server, "POST", f"/api/games/{game}/think", {"fen": fen, "time": 1})
        self.assertEqual(status, 409)
        seen = events.until_done()
        kinds = [k for k, _ in seen]
        self.assertEqual(kinds[-1], "move", seen)
        self.assertTrue(any("depth" in data for kind, data in seen if kind == "status"), seen)
        for kind, data in seen:  # progress in words, the line plain moves
            if kind == "status" and "depth" in data:
                self.assertRegex(data["pv"], r"^(\d+[-x]\d+( |$))*$")
                self.assertEqual(data["text"], f"depth {data['depth']}" + (f": {data['pv']}" if data["pv"] else ""))
        status, state = request(self.server, "POST", "/api/state", {"fen": fen, "moves": [seen[-1][1]["move"]]})
        self.assertEqual(status, 200)

        # Inside the endgame databases the analysis gives their verdict, the
        # scores from the side to move's view in words, and in a lost
        # position no move but the best is good.
        status, analysis = request(self.server, "POST", f"/api/games/{game}/analyse",
                                   {"fen": "W:W30:B1,2", "time": 0.2})
        self.assertEqual(status, 200, analysis)
        self.assertEqual(analysis["verdict"], "Black wins")
        moves = analysis["moves"]
        self.assertEqual(sorted(m["text"] for m in moves), ["30-25", "30-26"])
        self.assertTrue(all(m["score"] <= -2000 and m["words"].startswith("loses") for m in moves), analysis)
        self.assertEqual([m["good"] for m in moves], [m["best"] for m in moves], analysis)

        for ended in (first, second):
            request(self.server, "POST", f"/api/games/{ended['id']}/close", {})
        status, _ = request(self.server, "POST", "/api/games", {})
        self.assertEqual(status, 201)

    def test_levels_are_offered_and_played(self):
        status, settings = request(self.server, "GET", "/api/settings")
        self.assertEqual(status, 200)
        levels = settings["levels"]
        self.assertGreaterEqual(len(levels), 5)
        self.assertEqual([level["number"] for level in levels], list(range(1, len(levels) + 1)))
        self.assertTrue(all(level["name"] and level["about"] for level in levels), levels)

        _, game = request(self.server, "POST", "/api/games", {})
        think = f"/api/games/{game['id']}/think"
        try:
            for bad in (0, len(levels) + 1, "1", 1.5, True):
                with self.subTest(level=bad):
                    status, answer = request(self.server, "POST", think, {"moves": ["11-15"], "level": bad})
                    self.assertEqual(status, 400, answer)
                    self.assertIn("'level'", answer["error"])
            events = Events(self.server, game["id"])
            status, _ = request(self.server, "POST", think, {"moves": ["11-15"], "time": 0.1, "level": 1})
            self.assertEqual(status, 202)
            kind, data = events.until_done()[-1]
            self.assertEqual(kind, "move", data)
            status, state = request(self.server, "POST", "/api/state", {"moves": ["11-15", data["move"]]})
            self.assertEqual(status, 200, state)
        finally:
            request(self.server, "POST", f"/api/games/{game['id']}/close", {})

    def test_review_marks_the_move_that_loses_a_man(self):
        # 10-14 lets 17 jump it, for nothing back.
        status, game = request(self.server, "POST", "/api/games", {})
        self.assertEqual(status, 201, game)
        path = f"/api/games/{game['id']}"
        try:
            events = Events(self.server, game["id"])
            moves = ["9-13", "21-17", "6-9", "25-21", "1-6", "24-19", "10-14"]
            status, started = request(self.server, "POST", path + "/review", {"moves": moves, "time": 0.2})
            self.assertEqual((status, started), (202, {"total": 8}))
            status, _ = request(self.server, "POST", path + "/analyse", {"moves": moves, "time": 0.2})
            self.assertEqual(status, 409)
            seen = events.until_done(("reviewed", "failure"))
            progress = [d["done"] for k, d in seen if k == "review"]
            self.assertEqual((progress, progress[-1]), (sorted(set(progress)), 8))
            kind, result = seen[-1]
            self.assertEqual(kind, "reviewed", seen)
            self.assertFalse(result["stopped"])
            plies = result["plies"]
            self.assertEqual([(p["ply"], p["move"], p["side"]) for p in plies],
                             [(i + 1, m, ("black", "white")[i % 2]) for i, m in enumerate(moves)])
            for before, after in zip(plies, plies[1:]):  # each score seen from both sides
                self.assertEqual(before["after"], -after["before"], plies)
            lost_man = plies[6]
            self.assertIn(lost_man.get("mark"), ("mistake", "blunder"), plies)
            self.assertGreaterEqual(lost_man["before"] - lost_man["after"], 70, plies)
            self.assertNotEqual(lost_man.get("best", "10-14"), "10-14", plies)
            # The engine is free again.
            status, _ = request(self.server, "POST", path + "/analyse", {"moves": moves, "time": 0.1})
            self.assertEqual(status, 200)
        finally:
            request(self.server, "POST", path + "/close", {})

    @unittest.skipUnless(DATABASES, "needs the endgame databases of the build")
    def test_review_marks_a_proven_result_thrown_away(self):
        # 15-19 leaves the king to 23's jump, which is forced: its position
        # takes its score from the next one.
        cases = [("B:WK23:BK1,K15", "lost the win", "wins", "draw"),
                 ("B:WK23:BK15", "lost the draw", "draw", "loses in 1")]
        status, game = request(self.server, "POST", "/api/games", {})
        self.assertEqual(status, 201, game)
        path = f"/api/games/{game['id']}"
        try:
            for fen, mark, before, after in cases:
                with self.subTest(fen=fen):
                    events = Events(self.server, game["id"])
                    status, _ = request(self.server, "POST", path + "/review",
                                        {"fen": fen, "moves": ["15-19", "23x16"], "time": 0.2})
                    self.assertEqual(status, 202)
                    kind, result = events.until_done(("reviewed", "failure"))[-1]
                    self.assertEqual(kind, "reviewed", result)
                    ply, capture = result["plies"]
                    self.assertEqual((ply["mark"], ply["before_words"], ply["after_words"]), (mark, before, after))
                    self.assertNotEqual(ply["best"], "15-19")
                    self.assertEqual((capture["before"], "mark" in capture, "best" in capture),
                                     (-ply["after"], False, False))
        finally:
            request(self.server, "POST", path + "/close", {})

    def test_stop_ends_a_review_with_what_it_found(self):
        status, game = request(self.server, "POST", "/api/games", {})
        self.assertEqual(status, 201, game)
        path = f"/api/games/{game['id']}"
        try:
            events = Events(self.server, game["id"])
            review_time = 20  # a position each process: none is done when the stop comes
            status, _ = request(self.server, "POST", path + "/review",
                                {"moves": ["11-15", "23-19"], "time": review_time})
            self.assertEqual(status, 202)
            time.sleep(1)
            stopped_at = time.monotonic()
            self.assertEqual(request(self.server, "POST", path + "/stop", {})[0], 200)
            kind, result = events.until_done(("reviewed", "failure"))[-1]
            self.assertLess(time.monotonic() - stopped_at, review_time / 2)
            self.assertEqual((kind, result), ("reviewed", {"stopped": True, "plies": []}))
        finally:
            request(self.server, "POST", path + "/close", {})


def raw_connection(server, first_bytes=b""):
    """A socket to the server that has sent `first_bytes` and no more."""
    connection = socket.create_connection(("127.0.0.1", server.port), timeout=30)
    connection.sendall(first_bytes)
    return connection


class Connections(unittest.TestCase):
    STREAMS_PER_GAME = 4

    def test_streams_slow_heads_and_idle_connections_keep_no_one_waiting(self):
        server = Server(QUILLBAR, "--max-games", "4", "--engine", os.path.join(FAKE_ENGINES, "libfake_engine_first.so"))
        head_start = f"GET / HTTP/1.1\r\nHost: 127.0.0.1:{server.port}\r\n".encode()
        held = []
        try:
            held += [raw_connection(server) for _ in range(12)]
            slow = [raw_connection(server, head_start) for _ in range(12)]
            held += slow
            for _ in range(4):
                game = request(server, "POST", "/api/games", {})[1]["id"]
                for _ in range(self.STREAMS_PER_GAME):
                    stream = http.client.HTTPConnection("127.0.0.1", server.port, timeout=30)
                    stream.request("GET", f"/api/games/{game}/events")
                    self.assertEqual(stream.getresponse().status, 200)
                    held.append(stream)
            status, answer = request(server, "GET", f"/api/games/{game}/events")
            self.assertEqual(status, 503)
            self.assertIn("close one", answer["error"])
            # Far more connections than the library's own eight workers are
            # open, yet a plain request is answered.
            quick = http.client.HTTPConnection("127.0.0.1", server.port, timeout=3)
            quick.request("POST", "/api/state", body="{}")
            self.assertEqual(quick.getresponse().status, 200)
            quick.close()
            # A head that does not come whole in time is answered, and the
            # connection ends.
            slow[0].settimeout(30)
            self.assertTrue(slow[0].recv(4096).startswith(b"HTTP/1.1 408"))
        finally:
            for connection in held:
                connection.close()
            server.stop()


class HelpPage(unittest.TestCase):
    def test_only_a_regular_file_with_text_is_served(self):
        makers = {"fifo": os.mkfifo, "directory": os.mkdir, "empty file": lambda path: open(path, "w").close()}
        for kind, make in makers.items():
            with self.subTest(kind=kind), tempfile.TemporaryDirectory(prefix="qb-help-") as folder:
                os.mkdir(os.path.join(folder, "engines"))
                make(os.path.join(folder, "engines", "QuillbarHelp.htm"))
                server = Server(QUILLBAR, cwd=folder)
                try:
                    status, text = request(server, "GET", "/help")
                    self.assertEqual(status, 404)
                    self.assertIn("help file", text)
                finally:
                    server.stop()


class FailingEngines(unittest.TestCase):
    def test_a_crashing_engine_loses_its_game_not_the_server(self):
        server = Server(QUILLBAR, "--engine", os.path.join(FAKE_ENGINES, "libfake_engine_crash.so"))
        try:
            _, game = request(server, "POST", "/api/games", {})
            events = Events(server, game["id"])
            status, _ = request(server, "POST", f"/api/games/{game['id']}/think", {"moves": ["11-15"], "time": 0.2})
            self.assertEqual(status, 202)
            kind, data = events.until_done()[-1]
            self.assertEqual(kind, "failure")
            self.assertIn("crashed", data["error"])
            # The next request starts a fresh engine for the game (one that
            # moves from the start).
            events = Events(server, game["id"])
            status, answer = request(server, "POST", f"/api/games/{game['id']}/think", {"time": 0.2})
            self.assertEqual(status, 202, answer)
            self.assertEqual(events.until_done()[-1][0], "move")
            self.assertTrue(server.alive())
            self.assertEqual(request(server, "POST", "/api/state", {})[0], 200)
        finally:
            server.stop()

    def test_the_first_move_thinks_for_its_time_after_the_engine_loads(self):
        # The stand-in spends its first move's first 1.5 s loading, deaf to
        # "move now", as an engine opening its databases.
        os.environ["QB_FAKE_LOAD_MS"] = "1500"
        try:
            server = Server(QUILLBAR, "--engine", os.path.join(FAKE_ENGINES, "libfake_engine_first.so"))
        finally:
            del os.environ["QB_FAKE_LOAD_MS"]
        try:
            _, game = request(server, "POST", "/api/games", {})
            events = Events(server, game["id"])
            status, _ = request(server, "POST", f"/api/games/{game['id']}/think", {"time": 0.4, "new_game": True})
            self.assertEqual(status, 202)
            kind, data = events.until_done()[-1]
            self.assertEqual(kind, "move", data)
            thought = int(re.search(r"thought (\d+) ms", data["status"]["text"]).group(1))
            self.assertGreaterEqual(thought, 150)  # its half of the 0.4 s, not cut short during the load
        finally:
            server.stop()

    def test_the_page_learns_what_data_the_engine_lacks(self):
        folder = tempfile.TemporaryDirectory(prefix="qb-lacks-")
        server = Server(QUILLBAR, "--engine", engine_lacking_its_data(QUILLBAR, folder.name))
        try:
            lacks = request(server, "GET", "/api/settings")[1]["engine_lacks"]
            self.assertEqual(len(lacks), 2, lacks)
            self.assertIn("evaluates by material only", lacks[0])
            self.assertIn("without an opening book", lacks[1])
        finally:
            server.stop()
            folder.cleanup()

    def test_engine_text_that_is_not_utf8_reaches_the_page(self):
        server = Server(QUILLBAR, "--engine", os.path.join(FAKE_ENGINES, "libfake_engine_first.so"),
                        env={"QB_FAKE_ENGINE_BABBLE": "1"})
        try:
            _, game = request(server, "POST", "/api/games", {})
            events = Events(server, game["id"])
            status, _ = request(server, "POST", f"/api/games/{game['id']}/think", {"time": 0.1})
            self.assertEqual(status, 202)
            kind, move = events.until_done()[-1]
            self.assertEqual(kind, "move", move)
            self.assertTrue(move["status"]["text"].endswith(" \ufffd\ufffd\ufffd"), move)
            self.assertTrue(server.alive())
        finally:
            server.stop()

    def test_think_and_close_at_once_leave_the_server_running(self):
        server = Server(QUILLBAR, "--engine", os.path.join(FAKE_ENGINES, "libfake_engine_first.so"))
        try:
            for _ in range(10):
                _, game = request(server, "POST", "/api/games", {})
                path = f"/api/games/{game['id']}"
                answers = {}

                def ask(action, body):
                    answers[action] = request(server, "POST", f"{path}/{action}", body)[0]

                racers = [threading.Thread(target=ask, args=("think", {"time": 0.05})),
                          threading.Thread(target=ask, args=("close", {}))]
                for t in racers:
                    t.start()
                for t in racers:
                    t.join()
                self.assertIn(answers["think"], (202, 404), answers)
                self.assertEqual(answers["close"], 200)
            self.assertTrue(server.alive())
            self.assertEqual(request(server, "POST", "/api/state", {})[0], 200)
        finally:
            server.stop()

    def test_an_idle_game_ends(self):
        server = Server(QUILLBAR, "--idle", "1")
        try:
            _, game = request(server, "POST", "/api/games", {})
            path = f"/api/games/{game['id']}/stop"
            self.assertEqual(request(server, "POST", path, {})[0], 200)
            time.sleep(3)  # every request keeps a game alive: look only once
            self.assertEqual(request(server, "POST", path, {})[0], 404)
        finally:
            server.stop()


class ServeProcess(unittest.TestCase):
    def test_open_without_a_browser_says_so_in_one_line(self):
        with tempfile.TemporaryDirectory() as bin_dir:
            opener = os.path.join(bin_dir, "xdg-open")  # fails as xdg-open does without a browser
            with open(opener, "w") as f:
                f.write("#!/bin/sh\nfor i in 1 2 3 4 5 6 7; do echo \"xdg-open: no method $i\" >&2; done\nexit 3\n")
            os.chmod(opener, 0o755)
            server = Server(QUILLBAR, "--open", env={"PATH": bin_dir + os.pathsep + os.environ["PATH"]})
            try:
                self.assertEqual(request(server, "GET", "/api/settings")[0], 200)  # past the browser's start
                server.process.terminate()
                rest = server.process.stdout.read().splitlines()
            finally:
                server.stop()
            self.assertEqual(rest, [f"serve: cannot start a browser; open {server.url}/"])

    def test_engine_settings_stay_apart_and_go_with_serve(self):
        with tempfile.TemporaryDirectory() as temp:
            server = Server(QUILLBAR, env={"TMPDIR": temp})
            try:
                _, game = request(server, "POST", "/api/games", {})
                status, answer = request(server, "POST", f"/api/games/{game['id']}/analyse", {"time": 0.1})
                self.assertEqual(status, 200, answer)
                self.assertEqual(len([d for d in os.listdir(temp) if d.startswith("quillbar-serve-")]), 1)
                user_files = [f for _, _, files in os.walk(server.home.name) for f in files]
                self.assertNotIn("registry.reg", user_files)
            finally:
                server.stop()
            self.assertEqual([d for d in os.listdir(temp) if d.startswith("quillbar-serve-")], [])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
