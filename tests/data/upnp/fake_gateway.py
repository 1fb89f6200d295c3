#!/usr/bin/python3
"""A UPnP Internet gateway for tests, on the loopback only.

Serves a device description and the WANIPConnection control actions over
HTTP on 127.0.0.1, and, with --ssdp, answers SSDP searches on the loopback
(for a network namespace whose lo carries 239.0.0.0/8). Every control
request is appended to the log as one JSON line. It stops by itself after
--lifetime seconds.

Options: --port-file F (writes the HTTP port there once listening),
--external-ip A, --status S (connection status), --mapping
PORT:PROTO:CLIENT (a mapping already there), --fail ACTION:CODE (the action
answers with that UPnP error), --desc-status N (HTTP status of the
description), --device ST:PATH (extra devices answering searches),
--hostile garbage|endless-chunks|slow (every control request gets a 200 of
non-SOAP bytes, a chunked body that never ends, or a valid answer one byte
per half second), --hostile-description MODE (the same for the gateway's
description), --answers N (the gateway answers each search N times, each
with its own description URL, /desc.xml?n=I), --repeat S (answers the last
search again every S seconds, for its whole lifetime).
"""
import argparse
import json
import re
import socket
import struct
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

SERVICE = "urn:schemas-upnp-org:service:WANIPConnection:1"

DESCRIPTION = """<?xml version="1.0"?>
<root xmlns="urn:schemas-upnp-org:device-1-0">
<specVersion><major>1</major><minor>0</minor></specVersion>
<URLBase>http://127.0.0.1:{port}/</URLBase>
<device>
<deviceType>urn:schemas-upnp-org:device:InternetGatewayDevice:1</deviceType>
<friendlyName>Test gateway</friendlyName>
<UDN>uuid:11111111-2222-3333-4444-555555555555</UDN>
<deviceList><device>
<deviceType>urn:schemas-upnp-org:device:WANDevice:1</deviceType>
<UDN>uuid:11111111-2222-3333-4444-555555555556</UDN>
<serviceList><service>
<serviceType>urn:schemas-upnp-org:service:WANCommonInterfaceConfig:1</serviceType>
<serviceId>urn:upnp-org:serviceId:WANCommonIFC1</serviceId>
<controlURL>/cif</controlURL><eventSubURL>/cif-ev</eventSubURL><SCPDURL>/cif.xml</SCPDURL>
</service></serviceList>
<deviceList><device>
<deviceType>urn:schemas-upnp-org:device:WANConnectionDevice:1</deviceType>
<UDN>uuid:11111111-2222-3333-4444-555555555557</UDN>
<serviceList><service>
<serviceType>{service}</serviceType>
<serviceId>urn:upnp-org:serviceId:WANIPConn1</serviceId>
<controlURL>/ctl</controlURL><eventSubURL>/ev</eventSubURL><SCPDURL>/scpd.xml</SCPDURL>
</service></serviceList>
</device></deviceList>
</device></deviceList>
</device>
</root>
"""

PLAIN_DESCRIPTION = """<?xml version="1.0"?>
<root xmlns="urn:schemas-upnp-org:device-1-0">
<specVersion><major>1</major><minor>0</minor></specVersion>
<device><deviceType>urn:schemas-upnp-org:device:MediaServer:1</deviceType>
<friendlyName>Not a gateway</friendlyName><UDN>uuid:99999999-2222-3333-4444-555555555555</UDN>
</device></root>
"""

ENVELOPE = ('<?xml version="1.0"?>\r\n<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/" '
            's:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/"><s:Body>{body}</s:Body></s:Envelope>\r\n')

FAULT = ('<s:Fault><faultcode>s:Client</faultcode><faultstring>UPnPError</faultstring><detail>'
         '<UPnPError xmlns="urn:schemas-upnp-org:control-1-0"><errorCode>{code}</errorCode>'
         '<errorDescription>Error</errorDescription></UPnPError></detail></s:Fault>')


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--port-file", required=True)
    ap.add_argument("--log", required=True)
    ap.add_argument("--external-ip", default="1.2.3.4")
    ap.add_argument("--status", default="Connected")
    ap.add_argument("--mapping", action="append", default=[])
    ap.add_argument("--fail", action="append", default=[])
    ap.add_argument("--desc-status", type=int, default=200)
    ap.add_argument("--device", action="append", default=[])
    ap.add_argument("--ssdp", action="store_true")
    ap.add_argument("--lifetime", type=float, default=30.0)
    ap.add_argument("--hostile", choices=["garbage", "endless-chunks", "slow"])
    ap.add_argument("--hostile-description", choices=["garbage", "endless-chunks", "slow"])
    ap.add_argument("--answers", type=int, default=1)
    ap.add_argument("--repeat", type=float, default=0.0)
    args = ap.parse_args()

    mappings = {}
    for m in args.mapping:
        port, proto, client = m.split(":")
        mappings[(port, proto)] = {"client": client, "internal_port": port, "desc": "", "lease": "0"}
    failures = {}
    for f in args.fail:
        action, code = f.split(":")
        failures[action] = code
    lock = threading.Lock()

    def log(entry):
        with lock, open(args.log, "a") as f:
            f.write(json.dumps(entry) + "\n")

    class Handler(BaseHTTPRequestHandler):
        def log_message(self, *a):
            pass

        def send(self, status, body, ctype="text/xml"):
            data = body.encode()
            self.send_response(status)
            self.send_header("Content-Type", ctype)
            self.send_header("Content-Length", str(len(data)))
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(data)

        def do_GET(self):
            port = self.server.server_address[1]
            path = self.path.split("?")[0]
            if path == "/desc.xml":
                if args.hostile_description:
                    self.answer_hostile(args.hostile_description, DESCRIPTION.format(port=port, service=SERVICE).encode())
                elif args.desc_status != 200:
                    self.send(args.desc_status, "missing")
                else:
                    self.send(200, DESCRIPTION.format(port=port, service=SERVICE))
            elif path == "/plain.xml":
                self.send(200, PLAIN_DESCRIPTION)
            else:
                self.send(404, "missing")

        def answer_hostile(self, mode, good):
            """Answers in the hostile mode; good is the answer that "slow" trickles. Bounded by the lifetime."""
            end = time.time() + args.lifetime
            try:
                if mode == "garbage":
                    data = b"\x00\xffnot a SOAP answer <html>"
                    self.send_response(200)
                    self.send_header("Content-Length", str(len(data)))
                    self.send_header("Connection", "close")
                    self.end_headers()
                    self.wfile.write(data)
                elif mode == "endless-chunks":
                    self.send_response(200)
                    self.send_header("Transfer-Encoding", "chunked")
                    self.end_headers()
                    chunk = b"1000\r\n" + b"x" * 0x1000 + b"\r\n"
                    while time.time() < end:
                        self.wfile.write(chunk)
                elif mode == "slow":
                    data = good
                    head = ("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: %d\r\nConnection: close\r\n\r\n"
                            % len(data)).encode()
                    for i in range(len(head + data)):
                        if time.time() >= end:
                            break
                        self.wfile.write((head + data)[i:i + 1])
                        self.wfile.flush()
                        time.sleep(0.5)
            except (BrokenPipeError, ConnectionResetError):
                pass

        def do_POST(self):
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(length).decode(errors="replace")
            action = self.headers.get("SOAPAction", "").strip('"').split("#")[-1]
            fields = dict(re.findall(r"<(New\w+)>([^<]*)</\1>", body))
            # Arguments sent empty come as self-closing or empty elements.
            for empty in re.findall(r"<(New\w+)\s*/>", body):
                fields.setdefault(empty, "")
            log({"action": action, "args": fields, "user_agent": self.headers.get("User-Agent", "")})
            if args.hostile:
                self.answer_hostile(args.hostile, ENVELOPE.format(
                    body='<u:%sResponse xmlns:u="%s"><NewExternalIPAddress>1.2.3.4</NewExternalIPAddress></u:%sResponse>'
                    % (action, SERVICE, action)).encode())
                return
            if action in failures:
                self.send(500, ENVELOPE.format(body=FAULT.format(code=failures[action])))
                return
            out = ""
            key = (fields.get("NewExternalPort"), fields.get("NewProtocol"))
            if action == "GetStatusInfo":
                out = ("<NewConnectionStatus>%s</NewConnectionStatus><NewLastConnectionError>ERROR_NONE"
                       "</NewLastConnectionError><NewUptime>100</NewUptime>" % args.status)
            elif action == "GetExternalIPAddress":
                out = "<NewExternalIPAddress>%s</NewExternalIPAddress>" % args.external_ip
            elif action == "AddPortMapping":
                old = mappings.get(key)
                if old and old["client"] != fields.get("NewInternalClient"):
                    self.send(500, ENVELOPE.format(body=FAULT.format(code=718)))
                    return
                mappings[key] = {"client": fields.get("NewInternalClient"), "internal_port": fields.get("NewInternalPort"),
                                 "desc": fields.get("NewPortMappingDescription", ""),
                                 "lease": fields.get("NewLeaseDuration", "0")}
            elif action == "DeletePortMapping":
                if key not in mappings:
                    self.send(500, ENVELOPE.format(body=FAULT.format(code=714)))
                    return
                del mappings[key]
            elif action == "GetSpecificPortMappingEntry":
                m = mappings.get(key)
                if not m:
                    self.send(500, ENVELOPE.format(body=FAULT.format(code=714)))
                    return
                out = ("<NewInternalPort>%s</NewInternalPort><NewInternalClient>%s</NewInternalClient>"
                       "<NewEnabled>1</NewEnabled><NewPortMappingDescription>%s</NewPortMappingDescription>"
                       "<NewLeaseDuration>%s</NewLeaseDuration>" % (m["internal_port"], m["client"], m["desc"], m["lease"]))
            else:
                self.send(500, ENVELOPE.format(body=FAULT.format(code=401)))
                return
            self.send(200, ENVELOPE.format(body='<u:%sResponse xmlns:u="%s">%s</u:%sResponse>' % (action, SERVICE, out, action)))

    httpd = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    port = httpd.server_address[1]
    threading.Thread(target=httpd.serve_forever, daemon=True).start()

    if args.ssdp:
        devices = [("urn:schemas-upnp-org:device:InternetGatewayDevice:1", "/desc.xml")]
        for d in args.device:
            st, path = d.rsplit(":", 1)
            devices.append((st, path))
        sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM, socket.IPPROTO_UDP)
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        sock.bind(("0.0.0.0", 1900))
        mreq = struct.pack("4s4s", socket.inet_aton("239.255.255.250"), socket.inet_aton("127.0.0.1"))
        sock.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP, mreq)

        def answers_for(want):
            out = []
            for st, path in devices:
                if want in ("ssdp:all", "upnp:rootdevice") or want == st:
                    count = args.answers if path == "/desc.xml" else 1
                    for i in range(count):
                        where = path if count == 1 else "%s?n=%d" % (path, i)
                        out.append(("HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=120\r\nST: %s\r\nUSN: uuid:%s::%s\r\n"
                                    "EXT:\r\nSERVER: Test/1.0 UPnP/1.1 Fake/1.0\r\nLOCATION: http://127.0.0.1:%d%s\r\n\r\n"
                                    % (st, abs(hash(where)), st, port, where)).encode())
            return out

        last = {}

        def serve_ssdp():
            while True:
                data, addr = sock.recvfrom(4096)
                text = data.decode(errors="replace")
                if not text.startswith("M-SEARCH"):
                    continue
                m = re.search(r"(?im)^ST:\s*(.+?)\s*$", text)
                want = m.group(1) if m else ""
                answers = answers_for(want)
                if answers:
                    last["to"] = (addr, answers)
                for answer in answers:
                    sock.sendto(answer, addr)

        def repeat_answers():
            while True:
                time.sleep(args.repeat)
                if "to" in last:
                    addr, answers = last["to"]
                    for answer in answers:
                        sock.sendto(answer, addr)

        if args.repeat > 0:
            threading.Thread(target=repeat_answers, daemon=True).start()
        threading.Thread(target=serve_ssdp, daemon=True).start()

    with open(args.port_file + ".tmp", "w") as f:
        f.write(str(port))
    import os
    os.rename(args.port_file + ".tmp", args.port_file)
    time.sleep(args.lifetime)
    return 0


if __name__ == "__main__":
    sys.exit(main())
