#!/usr/bin/python3
"""An FTP proxy on loopback that delays every byte by a fixed time each way and logs commands.

    delay_proxy.py --upstream 127.0.0.1:2121 --log commands.log --port-file port.txt

This kernel has no netem, so a real network's latency is made here: the control connection and
each passive data connection pass through the proxy, which releases every chunk a fixed delay
after it arrived (not after the previous release, so a burst is not stretched) and keeps the
byte order. Passive replies (227, 229) are rewritten to a listening socket of the proxy, which
forwards to the server's data port with the same delay.

On loopback the kernel completes a client's connect() at once; on a network TCP's handshake
takes three one-way trips before the server accepts. So the proxy reaches the server only after
those three delays, and whatever the client sent meanwhile waits for that.

The log has one tab-separated line per event, flushed at once so that a driver can split it by
its size before and after an action:
    SECONDS  CONNECTION  OPEN|CMD|REPLY|DATA|CLOSE  TEXT
CMD is logged when the client's line reaches the proxy, REPLY (the code and first words) when
the reply is handed to the client: both are the client's own moments. PASS is masked.

    delay_proxy.py --upstream 127.0.0.1:2121 --mirror 127.0.0.2 --data-ports 40000-40009 ...

With --mirror the bytes are passed on unread, since an encrypted control connection cannot be
read or rewritten: the proxy listens on another loopback address at the server's own control
port and passive ports, and relays each to the same port of the server. A passive reply names
only a port, which the client then reaches on the proxy's address. The log has OPEN and CLOSE
lines only; the port file names the control port.

    delay_proxy.py --upstream 127.0.0.1:2121 --cut-at 536870912 ...

counts the bytes that cross the passive data connections, both ways, and logs the running total
as a BYTES line whenever a data connection closes. With --cut-at, the first time that total
reaches the given number every open connection, control and data, is broken off at once (a
CUT line), as when a link goes down mid-transfer; the connections made after it pass.
"""

import argparse
import asyncio
import collections
import itertools
import re
import time

PASSIVE_227 = re.compile(rb"\((\d+),(\d+),(\d+),(\d+),(\d+),(\d+)\)")
PASSIVE_229 = re.compile(rb"\(([^\d\s])\1\1(\d+)\1\)")
MAX_LINE = 8192  # a longer "line" is handed on in pieces: server text is not trusted


class Log:
    def __init__(self, path):
        self.file = open(path, "a", buffering=1, encoding="utf-8", errors="replace")
        self.connection_ids = itertools.count(1)

    def write(self, connection, event, text=""):
        text = text[:200].replace("\t", " ").replace("\r", "").replace("\n", " ")
        self.file.write(f"{time.monotonic():.6f}\t{connection}\t{event}\t{text}\n")


class DelayedPipe:
    """Writes chunks to a writer, each `delay` seconds after it was queued, in queue order.

    The writer may come later (`attach`): what was queued before waits for it, as bytes sent
    during a handshake wait for the server to accept."""

    def __init__(self, delay, writer=None):
        self.delay, self.writer = delay, writer
        self.attached = asyncio.Event()
        if writer:
            self.attached.set()
        self.queue = collections.deque()
        self.ready = asyncio.Event()
        self.task = asyncio.ensure_future(self._run())

    def attach(self, writer):
        self.writer = writer
        self.attached.set()

    def put(self, data, on_release=None):
        """Queues bytes (None: end of stream); `on_release` runs when they are handed on."""
        self.queue.append((time.monotonic() + self.delay, data, on_release))
        self.ready.set()

    async def _run(self):
        await self.attached.wait()
        try:
            while True:
                await self.ready.wait()
                self.ready.clear()
                while self.queue:
                    if not await self._release(*self.queue[0]):
                        return
                    self.queue.popleft()
        except (ConnectionError, OSError):
            self.writer.transport.abort()  # the other side then ends too

    async def _release(self, due, data, on_release):
        await asyncio.sleep(max(0.0, due - time.monotonic()))
        if on_release:
            on_release()
        if data is None:
            if self.writer.can_write_eof():
                self.writer.write_eof()
            return False
        self.writer.write(data)
        await self.writer.drain()
        return True


class DataCounter:
    """The bytes of every data connection, and the one cut of all connections."""

    def __init__(self, log, cut_at):
        self.log, self.cut_at = log, cut_at
        self.total, self.cut_done = 0, False
        self.writers = set()

    def add(self, count):
        self.total += count
        if self.cut_at and not self.cut_done and self.total >= self.cut_at:
            self.cut_done = True
            self.log.write(0, "CUT", f"after {self.total} data bytes")
            for writer in list(self.writers):
                writer.transport.abort()


async def pump(reader, pipe, on_line=None, count=None):
    """Moves bytes from `reader` into `pipe`; with `on_line`, line by line: it returns the line
    to pass on (it may rewrite it) and what to run when it is handed on. `count` is told the
    size of each chunk as it is handed on: bytes still queued in here have not crossed the link,
    and a cut drops them."""
    pending = b""
    try:
        while True:
            chunk = await reader.read(65536)
            if not chunk:
                break
            if on_line is None:
                pipe.put(chunk, None if count is None else lambda size=len(chunk): count(size))
                continue
            pending += chunk
            while b"\n" in pending or len(pending) > MAX_LINE:
                cut = pending.find(b"\n") + 1 or len(pending)
                line, pending = pending[:cut], pending[cut:]
                pipe.put(*await on_line(line))
    except (ConnectionError, OSError):
        pass
    if pending:
        pipe.put(pending)
    pipe.put(None)


async def relay(client, upstream, delay, on_command=None, on_reply=None, counter=None,
                count=None):
    """Both ways between the client and the server until both have ended; False when the
    server can't be reached. The server is reached as the handshake's third trip would.
    `counter` may break both off; `count` is told the size of every chunk."""
    client_reader, client_writer = client
    writers = counter.writers if counter is not None else set()
    writers.add(client_writer)
    up, down = DelayedPipe(delay), DelayedPipe(delay, client_writer)
    from_client = asyncio.ensure_future(pump(client_reader, up, on_command, count))
    await asyncio.sleep(3 * delay)
    try:
        server_reader, server_writer = await asyncio.open_connection(*upstream)
    except OSError:
        for task in (from_client, up.task, down.task):
            task.cancel()
        client_writer.close()
        return False
    writers.add(server_writer)
    up.attach(server_writer)
    await asyncio.gather(from_client, pump(server_reader, down, on_reply, count))
    await asyncio.gather(up.task, down.task, return_exceptions=True)
    for writer in (server_writer, client_writer):
        writers.discard(writer)
        writer.close()
    return True


class Session:
    """One client's control connection and the data connections its passive replies open."""

    def __init__(self, args, log, counter, client_reader, client_writer):
        self.args, self.log, self.counter = args, log, counter
        self.delay = args.delay_ms / 1000
        self.client_reader, self.client_writer = client_reader, client_writer
        self.id = next(log.connection_ids)
        self.listeners = []

    async def run(self):
        self.log.write(self.id, "OPEN")
        host, port = self.args.upstream.rsplit(":", 1)
        reached = await relay((self.client_reader, self.client_writer), (host, int(port)),
                              self.delay, self.on_command, self.on_reply, self.counter)
        for listener in self.listeners:
            listener.close()
        self.log.write(self.id, "CLOSE", "" if reached else "server unreachable")

    async def on_command(self, line):
        text = line.decode("latin-1").rstrip("\r\n")
        if text[:5].upper() == "PASS ":
            text = "PASS ****"
        self.log.write(self.id, "CMD", text)
        return line, None

    async def on_reply(self, line):
        line = await self.rewrite_passive(line)
        text = line.decode("latin-1").rstrip("\r\n")
        final = re.match(r"\d{3} ", text)  # the last line of a reply
        release = (lambda: self.log.write(self.id, "REPLY", text[:60])) if final else None
        return line, release

    async def rewrite_passive(self, line):
        if line.startswith(b"227 "):
            found = PASSIVE_227.search(line)
            if found:
                numbers = [int(n) for n in found.groups()]
                host = ".".join(map(str, numbers[:4]))
                port = await self.listen(host, numbers[4] * 256 + numbers[5])
                text = f"(127,0,0,1,{port // 256},{port % 256})".encode()
                return line[:found.start()] + text + line[found.end():]
        if line.startswith(b"229 "):
            found = PASSIVE_229.search(line)
            if found:
                host = self.args.upstream.rsplit(":", 1)[0]
                port = await self.listen(host, int(found.group(2)))
                mark = found.group(1)
                text = b"(" + mark * 3 + str(port).encode() + mark + b")"
                return line[:found.start()] + text + line[found.end():]
        return line

    async def listen(self, host, port):
        """A one-connection listener that relays to the server's data port; returns its port."""
        async def accepted(reader, writer):
            listener.close()
            self.log.write(self.id, "DATA", f"to {host}:{port}")
            await relay((reader, writer), (host, port), self.delay, counter=self.counter,
                        count=self.counter.add)
            self.log.write(self.id, "BYTES", str(self.counter.total))

        listener = await asyncio.start_server(accepted, "127.0.0.1", 0)
        self.listeners.append(listener)
        return listener.sockets[0].getsockname()[1]


async def serve(args):
    log = Log(args.log)
    counter = DataCounter(log, args.cut_at)

    async def accepted(reader, writer):
        await Session(args, log, counter, reader, writer).run()

    server = await asyncio.start_server(accepted, "127.0.0.1", args.port)
    port = server.sockets[0].getsockname()[1]
    with open(args.port_file, "w") as out:
        out.write(f"{port}\n")
    async with server:
        await server.serve_forever()


async def mirror(args):
    """Relays each port of the mirror address, delayed, to the same port of the server."""
    host, control = args.upstream.rsplit(":", 1)
    first, last = (int(port) for port in args.data_ports.split("-"))
    delay, log = args.delay_ms / 1000, Log(args.log)

    def relay_to(port):
        async def accepted(reader, writer):
            connection = next(log.connection_ids)
            log.write(connection, "OPEN", f"to {host}:{port}")
            reached = await relay((reader, writer), (host, port), delay)
            log.write(connection, "CLOSE", "" if reached else "server unreachable")
        return accepted

    ports = [int(control), *range(first, last + 1)]
    servers = [await asyncio.start_server(relay_to(port), args.mirror, port) for port in ports]
    with open(args.port_file, "w") as out:
        out.write(f"{control}\n")
    await asyncio.gather(*(server.serve_forever() for server in servers))


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--upstream", required=True, help="the FTP server, HOST:PORT")
    parser.add_argument("--delay-ms", type=float, default=25.0, help="one way (default 25)")
    parser.add_argument("--port", type=int, default=0, help="where to listen (default: free)")
    parser.add_argument("--port-file", required=True, help="written with the port once listening")
    parser.add_argument("--log", required=True)
    parser.add_argument("--mirror", help="relay unread on this address (needs --data-ports)")
    parser.add_argument("--data-ports", help="the server's passive ports, FIRST-LAST")
    parser.add_argument("--cut-at", type=int, default=0,
                        help="break every connection off once this many data bytes crossed")
    args = parser.parse_args()
    if bool(args.mirror) != bool(args.data_ports):
        parser.error("--mirror and --data-ports go together")
    try:
        asyncio.run(mirror(args) if args.mirror else serve(args))
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
