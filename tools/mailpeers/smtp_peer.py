#!/usr/bin/python3
"""A real SMTP server for the mail tests, with the misbehaviours a client must survive.

Every received message is written to the spool directory as one file: the envelope
("MAIL FROM:<...>", one "RCPT TO:<...>" per accepted recipient, "AUTH <user>" when the
session logged in), a blank line, then the message bytes exactly as received (dot
transparency undone). Each accepted connection appends a line to connections.log and
each ended one a line to closed.log; the file "ready" appears once the server listens.
"""
import argparse
import asyncio
import base64
import os
import signal
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def parse_args():
    p = argparse.ArgumentParser()
    p.add_argument("--host", required=True)
    p.add_argument("--port", type=int, default=25)
    p.add_argument("--spool", required=True)
    p.add_argument("--auth", help="USER:PASS required through AUTH LOGIN before MAIL")
    p.add_argument("--refuse-rcpt", action="append", default=[], help="answer 550 to this RCPT address")
    p.add_argument("--no-quit-reply", action="store_true", help="close on QUIT without answering")
    p.add_argument("--delay", type=float, default=0.0, help="seconds to wait before every reply")
    p.add_argument("--split-ehlo", action="store_true", help="send the EHLO reply in two writes")
    p.add_argument("--reject-greeting", action="store_true", help="greet with 554 and close")
    return p.parse_args()


ARGS = parse_args()
COUNTER = 0


def log_connection():
    with open(os.path.join(ARGS.spool, "connections.log"), "a") as f:
        f.write("connection\n")


def log_closed():
    with open(os.path.join(ARGS.spool, "closed.log"), "a") as f:
        f.write("closed\n")


def write_message(envelope, login):
    global COUNTER
    COUNTER += 1
    head = "MAIL FROM:<%s>\n" % envelope.mail_from
    head += "".join("RCPT TO:<%s>\n" % r for r in envelope.rcpt_tos)
    if login is not None:
        head += "AUTH %s\n" % login.decode("latin-1")
    name = "msg-%04d-%d.eml" % (COUNTER, os.getpid())
    tmp = os.path.join(ARGS.spool, "." + name + ".tmp")
    with open(tmp, "wb") as f:
        f.write(head.encode("latin-1") + b"\n" + envelope.original_content)
    os.rename(tmp, os.path.join(ARGS.spool, name))


class Handler:
    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address in ARGS.refuse_rcpt:
            return "550 5.1.1 Recipient refused"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        write_message(envelope, session.login_data)
        return "250 OK queued"


def authenticator(server, session, envelope, mechanism, auth_data):
    user, _, password = ARGS.auth.partition(":")
    ok = isinstance(auth_data, LoginPassword) and auth_data.login == user.encode() \
        and auth_data.password == password.encode()
    if ok:
        return AuthResult(success=True, auth_data=auth_data)
    return AuthResult(success=False, handled=False)


class PeerSMTP(SMTP):
    # Alert bodies may carry lines up to about 1 KiB.
    line_length_limit = 8192

    def connection_made(self, transport):
        log_connection()
        super().connection_made(transport)

    # The session ends at the client's end of stream (which cancels the session,
    # though the server keeps its half open) or at a lost connection, whichever
    # comes first.
    def eof_received(self):
        self._log_end()
        return super().eof_received()

    def connection_lost(self, error):
        super().connection_lost(error)
        self._log_end()

    def _log_end(self):
        if not getattr(self, "_end_logged", False):
            self._end_logged = True
            log_closed()

    async def push(self, status):
        if ARGS.delay:
            await asyncio.sleep(ARGS.delay)
        await super().push(status)

    async def smtp_EHLO(self, hostname):
        if not ARGS.split_ehlo:
            return await super().smtp_EHLO(hostname)
        self.session.host_name = hostname
        self.session.extended_smtp = True
        self._set_rset_state()
        lines = ["250-" + self.hostname, "250-8BITMIME"]
        if ARGS.auth:
            lines.append("250-AUTH LOGIN")
        lines.append("250 HELP")
        first, rest = lines[:1], lines[1:]
        self._writer.write("".join(l + "\r\n" for l in first).encode())
        await self._writer.drain()
        await asyncio.sleep(0.3)
        self._writer.write("".join(l + "\r\n" for l in rest).encode())
        await self._writer.drain()

    async def smtp_AUTH(self, arg):
        # Mechanism names are case-insensitive on the wire.
        if arg:
            words = arg.split()
            words[0] = words[0].upper()
            arg = " ".join(words)
        return await super().smtp_AUTH(arg)

    async def smtp_QUIT(self, arg):
        if ARGS.no_quit_reply:
            self._handler_coroutine.cancel()
            self.transport.close()
            return
        return await super().smtp_QUIT(arg)


class RejectingGreeter(asyncio.Protocol):
    def connection_made(self, transport):
        log_connection()
        transport.write(b"554 5.3.2 Service not available\r\n")
        transport.close()

    def connection_lost(self, error):
        log_closed()


async def main():
    loop = asyncio.get_running_loop()
    if ARGS.reject_greeting:
        factory = RejectingGreeter
    else:
        kwargs = {}
        if ARGS.auth:
            kwargs = dict(authenticator=authenticator, auth_required=True,
                          auth_require_tls=False, auth_exclude_mechanism=["PLAIN"])
        factory = lambda: PeerSMTP(Handler(), hostname="peer.test", **kwargs)
    server = await loop.create_server(factory, host=ARGS.host, port=ARGS.port)
    stop = loop.create_future()
    for sig in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(sig, stop.set_result, None)
    open(os.path.join(ARGS.spool, "ready"), "w").close()
    await stop
    server.close()


if __name__ == "__main__":
    import logging
    logging.basicConfig(level=logging.CRITICAL)
    asyncio.run(main())
