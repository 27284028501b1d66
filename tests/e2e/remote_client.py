#!/usr/bin/python3
"""Drives Tavrin's remote control as clients do, and checks each answer and
what the recording block is handed. Usage:
  remote_client.py table PORT LOG        every verb and path, good and bad values, the guards
  remote_client.py token PORT TOKEN      a non-loopback address: missing, wrong and right tokens
  remote_client.py busy PORT             an answer within the frame wait while no frame runs
  remote_client.py socket PORT LOG OSCPORT   a WebSocket client: state, subscribe, pushes
  remote_client.py browser PORT LOG PNG  headless chromium on the control page (its picture into PNG)
Prints one line per check; exits 1 at the first that fails."""
import http.client
import json
import os
import socket
import subprocess
import sys
import time


def fail(text):
    print("FAIL: " + text)
    sys.exit(1)


def request(port, method, path, body=None, headers=None, host=None):
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    h = {"Host": host if host is not None else "127.0.0.1:%d" % port}
    if body is not None and not isinstance(body, (bytes, str)):
        body = json.dumps(body)
        h["Content-Type"] = "application/json"
    h.update(headers or {})
    conn.putrequest(method, path, skip_host=True, skip_accept_encoding=True)
    for k, v in h.items():
        if v is not None:
            conn.putheader(k, v)
    data = body.encode() if isinstance(body, str) else body
    conn.putheader("Content-Length", str(len(data) if data else 0))
    conn.endheaders(data)
    r = conn.getresponse()
    raw = r.read()
    conn.close()
    for name, _ in r.getheaders():
        if name.lower().startswith("access-control-"):
            fail("%s %s answered with a cross-origin header %s" % (method, path, name))
    return r.status, raw, r


def raw_exchange(port, data):
    """Bytes as sent, and the status of whatever comes back."""
    s = socket.create_connection(("127.0.0.1", port), timeout=10)
    try:
        s.sendall(data)
    except OSError:
        pass  # the server may answer and close before it read everything
    reply = b""
    try:
        while b"\r\n" not in reply:
            chunk = s.recv(4096)
            if not chunk:
                break
            reply += chunk
    except OSError:
        pass
    s.close()
    line = reply.split(b"\r\n", 1)[0].decode(errors="replace")
    return int(line.split()[1]) if line.startswith("HTTP/1.1 ") else 0


class BlockLog:
    def __init__(self, path):
        self.path = path
        self.mark()

    def lines(self):
        with open(self.path, errors="replace") as f:
            return f.read().splitlines()

    def mark(self):
        self.at = len(self.lines())

    def expect(self, text, what, seconds=15):
        deadline = time.time() + seconds
        while time.time() < deadline:
            if any(text in line for line in self.lines()[self.at:]):
                return
            time.sleep(0.05)
        fail("after %s the block was never handed: %s" % (what, text))

    def absent(self, text, what):
        if any(text in line for line in self.lines()[self.at:]):
            fail("after %s the block was handed %s" % (what, text))


def table(port, log_path):
    log = BlockLog(log_path)
    status, raw, _ = request(port, "GET", "/api/v1/state")
    if status != 200:
        fail("GET /api/v1/state answered %d: %r" % (status, raw[:200]))
    state = json.loads(raw)
    instance = state["instances"][0]
    props = {p["id"]: p for p in instance["properties"]}
    for pid in ("level", "tint", "mode", "caption", "gauge", "fx/gain"):
        if pid not in props:
            fail("the state has no property %s: %s" % (pid, sorted(props)))
    if props["level"]["min"] != 0 or props["level"]["max"] != 10 or props["mode"]["entries"] != ["Soft", "Hard", "Loud"]:
        fail("ranges or entries are wrong: %r %r" % (props["level"], props["mode"]))
    if not props["gauge"]["readOnly"] or props["level"]["readOnly"] or instance["layers"] != ["Intro", "Main"]:
        fail("read-only flags or layers are wrong: %r" % instance)
    if "transport" not in state or "playing" not in state["transport"]:
        fail("the state has no transport: %r" % state.keys())
    print("GET /api/v1/state: %d properties, ranges, entries, layers and the transport" % len(props))

    base = "/api/v1/instances/0/properties/"
    # (method, path, body, status, the value answered, what the block is handed)
    cases = [
        ("PUT", base + "level", {"value": 2.5}, 200, "2.5", "MorvaneSetFloatPropertyValueByIndex 2.5 "),
        ("PUT", base + "level", {"value": 50}, 200, "10", "MorvaneSetFloatPropertyValueByIndex 10 "),
        ("PUT", base + "level", {"value": "0.9"}, 200, "0.9", "MorvaneSetFloatPropertyValueByIndex 0.9 "),
        ("PUT", base + "level", {"value": [-3]}, 200, "0", "MorvaneSetFloatPropertyValueByIndex 0 "),
        ("PUT", base + "tint", {"value": [0.25, 0.5, 0.75, 1]}, 200, "0.25, 0.5, 0.75, 1",
         '"0.2500, 0.5000, 0.7500, 1.0000" "tint"'),
        ("PUT", base + "tint", {"value": "0.1, 0.2, 0.3, 7"}, 200, "0.1, 0.2, 0.3, 1",
         '"0.1000, 0.2000, 0.3000, 1.0000" "tint"'),
        ("PUT", base + "mode", {"value": "Loud"}, 200, "Loud", '"2" "mode"'),
        ("PUT", base + "mode", {"value": 1}, 200, "Hard", '"1" "mode"'),
        ("PUT", base + "caption", {"value": "over HTTP ü"}, 200, "over HTTP ü", '"over HTTP ü" "caption"'),
        ("PUT", base + "fx%2Fgain", {"value": 0.75}, 200, "0.75", "MorvaneSetFloatPropertyValueByIndex 0.75 "),
        ("PUT", base + "mode", {"value": "Nope"}, 400, None, None),
        ("PUT", base + "level", {"value": "abc"}, 400, None, None),
        ("PUT", base + "level", {"value": True}, 400, None, None),
        ("PUT", base + "level", {"value": [1, 2]}, 400, None, None),
        ("PUT", base + "level", {"value": None}, 400, None, None),
        ("PUT", base + "level", {"novalue": 1}, 400, None, None),
        ("PUT", base + "level", '{"value": ', 400, None, None),
        ("PUT", base + "level", "[1]", 400, None, None),
        ("PUT", base + "level", '{"value":' + "[" * 40 + "]" * 40 + "}", 400, None, None),
        ("PUT", base + "tint", {"value": [1, 2]}, 400, None, None),
        ("PUT", base + "caption", {"value": "x" * 2000}, 400, None, None),
        ("PUT", base + "gauge", {"value": 1}, 400, None, None),
        ("PUT", "/api/v1/instances/7/properties/level", {"value": 1}, 404, None, None),
        ("PUT", "/api/v1/instances/01/properties/level", {"value": 1}, 404, None, None),
        ("PUT", base + "nothing", {"value": 1}, 404, None, None),
        ("GET", base + "nothing", None, 404, None, None),
        ("GET", base + "fx%2Fgain", None, 200, "0.75", None),
        ("GET", base + "bad%zzescape", None, 400, None, None),
        ("PUT", "/api/v1/instances/0/layer", {"value": "Main"}, 200, None, '"1" "layerlayerlayer"'),
        ("PUT", "/api/v1/instances/0/layer", {"value": 0}, 200, None, '"0" "layerlayerlayer"'),
        ("PUT", "/api/v1/instances/0/layer", {"value": "Nope"}, 400, None, None),
        ("POST", "/api/v1/transport/pause", {}, 200, None, None),
        ("POST", "/api/v1/transport/seek", {"time": 5}, 200, None, "MorvaneSetTime 5 "),
        ("POST", "/api/v1/transport/seek", {"time": -1}, 400, None, None),
        ("POST", "/api/v1/transport/seek", {}, 400, None, None),
        ("POST", "/api/v1/transport/play", "", 200, None, None),
        ("POST", "/api/v1/cues/go", {}, 409, None, None),
        ("POST", "/api/v1/cues/0/go", {}, 404, None, None),
        ("DELETE", base + "level", None, 405, None, None),
        ("POST", "/api/v1/state", {}, 405, None, None),
        ("GET", "/api/v1/nothing", None, 404, None, None),
        ("GET", "/api/v1/ws", None, 426, None, None),
    ]
    for method, path, body, want, value, handed in cases:
        headers = {"Content-Type": "application/json"} if isinstance(body, str) else None
        log.mark()
        status, raw, r = request(port, method, path, body, headers)
        what = "%s %s %s" % (method, path, (body if isinstance(body, str) else json.dumps(body))[:60] if body else "")
        if status != want:
            fail("%s answered %d, not %d: %r" % (what, status, want, raw[:200]))
        answer = json.loads(raw)
        if status >= 400 and not answer.get("error"):
            fail("%s answered %d without an error text: %r" % (what, status, raw[:200]))
        if status == 405 and not r.getheader("Allow"):
            fail("%s answered 405 with no Allow header" % what)
        if value is not None and answer["property"]["value"] != value:
            fail("%s answered the value %r, not %r" % (what, answer["property"]["value"], value))
        if handed:
            log.expect(handed, what)
        print("%-70s %d%s" % (what[:70], status, " " + answer["error"][:60] if status >= 400 else ""))

    # The guards: each refused request changes nothing.
    put = base + "level"
    guard_cases = [
        ({"Content-Type": "text/plain"}, None, 415, "a changing request of another content type"),
        ({"Content-Type": None}, None, 415, "a changing request that names no content type"),
        ({"Origin": "http://evil.example"}, None, 403, "a changing request from another site's page"),
        ({"Origin": "null"}, None, 403, "a changing request from an opaque origin"),
        ({}, "evil.example:%d" % port, 403, "a rebound name in Host"),
        ({}, "127.0.0.1:%d" % (port + 1), 403, "another port in Host"),
        ({}, "", 403, "an empty Host"),
        ({"Origin": "http://localhost:%d" % port}, "localhost:%d" % port, 200, "Tavrin's own page by the name localhost"),
    ]
    for headers, host, want, what in guard_cases:
        log.mark()
        status, raw, _ = request(port, "PUT", put, {"value": 7 if want != 200 else 6}, headers, host)
        if status != want:
            fail("%s answered %d, not %d: %r" % (what, status, want, raw[:200]))
        if want != 200:
            time.sleep(0.2)
            log.absent("MorvaneSetFloatPropertyValueByIndex 7 ", what)
        print("%-70s %d" % (what, status))

    # Too large, too long, not HTTP: answered with why, nothing waits.
    status = raw_exchange(port, ("PUT %s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nContent-Type: application/json\r\n"
                                 "Content-Length: 70000\r\n\r\n" % (put, port)).encode() + b"{" + b" " * 69998 + b"}")
    if status != 413:
        fail("a 70,000-byte body answered %d, not 413" % status)
    status = raw_exchange(port, ("GET /api/v1/state HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nX-Long: %s\r\n\r\n" %
                                 (port, "a" * 20000)).encode())
    if status != 431:
        fail("20 KiB of headers answered %d, not 431" % status)
    status = raw_exchange(port, b"GARBAGE\x01 / HTTP/9\r\n\r\n")
    if status != 400:
        fail("bytes that are not HTTP answered %d, not 400" % status)
    print("a 70,000-byte body 413, 20 KiB of headers 431, bytes that are not HTTP 400")

    # Connections that send nothing hold no place a caller needs: with 32 open, a 33rd is answered.
    held = [socket.create_connection(("127.0.0.1", port), timeout=10) for _ in range(32)]
    status = raw_exchange(port, b"GET /api/v1/state HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n\r\n" % port)
    for s in held:
        s.close()
    if status != 200:
        fail("beside 32 connections that send nothing, a request answered %d, not 200" % status)
    print("beside 32 connections that send nothing, a 33rd is answered 200")

    # A client that sends its first message with the upgrade, in one write, loses nothing.
    s = socket.create_connection(("127.0.0.1", port), timeout=10)
    payload = json.dumps({"action": "subscribe", "instance": 0, "property": "level"}).encode()
    s.sendall(("GET /api/v1/ws HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
               "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n" % port).encode()
              + bytes([0x81, 0x80 | len(payload), 0, 0, 0, 0]) + payload)
    got = b""
    while b'"type":"state"' not in got:
        got += s.recv(65536)
    request(port, "PUT", base + "level", {"value": 1.25})
    deadline = time.time() + 10
    while b'"property":"level","value":"1.25"' not in got:
        if time.time() > deadline:
            fail("a subscription sent with the upgrade request was lost")
        got += s.recv(65536)
    s.close()
    print("a subscription sent in the same write as the upgrade request was kept")

    status, raw, r = request(port, "GET", "/")
    if status != 200 or b"<title>Tavrin</title>" not in raw or not r.getheader("Content-Type").startswith("text/html"):
        fail("GET / answered %d %r" % (status, raw[:100]))
    print("GET / serves the control page (%d bytes)" % len(raw))


def token(port, secret):
    checks = [
        ({}, None, 401, "no token"),
        ({"Authorization": "Bearer wrong-token-00"}, None, 401, "a wrong token"),
        ({"Authorization": "Bearer " + secret}, None, 200, "the token as a Bearer header"),
        ({}, "?token=" + secret, 200, "the token in the query"),
        ({"Authorization": "Bearer " + secret}, None, 200, "the token with a Host naming another machine"),
    ]
    for headers, query, want, what in checks:
        host = "tavrin.example:%d" % port if "another machine" in what else None
        status, raw, r = request(port, "GET", "/api/v1/state" + (query or ""), None, headers, host)
        if status != want:
            fail("%s answered %d, not %d: %r" % (what, status, want, raw[:200]))
        if status == 401 and r.getheader("WWW-Authenticate") != "Bearer":
            fail("a 401 without WWW-Authenticate: Bearer")
        print("%-60s %d" % (what, status))
    import websocket
    try:
        websocket.create_connection("ws://127.0.0.1:%d/api/v1/ws" % port, timeout=5)
        fail("a WebSocket without the token was let in")
    except websocket.WebSocketBadStatusException as e:
        if e.status_code != 401:
            fail("a WebSocket without the token answered %d" % e.status_code)
    ws = websocket.create_connection("ws://127.0.0.1:%d/api/v1/ws?token=%s" % (port, secret), timeout=5)
    if json.loads(ws.recv())["type"] != "state":
        fail("the WebSocket with ?token= got no state")
    ws.close()
    print("a WebSocket without the token 401; with ?token= it gets the state")


def busy(port):
    t = time.time()
    status, raw, _ = request(port, "GET", "/api/v1/state")
    took = time.time() - t
    if status != 503 or not 1.5 <= took <= 6:
        fail("while no frame runs, GET answered %d after %.1f s: %r" % (status, took, raw[:200]))
    print("while no frame runs, GET answered 503 after %.1f s" % took)

    # 16 requests from one address wait for a frame: the next is told at once, its body as long as it says.
    held = []
    for _ in range(16):
        s = socket.create_connection(("127.0.0.1", port), timeout=10)
        s.sendall(b"GET /api/v1/state HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n\r\n" % port)
        held.append(s)
    for attempt in range(3):
        # http.client reads exactly Content-Length bytes, and raises when fewer come.
        status, raw, r = request(port, "GET", "/api/v1/state")
        if b"connections are open" in raw:
            break
    for s in held:
        s.close()
    if status != 503 or b"connections are open" not in raw:
        fail("beside 16 requests waiting for a frame, a 17th answered %d: %r" % (status, raw[:200]))
    if int(r.getheader("Content-Length")) != len(raw):
        fail("the 503 of a full server says Content-Length %s and sends %d bytes" % (r.getheader("Content-Length"), len(raw)))
    print("beside 16 requests waiting for a frame, a 17th is answered 503 at once, %d bytes as it says" % len(raw))


def socket_client(port, log_path, osc_port):
    import websocket
    log = BlockLog(log_path)
    ws = websocket.create_connection("ws://127.0.0.1:%d/api/v1/ws" % port, timeout=15)
    first = json.loads(ws.recv())
    if first.get("type") != "state" or not first["instances"]:
        fail("the first message is not the state: %r" % str(first)[:200])
    print("the WebSocket's first message is the state (%d instances)" % len(first["instances"]))
    ws.send(json.dumps({"action": "subscribe", "instance": 0, "property": "level"}))
    ws.send(json.dumps({"action": "subscribe", "instance": 0, "property": "nothing"}))
    message = json.loads(ws.recv())
    if message.get("type") != "error":
        fail("subscribing to an unknown property gave %r" % message)
    ws.send_binary(json.dumps({"action": "set", "instance": 0, "property": "level", "value": 9}).encode())
    message = json.loads(ws.recv())
    if message.get("type") != "error" or "binary" not in message.get("error", ""):
        fail("a set in a binary frame gave %r" % message)
    print("a binary frame is refused with why")

    def wait_value(value, what):
        deadline = time.time() + 15
        while time.time() < deadline:
            m = json.loads(ws.recv())
            if m.get("type") == "value" and m["property"] != "level":
                fail("a push of %s, which was not subscribed to" % m["property"])
            if m.get("type") == "value" and m["value"] == value:
                return
        fail("no push of level = %s after %s" % (value, what))

    subprocess.run(["oscsend", "localhost", str(osc_port), "/tavrin/0/level", "f", "4.5"], check=True)
    wait_value("4.5", "an OSC message")
    print("a value changed by OSC was pushed")
    log.mark()
    ws.send(json.dumps({"action": "set", "instance": 0, "property": "level", "value": 6.25}))
    deadline = time.time() + 15
    while True:
        m = json.loads(ws.recv())
        if m.get("type") == "set" and m["value"] == "6.25":
            break
        if time.time() > deadline:
            fail("no answer to a set")
    log.expect("MorvaneSetFloatPropertyValueByIndex 6.25 ", "a WebSocket set")
    print("a WebSocket set reached the block and was answered")
    # The window's change: the test drags the slider, then says where it went.
    print("READY", flush=True)
    sys.stdin.readline()
    deadline = time.time() + 20
    while time.time() < deadline:
        m = json.loads(ws.recv())
        if m.get("type") == "value" and m["value"] not in ("6.25", "4.5"):
            print("a value changed in the window was pushed: level = %s" % m["value"])
            return
    fail("no push after the slider in the window moved")


class Browser:
    """Chromium, headless, driven through its DevTools protocol."""

    def __init__(self, url):
        import websocket
        self.profile = "/tmp/tavrin-chromium-%d" % os.getpid()
        self.process = subprocess.Popen(
            ["chromium", "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
             "--user-data-dir=" + self.profile, "--remote-debugging-port=9333", "--window-size=412,900", "about:blank"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.time() + 60
        page = None
        while not page:
            if time.time() > deadline:
                fail("chromium never offered its DevTools port")
            try:
                c = http.client.HTTPConnection("127.0.0.1", 9333, timeout=5)
                c.request("GET", "/json")
                page = next((t for t in json.loads(c.getresponse().read()) if t["type"] == "page"), None)
            except OSError:
                time.sleep(0.2)
        self.ws = websocket.create_connection(page["webSocketDebuggerUrl"], timeout=30)
        self.next = 0
        self.call("Page.navigate", url=url)

    def call(self, method, **params):
        self.next += 1
        self.ws.send(json.dumps({"id": self.next, "method": method, "params": params}))
        while True:
            m = json.loads(self.ws.recv())
            if m.get("id") == self.next:
                if "error" in m:
                    fail("chromium refused %s: %r" % (method, m["error"]))
                return m.get("result", {})

    def js(self, expression):
        r = self.call("Runtime.evaluate", expression=expression, returnByValue=True)
        return r.get("result", {}).get("value")

    def until(self, expression, what, seconds=20):
        deadline = time.time() + seconds
        while time.time() < deadline:
            value = self.js(expression)
            if value:
                return value
            time.sleep(0.1)
        fail("the page never showed %s" % what)

    def mouse(self, kind, x, y):
        self.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=1)

    def close(self):
        self.process.kill()
        self.process.wait()
        subprocess.run(["rm", "-rf", self.profile])


def browser(port, log_path, picture):
    log = BlockLog(log_path)
    b = Browser("http://127.0.0.1:%d/" % port)
    b.until("document.getElementById('status').textContent === 'live' && "
            "document.querySelector('[data-id=\"level\"] input[type=range]') !== null", "the level slider, live")
    print("chromium opened the page: live, with a slider for level")
    # A real drag across the slider, from its left end to three quarters along.
    box = b.js("(() => { const r = document.querySelector('[data-id=\"level\"] input[type=range]').getBoundingClientRect();"
               " return [r.left, r.top, r.width, r.height]; })()")
    y = box[1] + box[3] / 2
    log.mark()
    b.mouse("mousePressed", box[0] + 2, y)
    for k in range(1, 11):
        b.mouse("mouseMoved", box[0] + 2 + (box[2] * 0.75 - 2) * k / 10, y)
        time.sleep(0.03)
    b.mouse("mouseReleased", box[0] + box[2] * 0.75, y)
    shown = float(b.until("(() => { const v = document.querySelector('[data-id=\"level\"] .value').dataset.value;"
                          " return Number(v) > 5 ? v : ''; })()", "the slider's new value"))
    log.expect("MorvaneSetFloatPropertyValueByIndex %s " % ("%g" % shown), "the page's slider moved to %g" % shown)
    print("the slider, dragged, set level to %g in the block" % shown)
    # The list: focused and stepped with the arrow key, as a person picks on a phone's keyboard.
    b.js("document.querySelector('[data-id=\"mode\"] select').focus()")
    before = b.js("document.querySelector('[data-id=\"mode\"] select').value")
    log.mark()
    b.call("Input.dispatchKeyEvent", type="keyDown", key="ArrowDown", code="ArrowDown", windowsVirtualKeyCode=40)
    b.call("Input.dispatchKeyEvent", type="keyUp", key="ArrowDown", code="ArrowDown", windowsVirtualKeyCode=40)
    after = b.until("(() => { const v = document.querySelector('[data-id=\"mode\"] select').value;"
                    " return v !== %s ? v : ''; })()" % json.dumps(before), "another mode picked")
    index = ["Soft", "Hard", "Loud"].index(after)
    log.expect('"%d" "mode"' % index, "the page's list picked %s" % after)
    print("the list, stepped from %s to %s, reached the block" % (before, after))
    print("READY", flush=True)
    wanted = sys.stdin.readline().strip()  # the value the window set
    b.until("document.querySelector('[data-id=\"level\"] .value').dataset.value === %s" % json.dumps(wanted),
            "level = %s, set in Tavrin's window" % wanted)
    print("the page shows level = %s, set in Tavrin's window" % wanted)
    import base64
    shot = b.call("Page.captureScreenshot", format="png")
    with open(picture, "wb") as f:
        f.write(base64.b64decode(shot["data"]))
    b.close()


if __name__ == "__main__":
    what = sys.argv[1]
    port = int(sys.argv[2])
    if what == "table":
        table(port, sys.argv[3])
    elif what == "token":
        token(port, sys.argv[3])
    elif what == "busy":
        busy(port)
    elif what == "socket":
        socket_client(port, sys.argv[3], int(sys.argv[4]))
    elif what == "browser":
        browser(port, sys.argv[3], sys.argv[4])
    print("ok")
