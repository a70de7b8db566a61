#!/usr/bin/env python3
"""Serves a folder as an HTTPS update site on 127.0.0.1, slowly enough that
the launcher's progress bar can be watched.

    sample_site.py FOLDER CERT KEY PORT_FILE [BYTES_PER_SECOND]

It picks a free port, writes it to PORT_FILE and serves until it is killed."""

import functools
import http.server
import ssl
import sys
import time

CHUNK = 16384


class ThrottledHandler(http.server.SimpleHTTPRequestHandler):
    rate = 0

    def copyfile(self, source, outputfile):
        while True:
            chunk = source.read(CHUNK)
            if not chunk:
                return
            outputfile.write(chunk)
            if self.rate:
                time.sleep(len(chunk) / self.rate)

    def log_message(self, *args):
        pass


def main():
    if len(sys.argv) not in (5, 6):
        sys.exit(__doc__)
    folder, cert, key, port_file = sys.argv[1:5]
    ThrottledHandler.rate = int(sys.argv[5]) if len(sys.argv) == 6 else 0
    handler = functools.partial(ThrottledHandler, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    with open(port_file, "w") as out:
        out.write(str(server.server_address[1]))
    server.serve_forever()


if __name__ == "__main__":
    main()
