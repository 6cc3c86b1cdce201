#!/usr/bin/env python3
"""Checks a generated web site in a real browser.

Serves the web root on 127.0.0.1 (a free port) with Python's http.server, replacing the search
program's "[Kes.ServerName]" placeholder in pages as that program would. Loads every page with
headless Chromium (--dump-dom) and follows every link, image, style sheet and form of the page
as the browser built it: each must answer 200, an anchor must exist, and no request of the
browser may end in 404. Links to the search program are checked by name only. With --search,
records.csv and keywords.csv are read with the csv module: every file a record names exists,
and every keyword position is a record that carries the keyword.

Exit status 0 when everything holds; the faults are printed otherwise.
"""

import argparse
import csv
import html.parser
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import urllib.error
import urllib.parse
import urllib.request

faults = []
requests_seen = []


class Handler(http.server.SimpleHTTPRequestHandler):
    server_name = ""

    def log_message(self, *args):
        pass

    def send_response(self, code, message=None):
        requests_seen.append((self.path, code))
        super().send_response(code, message)

    def do_GET(self):
        path = self.translate_path(self.path)
        if os.path.isfile(path) and path.lower().endswith((".htm", ".html")):
            with open(path, "rb") as f:
                body = f.read().replace(b"[Kes.ServerName]", self.server_name.encode())
            self.send_response(200)
            self.send_header("Content-Type", "text/html; charset=utf-8")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        super().do_GET()


class Refs(html.parser.HTMLParser):
    """The references and anchors of a page."""

    wanted = {"a": "href", "img": "src", "link": "href", "form": "action", "script": "src", "source": "src"}

    def __init__(self):
        super().__init__()
        self.refs = []
        self.anchors = set()

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        for name in ("id", "name"):
            if attrs.get(name):
                self.anchors.add(attrs[name])
        attr = self.wanted.get(tag)
        if attr and attrs.get(attr) is not None:
            self.refs.append((tag, attrs[attr]))


def dump_dom(chromium, url, profile, timeout):
    args = [chromium, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-extensions",
            "--disable-background-networking", "--user-data-dir=" + profile, "--virtual-time-budget=3000",
            "--dump-dom", url]
    result = subprocess.run(args, capture_output=True, timeout=timeout)
    if result.returncode != 0:
        faults.append("chromium failed on %s: %s" % (url, result.stderr.decode(errors="replace")[-500:]))
    return result.stdout.decode("utf-8", errors="replace")


def fetch(url):
    try:
        with urllib.request.urlopen(url, timeout=10) as answer:
            return answer.status, answer.read()
    except urllib.error.HTTPError as e:
        return e.code, b""


def check_pages(base, start, cgi, chromium, deadline, profile):
    queue = [urllib.parse.urljoin(base, start)]
    loaded = {}
    checked = set()
    while queue:
        if time.time() > deadline:
            faults.append("out of time with %d pages left" % len(queue))
            return loaded
        url = queue.pop(0)
        if url in loaded:
            continue
        dom = dump_dom(chromium, url, profile, max(5, deadline - time.time()))
        refs = Refs()
        refs.feed(dom)
        loaded[url] = refs.anchors
        if "<body" not in dom.lower():
            faults.append("no page came back for " + url)
        for tag, ref in refs.refs:
            target = urllib.parse.urljoin(url, ref)
            parts = urllib.parse.urlsplit(target)
            if parts.scheme != "http" or parts.netloc != urllib.parse.urlsplit(base).netloc:
                faults.append("%s on %s leaves the site: %s" % (tag, url, ref))
                continue
            if os.path.basename(parts.path) == cgi:
                continue  # the search program is not part of the site: its name is enough
            page = urllib.parse.urlunsplit((parts.scheme, parts.netloc, parts.path, "", ""))
            if target in checked:
                continue
            checked.add(target)
            status, body = fetch(page)
            if status != 200:
                faults.append("%s %s on %s answers %d" % (tag, ref, url, status))
                continue
            if parts.fragment:
                if page == urllib.parse.urlunsplit(urllib.parse.urlsplit(url)[:3] + ("", "")):
                    anchors = refs.anchors
                else:
                    other = Refs()
                    other.feed(body.decode("utf-8", errors="replace"))
                    anchors = other.anchors
                if parts.fragment not in anchors:
                    faults.append("anchor %s on %s does not exist" % (ref, url))
            if tag == "a" and parts.path.lower().endswith((".htm", ".html")) and page not in loaded:
                queue.append(page)
    return loaded


def check_search_data(folder):
    with open(os.path.join(folder, "records.csv"), newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))
    names, records = rows[0], rows[2:]
    columns = len(names) - 1  # each header field is followed by a comma
    for n, row in enumerate(records):
        for value, sub in ((row[0], "fi"), (row[1], "ti"), (row[3], "lt")):
            if not os.path.isfile(os.path.join(folder, sub, value)):
                faults.append("record %d names %s/%s, which does not exist" % (n, sub, value))
    with open(os.path.join(folder, "keywords.csv"), newline="", encoding="utf-8") as f:
        keywords = list(csv.reader(f))
    seen_all = False
    for row in keywords:
        keyword, positions = row[0], [int(p) for p in row[1:] if p != ""]
        if keyword == "--all images--":
            seen_all = True
            if positions != list(range(len(records))):
                faults.append("--all images-- does not list every record")
            continue
        for p in positions:
            if p >= len(records) or keyword not in records[p][columns:]:
                faults.append("keyword %r lists record %d, which does not carry it" % (keyword, p))
    if not seen_all:
        faults.append("keywords.csv has no --all images-- line")
    return len(records), len(keywords)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True, help="the web root to serve")
    parser.add_argument("--start", required=True, help="the start page below the root, as /site/default.htm")
    parser.add_argument("--cgi", default="Kes.cgi")
    parser.add_argument("--search", action="store_true")
    parser.add_argument("--timeout", type=float, default=200)
    options = parser.parse_args()
    deadline = time.time() + options.timeout

    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    if not chromium:
        print("chromium is not installed")
        return 2

    os.chdir(options.root)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    port = server.server_address[1]
    Handler.server_name = "127.0.0.1:%d" % port
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    profile = tempfile.mkdtemp(prefix="kes-chromium-")
    try:
        loaded = check_pages("http://127.0.0.1:%d/" % port, options.start, options.cgi, chromium, deadline, profile)
        if options.search:
            folder = os.path.dirname(os.path.join(options.root, options.start.lstrip("/")))
            print("records %d, keywords %d" % check_search_data(folder))
    finally:
        server.shutdown()
        shutil.rmtree(profile, ignore_errors=True)
    for path, code in requests_seen:
        # The browser asks for a site icon of its own accord; the pages name none.
        if code == 404 and path != "/favicon.ico":
            faults.append("the browser asked for %s: 404" % path)
    print("pages loaded: %d" % len(loaded))
    for fault in faults:
        print("FAULT: " + fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
