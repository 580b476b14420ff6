#!/usr/bin/env python3
"""Unfinished-upload trial for the content server on the loopback.

Starts SERVER with a temporary state folder, then opens COUNT connections,
PER_ADDRESS from each of the loopback addresses 127.0.X.Y, that each send
all but the last 10 bytes of a 2,100,000-byte photo upload and then wait.
Prints the server's resident size before, while they hang and after they
close, and how many were refused at once (503) or taken.

usage: upload_flood.py [SERVER] [--count 400] [--per-address 10]
"""

import argparse
import os
import re
import resource
import selectors
import socket
import subprocess
import tempfile
import time

LENGTH = 2100000


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        return int(re.search(r"VmRSS:\s+(\d+)", status.read()).group(1))


def main():
    parser = argparse.ArgumentParser()
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("server", nargs="?",
                        default=os.path.join(here, "../../build/server/pib-content-server"))
    parser.add_argument("--count", type=int, default=400)
    parser.add_argument("--per-address", type=int, default=10)
    args = parser.parse_args()
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))

    with tempfile.TemporaryDirectory() as state:
        server = subprocess.Popen([args.server, "--port", "0", "--content", os.path.join(here, "../../data"),
                                   "--state-dir", state], stdout=subprocess.PIPE, text=True)
        try:
            port = int(re.search(r":(\d+)/$", server.stdout.readline().strip()).group(1))
            before = resident_kib(server.pid)
            head = (b"POST /php/upload.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                    b"Content-Type: multipart/form-data; boundary=b\r\n"
                    b"Content-Length: %d\r\n\r\n" % LENGTH)
            request = memoryview(head + b"x" * (LENGTH - 10))
            selector = selectors.DefaultSelector()
            connections = []
            for i in range(args.count):
                address = i // args.per_address
                sock = socket.socket()
                sock.bind((f"127.0.{address // 250}.{address % 250 + 1}", 0))
                sock.connect(("127.0.0.1", port))
                sock.setblocking(False)
                connection = {"sock": sock, "sent": 0, "reply": b""}
                connections.append(connection)
                selector.register(sock, selectors.EVENT_READ | selectors.EVENT_WRITE, connection)
            deadline = time.monotonic() + 60
            while time.monotonic() < deadline and any(
                    c["sent"] < len(request) and not c["reply"] for c in connections):
                for key, events in selector.select(1):
                    c = key.data
                    try:
                        if events & selectors.EVENT_WRITE and c["sent"] < len(request):
                            c["sent"] += c["sock"].send(request[c["sent"]:])
                        if events & selectors.EVENT_READ:
                            c["reply"] += c["sock"].recv(65536) or b"closed"
                    except (BlockingIOError, InterruptedError):
                        pass
                    except OSError:
                        c["sent"] = len(request)
                    if c["sent"] >= len(request) or c["reply"]:
                        selector.modify(c["sock"], selectors.EVENT_READ, c)
            time.sleep(1)
            for c in connections:
                try:
                    c["reply"] += c["sock"].recv(65536)
                except OSError:
                    pass
            held = resident_kib(server.pid)
            refused = sum(c["reply"].startswith(b"HTTP/1.1 503") for c in connections)
            for c in connections:
                c["sock"].close()
            time.sleep(2)
            after = resident_kib(server.pid)
            print(f"connections {args.count}, {args.per_address} per address: "
                  f"{refused} refused 503, {args.count - refused} taken")
            print(f"resident KiB: before {before}, while they hang {held}, after they close {after}")
        finally:
            server.terminate()
            server.wait()


if __name__ == "__main__":
    main()
