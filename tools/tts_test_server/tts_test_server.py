#!/usr/bin/env python3
"""A small HTTPS text-to-speech server for tests.

GET /translate_tts?...&q=WORD answers with MP3 audio of WORD spoken (espeak-ng, then lame;
cached per word). Each request line is appended to the log file as "conn=N <request line>",
N counting TCP connections, so tests can check the exact request and connection reuse.

Modes (--mode for every request, or a "mode=" query parameter for one):
  ok         the spoken word (default)
  404        status 404 with an HTML body
  empty      status 200, empty body
  random     status 200, 4096 random bytes
  truncated  status 200, the first half of the word's MP3
  endless    status 200, a chunked body that never ends
  hang       reads the request and never answers
"delay_ms=N" (or --delay-ms) waits N milliseconds before answering.

The chosen port is printed on stdout and written to --port-file once the server listens.
"""
import argparse
import os
import random
import shutil
import signal
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

MODES = ("ok", "404", "empty", "random", "truncated", "endless", "hang")


class Server:
    def __init__(self, args):
        self.args = args
        self.cache = {}
        self.cache_lock = threading.Lock()
        self.log_lock = threading.Lock()
        self.connections = 0
        self.work_dir = args.work_dir or tempfile.mkdtemp(prefix="tts-server-")

    def log(self, line):
        if not self.args.log:
            return
        with self.log_lock:
            with open(self.args.log, "a", encoding="utf-8") as f:
                f.write(line + "\n")

    def speak(self, word):
        with self.cache_lock:
            if word in self.cache:
                return self.cache[word]
            fd, text = tempfile.mkstemp(dir=self.work_dir, suffix=".txt")
            with os.fdopen(fd, "w", encoding="utf-8") as f:
                f.write(word or " ")
            wav = text[:-4] + ".wav"
            mp3 = text[:-4] + ".mp3"
            subprocess.run(["espeak-ng", "-w", wav, "-f", text], check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            subprocess.run(["lame", "--quiet", wav, mp3], check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            with open(mp3, "rb") as f:
                data = f.read()
            for path in (text, wav, mp3):
                os.unlink(path)
            self.cache[word] = data
            return data

    def serve(self):
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(self.args.cert, self.args.key)
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        listener.bind(("127.0.0.1", self.args.port))
        listener.listen(64)
        port = listener.getsockname()[1]
        print(port, flush=True)
        if self.args.port_file:
            tmp = self.args.port_file + ".tmp"
            with open(tmp, "w", encoding="utf-8") as f:
                f.write(f"{port}\n")
            os.replace(tmp, self.args.port_file)
        # The wait for a connection ends now and then: a SIGTERM that the kernel hands to
        # another thread only runs its handler once the main thread runs again.
        listener.settimeout(0.25)
        while True:
            try:
                raw, _ = listener.accept()
            except TimeoutError:
                continue
            raw.settimeout(None)
            self.connections += 1
            threading.Thread(target=self.connection, args=(context, raw, self.connections),
                             daemon=True).start()

    def connection(self, context, raw, conn_id):
        try:
            raw.settimeout(120)
            with context.wrap_socket(raw, server_side=True) as tls:
                buffer = b""
                while True:
                    while b"\r\n\r\n" not in buffer:
                        data = tls.recv(65536)
                        if not data:
                            return
                        buffer += data
                    head, buffer = buffer.split(b"\r\n\r\n", 1)
                    lines = head.decode("latin-1").split("\r\n")
                    self.log(f"conn={conn_id} {lines[0]}")
                    headers = {}
                    for line in lines[1:]:
                        name, _, value = line.partition(":")
                        headers[name.strip().lower()] = value.strip()
                    if not self.answer(tls, lines[0]):
                        return
                    if headers.get("connection", "").lower() == "close":
                        return
        except (OSError, ssl.SSLError, subprocess.CalledProcessError):
            return

    def answer(self, tls, request_line):
        """Sends one response; False when the connection is to be closed."""
        parts = request_line.split(" ")
        target = parts[1] if len(parts) > 1 else "/"
        url = urllib.parse.urlsplit(target)
        query = urllib.parse.parse_qs(url.query, keep_blank_values=True)
        mode = query.get("mode", [self.args.mode])[0]
        delay_ms = int(query.get("delay_ms", [self.args.delay_ms])[0])
        word = query.get("q", [""])[0]
        if delay_ms > 0:
            time.sleep(delay_ms / 1000.0)
        if mode == "hang":
            while tls.recv(65536):
                pass
            return False
        if url.path != "/translate_tts" and mode == "ok":
            mode = "404"
        if mode == "404":
            body = b"<html><body><h1>404 Not Found</h1></body></html>"
            self.send(tls, "404 Not Found", "text/html", body)
        elif mode == "empty":
            self.send(tls, "200 OK", "audio/mpeg", b"")
        elif mode == "random":
            rng = random.Random(word)
            self.send(tls, "200 OK", "audio/mpeg", bytes(rng.getrandbits(8) for _ in range(4096)))
        elif mode == "truncated":
            data = self.speak(word)
            self.send(tls, "200 OK", "audio/mpeg", data[: len(data) // 2])
        elif mode == "endless":
            tls.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\n"
                        b"Transfer-Encoding: chunked\r\n\r\n")
            chunk = b"%x\r\n" % 65536 + b"\0" * 65536 + b"\r\n"
            while True:
                tls.sendall(chunk)
        else:
            self.send(tls, "200 OK", "audio/mpeg", self.speak(word))
        return True

    @staticmethod
    def send(tls, status, content_type, body):
        head = (f"HTTP/1.1 {status}\r\nContent-Type: {content_type}\r\n"
                f"Content-Length: {len(body)}\r\n\r\n")
        tls.sendall(head.encode("latin-1") + body)


def exit_with_parent(parent):
    """A test that dies without stopping the server takes it along."""
    while os.getppid() == parent:
        time.sleep(0.5)
    os._exit(0)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--port-file")
    parser.add_argument("--log")
    parser.add_argument("--mode", choices=MODES, default="ok")
    parser.add_argument("--delay-ms", type=int, default=0)
    parser.add_argument("--work-dir", help="where the MP3s are made (default: a new temp dir)")
    args = parser.parse_args()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    threading.Thread(target=exit_with_parent, args=(os.getppid(),), daemon=True).start()
    server = Server(args)
    try:
        server.serve()
    except KeyboardInterrupt:
        pass
    finally:
        if not args.work_dir:
            shutil.rmtree(server.work_dir, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
