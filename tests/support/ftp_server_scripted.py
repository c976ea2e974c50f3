#!/usr/bin/python3
"""A small FTP server for the tests that misbehaves on purpose: short or long downloads, with
or without their size in the 150 reply, a
multi-line PWD reply with commands in it, endless listings, 421 and 552 replies, refused
temporary names and renames, folders that list themselves, names with a CR. It serves one
folder, names as raw bytes, MLSD listings."""
import argparse
import os
import socket
import socketserver
import sys
import time

FAULTS = ('short-retr', 'long-retr', 'evil-pwd', 'endless-listing', 'endless-line',
          'retr-421', 'stor-552', 'nul-name', 'long-name', 'million-entries', 'no-rename-over', 'no-rename', 'no-dot-names', 'no-dele',
          'quiet-150', 'self-listing', 'cr-name', 'short-retr-broken')


def mlsd_line(path, name):
    info = os.stat(path)
    kind = 'dir' if os.path.isdir(path) else 'file'
    stamp = time.strftime('%Y%m%d%H%M%S', time.gmtime(info.st_mtime))
    return b'type=%s;size=%d;modify=%s; ' % (kind.encode(), info.st_size, stamp.encode()) + name


class Session(socketserver.StreamRequestHandler):
    def setup(self):
        super().setup()
        self.cwd = b'/'
        self.passive = None
        self.rename_from = None

    def reply(self, text):
        self.wfile.write(text if isinstance(text, bytes) else text.encode())
        self.wfile.write(b'\r\n')
        self.wfile.flush()

    def local(self, name):
        path = name if name.startswith(b'/') else self.cwd.rstrip(b'/') + b'/' + name
        parts = [p for p in path.split(b'/') if p not in (b'', b'.', b'..')]
        if self.fault('self-listing'):  # every folder's "again" is that folder itself
            parts = [p for p in parts if p != b'again']
        return os.path.join(self.server.root, *parts) if parts else self.server.root

    def open_passive(self):
        self.passive = socket.socket()
        self.passive.bind(('127.0.0.1', 0))
        self.passive.listen(1)
        return self.passive.getsockname()[1]

    def data_connection(self):
        connection, _ = self.passive.accept()
        self.passive.close()
        return connection

    def handle(self):
        self.reply('220 scripted server')
        for raw in self.rfile:
            sys.stderr.buffer.write(b'<- ' + raw)
            line = raw.rstrip(b'\r\n')
            verb, _, argument = line.partition(b' ')
            handler = getattr(self, 'do_' + verb.decode('ascii', 'replace').upper(), None)
            if handler is None:
                self.reply('502 not implemented')
            elif handler(argument) == 'quit':
                return

    def fault(self, name):
        return name in self.server.faults

    def do_USER(self, _):
        self.reply('331 password please')

    def do_PASS(self, _):
        self.reply('230 logged in')

    def do_FEAT(self, _):
        self.reply('211-Features:\r\n MLST type*;size*;modify*;\r\n211 End')

    def do_PWD(self, _):
        if self.fault('evil-pwd') and self.cwd != b'/':
            self.reply(b'257-"/x\r\nCWD /evil\r\nDELE from-pwd\r\n257 " is current')
        else:
            self.reply(b'257 "' + self.cwd.replace(b'"', b'""') + b'" is current')

    def folder(self, argument):
        path = argument if argument.startswith(b'/') else self.cwd.rstrip(b'/') + b'/' + argument
        return b'/' + b'/'.join(p for p in path.split(b'/') if p)

    def do_CWD(self, argument):
        if not os.path.isdir(self.local(self.folder(argument))):
            self.reply('550 no such folder')
            return
        self.cwd = self.folder(argument)
        self.reply('250 okay')

    def do_TYPE(self, _):
        self.reply('200 type set')

    def do_OPTS(self, _):
        self.reply('200 okay')

    def do_EPSV(self, _):
        self.reply('229 Entering Extended Passive Mode (|||%d|)' % self.open_passive())

    def do_PASV(self, _):
        port = self.open_passive()
        self.reply('227 Entering Passive Mode (127,0,0,1,%d,%d)' % (port // 256, port % 256))

    def do_SIZE(self, argument):
        path = self.local(argument)
        if os.path.isfile(path):
            self.reply('213 %d' % os.path.getsize(path))
        else:
            self.reply('550 no such file')

    def do_MLSD(self, argument):
        self.reply('150 listing follows')
        with self.data_connection() as data:
            if self.fault('endless-listing') or self.fault('endless-line'):
                self.endless(data)
                return
            if self.fault('million-entries'):
                for start in range(0, 1000000, 10000):
                    data.sendall(b''.join(
                        b'modify=20240101120000;perm=r;size=%d;type=file; document-%07d.txt\r\n'
                        % (i * 7, i) for i in range(start, start + 10000)))
            folder = self.local(self.folder(argument))
            for name in sorted(os.listdir(folder)):
                data.sendall(mlsd_line(os.path.join(folder, name), name) + b'\r\n')
            if self.fault('long-name'):  # longer than MAX_PATH and than a Linux name
                data.sendall(b'type=file;size=1; ' + b'\xc3\xa9' * 150 + b'\r\n')
            if self.fault('nul-name'):  # no file system holds such a name, a listing can
                data.sendall(b'type=file;size=1; nul\0name\r\n')
            if self.fault('self-listing'):
                data.sendall(b'type=dir;size=0; again\r\n')
            if self.fault('cr-name'):  # a lone CR is no line end: the name holds it
                data.sendall(b'type=file;size=1; line\rend\r\n')
        self.reply('226 done')

    def endless(self, data):
        count = 0
        try:
            while True:
                if self.fault('endless-line'):
                    data.sendall(b'x' * 65536)
                else:
                    chunk = b''.join(b'type=file;size=1; entry-%012d\r\n' % (count + i)
                                     for i in range(2000))
                    data.sendall(chunk)
                    count += 2000
        except OSError:
            pass
        self.reply('426 listing ended by the client')

    def do_RETR(self, argument):
        path = self.local(argument)
        if self.fault('retr-421'):
            self.reply('421 Too many users, closing control connection')
            return 'quit'
        if not os.path.isfile(path):
            self.reply('550 no such file')
            return
        with open(path, 'rb') as source:
            content = source.read()
        if self.fault('quiet-150'):  # as pyftpdlib: no size
            self.reply('150 File status okay. About to open data connection.')
        else:
            self.reply('150 Opening BINARY mode data connection for %s (%d bytes).'
                       % (os.fsdecode(argument), len(content)))
        name = argument.rpartition(b'/')[2]
        broken = self.fault('short-retr-broken') and name.startswith(b'broken')
        if self.fault('short-retr') or broken:
            content = content[:len(content) * 2 // 5]
        if self.fault('long-retr'):
            content = content + b'x' * 1000
        with self.data_connection() as data:
            data.sendall(content)
        self.reply('226 Transfer complete')

    def do_STOR(self, argument):
        name = argument.rpartition(b'/')[2]
        if self.fault('no-dot-names') and name.startswith(b'.'):
            self.reply('553 Names starting with a dot are not allowed')
            return
        self.reply('150 Ok to send data')
        with self.data_connection() as data:
            if self.fault('stor-552'):
                with open(self.local(argument), 'wb') as target:
                    target.write(data.recv(65536))
                self.reply('552 Exceeded storage allocation')
                data.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b'\x01\0\0\0\0\0\0\0')
                return
            with open(self.local(argument), 'wb') as target:
                while chunk := data.recv(65536):
                    target.write(chunk)
        self.reply('226 Transfer complete')

    def do_DELE(self, argument):
        if self.fault('no-dele') or not os.path.isfile(self.local(argument)):
            self.reply('550 Delete operation failed')
            return
        os.remove(self.local(argument))
        self.reply('250 Delete operation successful')

    def do_RNFR(self, argument):
        if self.fault('no-rename'):
            self.reply('502 RNFR not implemented')
            return
        self.rename_from = self.local(argument)
        self.reply('350 Ready for RNTO')

    def do_RNTO(self, argument):
        target = self.local(argument)
        if self.rename_from is None:
            self.reply('503 RNFR first')
            return
        if self.fault('no-rename-over') and os.path.exists(target):
            self.reply('553 Target exists')
            return
        os.replace(self.rename_from, target)
        self.rename_from = None
        self.reply('250 Rename successful')

    def do_QUIT(self, _):
        self.reply('221 Goodbye')
        return 'quit'


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--port', type=int, required=True)
    parser.add_argument('--root', required=True)
    parser.add_argument('--fault', action='append', default=[], choices=FAULTS)
    args = parser.parse_args()
    server = Server(('127.0.0.1', args.port), Session)
    server.root = os.fsencode(args.root)
    server.faults = set(args.fault)
    server.serve_forever()


if __name__ == '__main__':
    main()
