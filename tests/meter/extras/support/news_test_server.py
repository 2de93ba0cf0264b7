#!/usr/bin/env python3
"""A small https server for the update and news request tests, on 127.0.0.1 only.

Usage: news_test_server.py CERT KEY PORTFILE

Listens on an ephemeral port, writes the port number to PORTFILE once it accepts connections and
serves until it is terminated. Each path gives one kind of reply (see REPLIES and the handler).
"""
import http.server
import os
import socketserver
import ssl
import sys
import time

GOOD = ("[News]\n"
        "Available Plugin Version=20600\n"
        "News Version=4\n"
        "News Title=Vantrel Loudness Meter 2.6 is here\n"
        "News Content Text={Faster graphs and a new dialogue gate.\n"
        "Update from the download page.}\n"
        "News Button Text=DOWNLOAD\n"
        "News Skip Button Text=LATER\n"
        "News Button URL={%https://www.vantrel.com/loudness-meter-2/update?version%3D2.6.0}\n")


def reply_with_url(url):
    return GOOD.replace("{%https://www.vantrel.com/loudness-meter-2/update?version%3D2.6.0}", url)


REPLIES = {
    "/good": GOOD,
    "/news-only": GOOD.replace("Available Plugin Version=20600", "Available Plugin Version=20515"),
    "/no-version": GOOD.replace("News Version=4\n", ""),
    "/big": "[News]\nNews Content Text=" + "x" * (200 * 1024) + "\n",
    "/malformed": "<html><body>Service unavailable</body></html>\n",
    "/bad-number": GOOD.replace("Available Plugin Version=20600", "Available Plugin Version=soon"),
    "/javascript-url": reply_with_url("javascript:alert(1)"),
    "/file-url": reply_with_url("file:///etc/passwd"),
}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_text(self, text, code=200):
        body = text.encode("utf-8")
        self.send_response(code)
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        path = self.path.split("?", 1)[0]
        with open(self.server.log_path, "a", encoding="utf-8") as log:
            log.write(self.path + "\n")
        if path in REPLIES:
            self.send_text(REPLIES[path])
        elif path == "/cut":
            body = GOOD.encode("utf-8")
            self.send_response(200)
            self.send_header("Content-Length", str(len(body) + 500))
            self.end_headers()
            self.wfile.write(body)
            self.wfile.flush()
            self.close_connection = True
        elif path == "/slow":
            self.send_response(200)
            self.send_header("Content-Length", str(len(GOOD)))
            self.end_headers()
            self.wfile.write(GOOD[:20].encode("utf-8"))
            self.wfile.flush()
            time.sleep(6)
            self.wfile.write(GOOD[20:].encode("utf-8"))
        elif path == "/redirect-http":
            self.send_response(302)
            self.send_header("Location", "http://127.0.0.1:%d/good" % self.server.server_address[1])
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif path == "/redirect-https":
            self.send_response(302)
            self.send_header("Location", "/good")
            self.send_header("Content-Length", "0")
            self.end_headers()
        else:
            self.send_text("not found\n", 404)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def main():
    cert, key, port_file = sys.argv[1:4]
    server = Server(("127.0.0.1", 0), Handler)
    server.log_path = port_file + ".log"
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    tmp = port_file + ".tmp"
    with open(tmp, "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(tmp, port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
