#!/usr/bin/python3
"""A small FTP server for the tests that misbehaves on purpose: short or long downloads, with
or without their size in the 150 reply, transfers that break off at a chosen byte, REST
refused, ignored or answered with other bytes, checksums (HASH, XSHA1), a
multi-line PWD reply with commands in it, endless listings, 421 and 552 replies, refused
temporary names and renames, folders that list themselves, names with a CR, listings that name
".", "..", the folder itself and paths outside it, sessions ended after a second of idleness. It
serves one folder, names as raw bytes, MLSD and LIST listings, and logs each connection and
command."""
import argparse
import hashlib
import os
import socket
import socketserver
import sys
import threading
import time

FAULTS = ('short-retr', 'long-retr', 'evil-pwd', 'endless-listing', 'endless-line',
          'retr-421', 'stor-552', 'nul-name', 'long-name', 'million-entries', 'no-rename-over', 'no-rename', 'no-dot-names', 'no-dele',
          'quiet-150', 'self-listing', 'cr-name', 'short-retr-broken',
          'hostile-listing', 'slow-dele', 'idle-421', 'idle-close',
          'refuse-rest', 'ignore-rest', 'corrupt-rest', 'hash', 'xsha1',
          'first-transfer-421', 'first-transfer-close')

# What a hostile listing adds to every folder: names that lead out of it, each of a kind that
# would make a careless client delete or walk outside the folder it was asked to delete.
HOSTILE_FOLDERS = (b'.', b'..', b'../keep', b'/keep', b'sub/../../keep')
HOSTILE_FILES = (b'../keep/precious.txt', b'/keep/precious.txt', b'/outside.txt')

# How long a session may wait for a command under 'idle-421' and 'idle-close'.
IDLE_SECONDS = 1.0

# Faults with a number: break-retr=N and break-stor=N drop both connections once the file
# being sent or stored reaches byte N; breaks=K lets that happen K times in all (1 unless
# given), the transfers after them go through.
NUMBERED_FAULTS = ('break-retr', 'break-stor', 'breaks')


def fault_argument(text):
    name, _, number = text.partition('=')
    if name in FAULTS and not number:
        return text
    if name in NUMBERED_FAULTS and number.isdigit():
        return text
    raise argparse.ArgumentTypeError('unknown fault ' + text)


def mlsd_line(path, name):
    info = os.stat(path)
    kind = 'dir' if os.path.isdir(path) else 'file'
    stamp = time.strftime('%Y%m%d%H%M%S', time.gmtime(info.st_mtime))
    return b'type=%s;size=%d;modify=%s; ' % (kind.encode(), info.st_size, stamp.encode()) + name


def list_line(path, name):
    """`ls -l` as vsftpd writes it: drwxr-xr-x    2 1000     1000         4096 Jan 31  2020 sub"""
    info = os.lstat(path)
    kind = b'l' if os.path.islink(path) else b'd' if os.path.isdir(path) else b'-'
    if os.path.islink(path):
        name = name + b' -> ' + os.readlink(path)
    return kind + b'rwxr-xr-x    1 1000     1000     %8d Jan 31  2020 ' % info.st_size + name


class Session(socketserver.StreamRequestHandler):
    def setup(self):
        super().setup()
        self.cwd = b'/'
        self.passive = None
        self.rename_from = None
        self.restart_at = 0

    def reply(self, text):
        self.wfile.write(text if isinstance(text, bytes) else text.encode())
        self.wfile.write(b'\r\n')
        self.wfile.flush()

    def local(self, name):
        path = name if name.startswith(b'/') else self.cwd.rstrip(b'/') + b'/' + name
        parts = []
        for part in path.split(b'/'):
            if part == b'..' and self.fault('hostile-listing'):
                parts = parts[:-1]  # as a real server does, so that a careless client gets out
            elif part not in (b'', b'.', b'..'):
                parts.append(part)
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
        sys.stderr.buffer.write(b'-- connected\n')
        sys.stderr.buffer.flush()
        self.reply('220 scripted server')
        if self.fault('idle-421') or self.fault('idle-close'):
            self.request.settimeout(IDLE_SECONDS)
        try:
            self.commands()
        except TimeoutError:  # idle too long: as vsftpd (421, then the end) or silently
            if self.fault('idle-421'):
                self.reply('421 Timeout.')
            self.request.shutdown(socket.SHUT_WR)  # ended before the log says so
            sys.stderr.buffer.write(b'-- idle end\n')
            sys.stderr.buffer.flush()

    def commands(self):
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

    def numbered(self, name):
        for fault in self.server.faults:
            if fault.startswith(name + '='):
                return int(fault.partition('=')[2])
        return None

    def break_point(self, name):
        """Where this transfer breaks off, if it does; counts the break."""
        at = self.numbered(name)
        if at is None:
            return None
        with self.server.lock:
            if self.server.breaks >= (self.numbered('breaks') or 1):
                return None
            self.server.breaks += 1
        return at

    def drop(self, data):
        """Both connections end without a reply, as when a link goes down. The data connection
        closes in order, so that the client has exactly the bytes sent (a reset could discard
        what its kernel holds unread); the control connection is reset a moment later."""
        data.close()
        time.sleep(0.05)
        self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER,
                                   b'\x01\0\0\0\0\0\0\0')
        return 'quit'

    def refused_first_transfer(self, argument):
        """Under 'first-transfer-421' and 'first-transfer-close', the first RETR, STOR or APPE
        of each path ends the session: with a 421 reply, as a server going down says, or with
        no reply at all. Later ones of the same path go through."""
        if not (self.fault('first-transfer-421') or self.fault('first-transfer-close')):
            return False
        with self.server.lock:
            if argument in self.server.transferred:
                return False
            self.server.transferred.add(argument)
        if self.fault('first-transfer-421'):
            self.reply('421 Service not available, closing control connection.')
        return True

    def do_REST(self, argument):
        if self.fault('refuse-rest'):
            self.reply('502 REST not implemented')
            return
        self.restart_at = 0 if self.fault('ignore-rest') else int(argument)
        self.reply('350 Restarting at %s' % argument.decode())

    def do_USER(self, _):
        self.reply('331 password please')

    def do_PASS(self, _):
        self.reply('230 logged in')

    def do_FEAT(self, _):
        features = ' MLST type*;size*;modify*;\r\n'
        if self.fault('hash'):
            features += ' HASH SHA-256;SHA-1*;MD5\r\n RANG STREAM\r\n'
        if self.fault('xsha1'):
            features += ' XSHA1\r\n'
        self.reply('211-Features:\r\n' + features + '211 End')

    def do_RANG(self, argument):
        first, last = (int(n) for n in argument.split())
        self.hash_range = None if (first, last) == (1, 0) else (first, last)
        self.reply('350 Restarting at %d. Ending byte at %d.' % (first, last))

    def do_HASH(self, argument):
        name = getattr(self, 'hash_name', 'SHA-1')
        with open(self.local(argument), 'rb') as source:
            content = source.read()
        first, last = getattr(self, 'hash_range', None) or (0, len(content) - 1)
        digest = hashlib.new(name.replace('-', '').lower(), content[first:last + 1]).hexdigest()
        self.reply(b'213 %s %d-%d %s %s' % (name.encode(), first, last, digest.encode(), argument))

    def do_XSHA1(self, argument):
        with open(self.local(argument), 'rb') as source:
            self.reply('250 ' + hashlib.sha1(source.read()).hexdigest())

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

    def do_OPTS(self, argument):
        words = argument.decode('ascii', 'replace').split()
        if len(words) == 2 and words[0].upper() == 'HASH':
            self.hash_name = words[1].upper()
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
            if self.fault('hostile-listing'):
                data.sendall(self.hostile_entries(self.folder(argument), b'type=dir;size=0; ',
                                                  b'type=file;size=1; '))
        self.reply('226 done')

    def hostile_entries(self, folder, dir_facts, file_facts):
        own_name = folder.rstrip(b'/').rpartition(b'/')[2]
        names = HOSTILE_FOLDERS + (folder,) + ((own_name,) if own_name else ())
        lines = [dir_facts + name for name in names]
        lines += [file_facts + name for name in HOSTILE_FILES]
        return b''.join(line + b'\r\n' for line in lines)

    def do_LIST(self, _):
        self.reply('150 listing follows')
        with self.data_connection() as data:
            folder = self.local(self.cwd)
            for name in sorted(os.listdir(folder)):
                data.sendall(list_line(os.path.join(folder, name), name) + b'\r\n')
            if self.fault('hostile-listing'):
                dir_facts = b'drwxr-xr-x    2 1000     1000         4096 Jan 31  2020 '
                file_facts = b'-rw-r--r--    1 1000     1000            1 Jan 31  2020 '
                data.sendall(self.hostile_entries(self.cwd, dir_facts, file_facts))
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
        if self.refused_first_transfer(argument):
            return 'quit'
        if not os.path.isfile(path):
            self.reply('550 no such file')
            return
        with open(path, 'rb') as source:
            content = source.read()
        if self.fault('quiet-150'):  # as pyftpdlib: no size
            self.reply('150 File status okay. About to open data connection.')
        else:
            self.reply(b'150 Opening BINARY mode data connection for %s (%d bytes).'
                       % (argument, len(content)))
        name = argument.rpartition(b'/')[2]
        broken = self.fault('short-retr-broken') and name.startswith(b'broken')
        if self.fault('short-retr') or broken:
            content = content[:len(content) * 2 // 5]
        if self.fault('long-retr'):
            content = content + b'x' * 1000
        start, self.restart_at = self.restart_at, 0
        if start and self.fault('corrupt-rest'):  # the right length, not the right bytes
            content = content[:start] + bytes(b ^ 0xff for b in content[start:start + 1]) + \
                content[start + 1:]
        stop = self.break_point('break-retr')
        with self.data_connection() as data:
            if stop is not None and stop < len(content):
                data.sendall(content[start:max(start, stop)])
                return self.drop(data)
            data.sendall(content[start:])
        self.reply('226 Transfer complete')

    def do_APPE(self, argument):
        return self.do_STOR(argument, 'ab')

    def do_STOR(self, argument, mode='wb'):
        name = argument.rpartition(b'/')[2]
        if self.fault('no-dot-names') and name.startswith(b'.'):
            self.reply('553 Names starting with a dot are not allowed')
            return
        if self.refused_first_transfer(argument):
            return 'quit'
        self.reply('150 Ok to send data')
        with self.data_connection() as data:
            if self.fault('stor-552'):
                with open(self.local(argument), 'wb') as target:
                    target.write(data.recv(65536))
                self.reply('552 Exceeded storage allocation')
                data.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b'\x01\0\0\0\0\0\0\0')
                return
            stop = self.break_point('break-stor')
            with open(self.local(argument), mode) as target:
                while chunk := data.recv(65536):
                    if stop is not None and target.tell() + len(chunk) >= stop:
                        target.write(chunk[:max(0, stop - target.tell())])
                        target.close()
                        return self.drop(data)
                    target.write(chunk)
        self.reply('226 Transfer complete')

    def do_DELE(self, argument):
        if self.fault('slow-dele'):  # long enough to cancel between two deletes
            time.sleep(0.3)
        path = self.local(argument)
        if self.fault('no-dele') or not (os.path.islink(path) or os.path.isfile(path)):
            self.reply('550 Delete operation failed')
            return
        os.remove(self.local(argument))
        self.reply('250 Delete operation successful')

    def do_RMD(self, argument):
        try:
            os.rmdir(self.local(argument))
        except OSError:
            self.reply('550 Remove directory operation failed')
            return
        self.reply('250 Remove directory operation successful')

    def do_MKD(self, argument):
        try:
            os.mkdir(self.local(argument))
        except OSError:
            self.reply('550 Create directory operation failed')
            return
        self.reply(b'257 "' + self.folder(argument).replace(b'"', b'""') + b'" created')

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
        self.restart_at = 0
        self.reply('250 Rename successful')

    def do_NOOP(self, _):
        self.reply('200 NOOP ok')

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
    parser.add_argument('--fault', action='append', default=[], type=fault_argument)
    args = parser.parse_args()
    server = Server(('127.0.0.1', args.port), Session)
    server.root = os.fsencode(args.root)
    server.faults = set(args.fault)
    server.lock = threading.Lock()
    server.breaks = 0
    server.transferred = set()
    server.serve_forever()


if __name__ == '__main__':
    main()
