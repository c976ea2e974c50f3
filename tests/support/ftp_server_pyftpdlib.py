#!/usr/bin/python3
"""Runs pyftpdlib for the tests: one user on one folder, read-only subfolders, a dying listing, a
speed limit."""
import argparse
import logging
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler, TLS_FTPHandler
from pyftpdlib.servers import FTPServer

WRITE_PERMS = 'elradfmwMT'
READ_PERMS = 'elr'


class DyingProducer:
    """Hands out the first lines of a listing, then ends the whole server process, the way a
    server that crashes mid-listing leaves a client: some entries, then a dead connection."""

    def __init__(self, iterator, lines):
        self.iterator = iterator
        self.lines = lines
        self.sent = False

    def more(self):
        if self.sent:
            os._exit(0)
        self.sent = True
        chunk = []
        for line in self.iterator:
            chunk.append(line)
            if len(chunk) == self.lines:
                break
        return b''.join(chunk)


def make_handler(base, die_after_listing_lines, refuse_epsv):
    class Handler(base):
        auth_failed_timeout = 0  # a wrong password answers at once
        if refuse_epsv:  # like servers that only know PASV
            proto_cmds = {name: value for name, value in FTPHandler.proto_cmds.items()
                          if name != 'EPSV'}

        def push_dtp_data(self, data, isproducer=False, file=None, cmd=None):
            if die_after_listing_lines and isproducer and cmd in ('MLSD', 'LIST'):
                data = DyingProducer(data.iterator, die_after_listing_lines)
            super().push_dtp_data(data, isproducer, file, cmd)

    return Handler


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--port', type=int, required=True)
    parser.add_argument('--root', required=True)
    parser.add_argument('--user', required=True)
    parser.add_argument('--password', required=True)
    parser.add_argument('--passive-ports', required=True, help='FIRST-LAST')
    parser.add_argument('--read-only', action='append', default=[])
    parser.add_argument('--die-after-listing-lines', type=int, default=0)
    parser.add_argument('--refuse-epsv', action='store_true')
    parser.add_argument('--bytes-per-second', type=int, default=0,
                        help='speed limit of every transfer, both ways')
    parser.add_argument('--tls-certificate', help='offer AUTH TLS with this PEM certificate')
    parser.add_argument('--tls-key')
    parser.add_argument('--max-per-address', type=int, default=0,
                        help='connections one address may hold at once; 0: no limit')
    args = parser.parse_args()

    # With TLS every command is logged (PASS masked), so tests see when the password came.
    level = logging.DEBUG if args.tls_certificate else logging.INFO
    logging.basicConfig(stream=sys.stderr, level=level)
    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm=WRITE_PERMS)
    for folder in args.read_only:
        authorizer.override_perm(args.user, os.path.join(args.root, folder), perm=READ_PERMS,
                                 recursive=True)
    base = TLS_FTPHandler if args.tls_certificate else FTPHandler
    handler = make_handler(base, args.die_after_listing_lines, args.refuse_epsv)
    if args.tls_certificate:
        handler.certfile = args.tls_certificate
        handler.keyfile = args.tls_key
    handler.authorizer = authorizer
    if args.bytes_per_second:
        if args.tls_certificate:
            parser.error('no speed limit with TLS: the TLS data handler has none')

        class Throttled(ThrottledDTPHandler):
            read_limit = args.bytes_per_second
            write_limit = args.bytes_per_second
        handler.dtp_handler = Throttled
    first, last = (int(port) for port in args.passive_ports.split('-'))
    handler.passive_ports = list(range(first, last + 1))
    server = FTPServer(('127.0.0.1', args.port), handler)
    if args.max_per_address:
        server.max_cons_per_ip = args.max_per_address
    server.serve_forever(handle_exit=False)


if __name__ == '__main__':
    main()
