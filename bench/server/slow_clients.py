#!/usr/bin/env python3
"""Slow-client trial for an HTTP server on the loopback.

Opens COUNT connections that each send a request header one byte every
INTERVAL seconds, and, while they hang, times normal GETs of TARGET on
connections of their own. Prints the normal requests' latency and how many
slow connections the server cut off, and when.

usage: slow_clients.py PORT [--count 1000] [--interval 2] [--seconds 30]
                            [--target /xml/en-vod.xml] [--probes 40]
"""

import argparse
import asyncio
import resource
import socket
import statistics
import time

SLOW_HEADER = b"GET /xml/en-vod.xml HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " + b"s" * 4096 + b"\r\n\r\n"


def normal_request(port, target, timeout):
    """Seconds for one whole GET on a fresh connection, or None without a full reply."""
    start = time.perf_counter()
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=timeout) as sock:
            sock.sendall(b"GET " + target.encode() + b" HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")
            reply = b""
            while True:
                chunk = sock.recv(65536)
                if not chunk:
                    break
                reply += chunk
    except OSError:
        return None
    if not reply.startswith(b"HTTP/1.1 200"):
        return None
    return time.perf_counter() - start


async def slow_client(port, interval, stop, cut_off, opened):
    try:
        reader, writer = await asyncio.open_connection("127.0.0.1", port)
    except OSError:
        opened.append(None)
        return
    start = time.monotonic()
    opened.append(start)
    # The server ends the trickle by closing: a read that returns.
    closed = asyncio.ensure_future(reader.read(65536))
    try:
        for byte in SLOW_HEADER:
            writer.write(bytes([byte]))
            await writer.drain()
            done, _ = await asyncio.wait({closed}, timeout=interval)
            if done:
                cut_off.append(time.monotonic() - start)
                break
            if stop.is_set():
                break
    except OSError:
        cut_off.append(time.monotonic() - start)
    closed.cancel()
    writer.close()


async def trial(args):
    stop = asyncio.Event()
    cut_off, opened = [], []
    clients = []
    for i in range(args.count):
        clients.append(asyncio.ensure_future(slow_client(args.port, args.interval, stop, cut_off, opened)))
        if i % 100 == 99:
            await asyncio.sleep(0.01)
    while len(opened) < args.count:
        await asyncio.sleep(0.05)
    failed = sum(1 for t in opened if t is None)
    await asyncio.sleep(min(3.0, args.seconds / 4))  # all of them are trickling now

    latencies, missing = [], 0
    loop = asyncio.get_running_loop()
    probe_gap = max(0.05, (args.seconds - 4) / max(1, args.probes))
    deadline = time.monotonic() + args.seconds - 3
    for _ in range(args.probes):
        took = await loop.run_in_executor(None, normal_request, args.port, args.target, 5.0)
        if took is None:
            missing += 1
        else:
            latencies.append(took)
        if time.monotonic() > deadline:
            break
        await asyncio.sleep(probe_gap)
    still_open = args.count - failed - len(cut_off)
    stop.set()
    await asyncio.gather(*clients)

    print(f"slow clients: {args.count} opened ({failed} refused), one byte each {args.interval:g} s")
    if latencies:
        latencies.sort()
        p50 = statistics.median(latencies) * 1000
        worst = latencies[-1] * 1000
        print(f"normal request meanwhile: {len(latencies)} answered, median {p50:.1f} ms, max {worst:.1f} ms"
              + (f", {missing} unanswered within 5 s" if missing else ""))
    else:
        print(f"normal request meanwhile: none answered ({missing} tried, 5 s each)")
    if cut_off:
        print(f"slow clients cut off by the server: {len(cut_off)}, after {min(cut_off):.1f} s to {max(cut_off):.1f} s;"
              f" {still_open} still open after {args.seconds:g} s")
    else:
        print(f"slow clients cut off by the server: none in {args.seconds:g} s")


def main():
    parser = argparse.ArgumentParser(description="slow-client trial")
    parser.add_argument("port", type=int)
    parser.add_argument("--count", type=int, default=1000)
    parser.add_argument("--interval", type=float, default=2.0)
    parser.add_argument("--seconds", type=float, default=30.0)
    parser.add_argument("--target", default="/xml/en-vod.xml")
    parser.add_argument("--probes", type=int, default=40)
    args = parser.parse_args()
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    asyncio.run(trial(args))


if __name__ == "__main__":
    main()
