#!/usr/bin/python3
"""WebSocket peers for tests, on 127.0.0.1 only; each stops by itself.

server: echoes every message with its type, and obeys text commands:
  "frag:N:K"  sends one text message of N bytes in K fragments
  "big:N"     sends one binary message of N bytes (bytes i % 251)
  "many:N"    sends N small binary messages ("m" + index)
  "close:CODE:REASON" closes with that code and reason
  "kill"      drops the TCP connection without a close frame
  "mp:HEX"    sends the bytes HEX as one binary message (multiplayer frames)
  It logs "recv text|binary LEN" per message and "closed CODE REASON" to the
  log file. With --cert/--key it serves TLS. With --raw-frames HEX it is a
  hand-made server instead, for what a library never sends: it answers one
  handshake, sends the bytes HEX as they are, and logs each frame the client
  sends back ("frame OPCODE", or "close CODE") and "eof" at its end (over
  TLS too, with --cert/--key). --accept TEXT answers the handshake with
  that Sec-WebSocket-Accept instead of the right one ("" leaves it out).
client: connects to --url with --protocol, sends each --send item ("t:"
  text, "b:HEX" binary), prints every message received as "recv ...", then
  closes with --close-code/--close-reason, or after --linger seconds.
"""
import argparse
import asyncio
import os
import ssl
import sys

import websockets


def log_line(path, text):
    if path:
        with open(path, "a") as f:
            f.write(text + "\n")


def run_raw_server(args):
    import base64
    import hashlib
    import re
    import socket
    srv = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    srv.bind(("127.0.0.1", 0))
    srv.listen(1)
    srv.settimeout(args.lifetime)
    with open(args.port_file + ".tmp", "w") as f:
        f.write(str(srv.getsockname()[1]))
    os.rename(args.port_file + ".tmp", args.port_file)
    conn, _ = srv.accept()
    conn.settimeout(5)
    data = b""
    try:
        if args.cert:
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(args.cert, args.key)
            conn = context.wrap_socket(conn, server_side=True)
        while b"\r\n\r\n" not in data:
            chunk = conn.recv(4096)
            if not chunk:
                return
            data += chunk
        key = re.search(rb"(?im)^Sec-WebSocket-Key:\s*(\S+)", data).group(1)
        accept = base64.b64encode(hashlib.sha1(key + b"258EAFA5-E914-47DA-95CA-C5AB0DC85B11").digest())
        if args.accept is not None:
            accept = args.accept.encode()
        accept_line = b"Sec-WebSocket-Accept: " + accept + b"\r\n" if accept else b""
        conn.sendall(b"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                     + accept_line + b"\r\n" + bytes.fromhex(args.raw_frames))
        data = data[data.index(b"\r\n\r\n") + 4:]
        while True:
            chunk = conn.recv(4096)
            if not chunk:
                break
            data += chunk
    except (socket.timeout, ConnectionResetError, ssl.SSLError):
        # A TLS client may end without a close notification.
        pass
    # The client's frames, all masked (short ones only: this is for closes).
    while len(data) >= 6 and (data[1] & 0x7f) < 126:
        n = data[1] & 0x7f
        mask, payload = data[2:6], data[6:6 + n]
        payload = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
        opcode = data[0] & 0x0f
        log_line(args.log, "close %d" % (payload[0] << 8 | payload[1]) if opcode == 8 and n >= 2 else "frame %d" % opcode)
        data = data[6 + n:]
    log_line(args.log, "eof")


async def run_server(args):
    async def handler(ws, path=None):
        log_line(args.log, "open %s" % ws.subprotocol)
        try:
            async for msg in ws:
                kind = "text" if isinstance(msg, str) else "binary"
                log_line(args.log, "recv %s %d" % (kind, len(msg)))
                if isinstance(msg, str) and msg.startswith("frag:"):
                    _, n, k = msg.split(":")
                    n, k = int(n), int(k)
                    piece = max(1, n // k)
                    parts = [("x" * n)[i:i + piece] for i in range(0, n, piece)]
                    await ws.send(iter(parts))
                elif isinstance(msg, str) and msg.startswith("big:"):
                    n = int(msg.split(":")[1])
                    await ws.send(bytes(i % 251 for i in range(n)))
                elif isinstance(msg, str) and msg.startswith("many:"):
                    n = int(msg.split(":")[1])
                    for i in range(n):
                        await ws.send(b"m" + str(i).encode())
                elif isinstance(msg, str) and msg.startswith("close:"):
                    _, code, reason = msg.split(":", 2)
                    await ws.close(int(code), reason)
                    return
                elif isinstance(msg, str) and msg == "kill":
                    ws.transport.abort()
                    return
                elif isinstance(msg, str) and msg.startswith("mp:"):
                    await ws.send(bytes.fromhex(msg[3:]))
                else:
                    await ws.send(msg)
        except websockets.ConnectionClosed:
            pass
        finally:
            log_line(args.log, "closed %s %s" % (ws.close_code, ws.close_reason))

    context = None
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
    protocols = [p for p in args.protocol] or None
    async with websockets.serve(handler, "127.0.0.1", 0, ssl=context, subprotocols=protocols, max_size=None) as server:
        port = server.sockets[0].getsockname()[1]
        with open(args.port_file + ".tmp", "w") as f:
            f.write(str(port))
        os.rename(args.port_file + ".tmp", args.port_file)
        await asyncio.sleep(args.lifetime)


async def run_client(args):
    protocols = [p for p in args.protocol] or None
    try:
        async with websockets.connect(args.url, subprotocols=protocols, max_size=None, open_timeout=5) as ws:
            print("open %s" % ws.subprotocol, flush=True)
            for item in args.send:
                if item.startswith("t:"):
                    await ws.send(item[2:])
                else:
                    await ws.send(bytes.fromhex(item[2:]))

            async def reader():
                try:
                    async for msg in ws:
                        if isinstance(msg, str):
                            print("recv text %s" % msg, flush=True)
                        else:
                            print("recv binary %s" % msg.hex(), flush=True)
                except websockets.ConnectionClosed:
                    pass

            task = asyncio.ensure_future(reader())
            await asyncio.sleep(args.linger)
            if args.close_code:
                await ws.close(args.close_code, args.close_reason)
            task.cancel()
            print("closed %s %s" % (ws.close_code, ws.close_reason), flush=True)
    except Exception as e:
        print("error %s" % type(e).__name__, flush=True)
        return 1
    return 0


async def run_hostile_multiplayer(args):
    """Joins a multiplayer server, learns its id, sends frames that break
    the protocol, then a raw packet ("alive"), and prints "sent" when done."""
    import struct
    try:
        async with websockets.connect(args.url, max_size=None, open_timeout=5) as ws:
            my_id = None
            while my_id is None:
                msg = await asyncio.wait_for(ws.recv(), 5)
                if isinstance(msg, bytes) and len(msg) == 13 and msg[0] == 3:
                    my_id = struct.unpack("<i", msg[9:13])[0]
            frame = lambda t, f, to, p=b"": struct.pack("<Bii", t, f, to) + p
            for bad in [b"\x00\x01", frame(1, my_id, 0, b"\x05\x00\x00\x00"), frame(0, my_id + 1, 1, b"\x04spoof"),
                        frame(0, my_id, 99999, b"\x04lost"), "text is no frame"]:
                await ws.send(bad)
            await ws.send(frame(0, my_id, 1, b"\x04alive"))
            print("sent %d" % my_id, flush=True)
            await asyncio.sleep(args.linger)
            print("still open %s" % ws.open, flush=True)
    except Exception as e:
        print("error %s" % type(e).__name__, flush=True)
        return 1
    return 0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("mode", choices=["server", "client", "hostile-mp"])
    ap.add_argument("--port-file")
    ap.add_argument("--log")
    ap.add_argument("--cert")
    ap.add_argument("--key")
    ap.add_argument("--protocol", action="append", default=[])
    ap.add_argument("--url")
    ap.add_argument("--send", action="append", default=[])
    ap.add_argument("--close-code", type=int, default=0)
    ap.add_argument("--close-reason", default="")
    ap.add_argument("--linger", type=float, default=0.5)
    ap.add_argument("--lifetime", type=float, default=30.0)
    ap.add_argument("--raw-frames")
    ap.add_argument("--accept")
    args = ap.parse_args()
    if args.mode == "server" and args.raw_frames is not None:
        run_raw_server(args)
        return 0
    if args.mode == "server":
        asyncio.run(run_server(args))
        return 0
    if args.mode == "hostile-mp":
        return asyncio.run(run_hostile_multiplayer(args))
    return asyncio.run(run_client(args))


if __name__ == "__main__":
    sys.exit(main())
