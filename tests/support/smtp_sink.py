#!/usr/bin/python3
# The SMTP sink the tests start on 127.0.0.1 (see smtp_sink.h): aiosmtpd in one of several modes,
# recording every message with its envelope into a folder; prints "PORT n" once it listens.
import argparse
import asyncio
import os
import ssl
import subprocess
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def make_certificate(folder):
    cert, key = os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem")
    subprocess.run(
        ["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
         "-nodes", "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=localhost",
         "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1"],
        check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(cert, key)
    return context


class Recorder:
    def __init__(self, folder, args, implicit_tls):
        self.folder, self.record, self.implicit_tls = folder, not args.no_record, implicit_tls
        lower = lambda l: {a.lower() for a in l}
        self.refuse, self.defer = lower(args.refuse), lower(args.defer)
        self.refuse_data, self.drop = lower(args.refuse_data), lower(args.drop)
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        a = address.lower()
        if a in self.refuse:
            return "550 5.1.1 <%s>: Recipient address rejected" % address
        if a in self.defer:
            return "450 4.2.0 <%s>: Mailbox busy, try again later" % address
        if a in self.drop:
            # The connection goes down right after this RCPT TO, unanswered.
            server.transport.abort()
            return "421 4.4.2 Connection dropped"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if any(a.lower() in self.refuse_data for a in envelope.rcpt_tos):
            return "554 5.7.1 Message refused for one of its recipients"
        self.count += 1
        base = os.path.join(self.folder, "%06d" % self.count)
        if self.record:
            with open(base + ".eml.tmp", "wb") as f:
                f.write(envelope.original_content)
            os.rename(base + ".eml.tmp", base + ".eml")
        # The envelope, one value a line: MAIL FROM, TLS (0/1), the login, then each RCPT TO.
        tls = self.implicit_tls or session.ssl is not None
        login = session.auth_data.login.decode() if session.authenticated and session.auth_data else ""
        lines = [envelope.mail_from, "1" if tls else "0", login] + envelope.rcpt_tos
        with open(base + ".env.tmp", "w") as f:
            f.write("\n".join(lines) + "\n")
        os.rename(base + ".env.tmp", base + ".env")
        return "250 OK queued"


class CountingSMTP(SMTP):
    connections = 0
    folder = None

    def connection_made(self, transport):
        if self._original_transport is None:  # not the second call after STARTTLS
            CountingSMTP.connections += 1
            path = os.path.join(CountingSMTP.folder, "connections")
            with open(path + ".tmp", "w") as f:
                f.write(str(CountingSMTP.connections))
            os.replace(path + ".tmp", path)
        super().connection_made(transport)


async def silent(reader, writer):
    # Accepts the connection and never answers: the client's time-outs must end it.
    await reader.read()


async def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--folder", required=True)
    ap.add_argument("--mode", choices=["plain", "starttls", "tls", "silent"], default="plain")
    ap.add_argument("--auth", help="USER:PASSWORD; AUTH PLAIN or LOGIN is then required")
    ap.add_argument("--login-only", action="store_true", help="offer AUTH LOGIN alone")
    ap.add_argument("--refuse", action="append", default=[], help="a recipient refused with 550")
    ap.add_argument("--defer", action="append", default=[], help="a recipient deferred with 450")
    ap.add_argument("--refuse-data", action="append", default=[],
                    help="a recipient whose message is refused with 554 after DATA")
    ap.add_argument("--drop", action="append", default=[], help="a recipient whose RCPT TO drops the connection")
    ap.add_argument("--no-record", action="store_true", help="keep the envelopes only")
    args = ap.parse_args()

    loop = asyncio.get_running_loop()
    if args.mode == "silent":
        server = await asyncio.start_server(silent, "127.0.0.1", 0)
    else:
        context = make_certificate(args.folder) if args.mode in ("starttls", "tls") else None
        handler = Recorder(args.folder, args, args.mode == "tls")
        CountingSMTP.folder = args.folder
        user, _, password = (args.auth or "").partition(":")

        def authenticator(server, session, envelope, mechanism, auth_data):
            ok = isinstance(auth_data, LoginPassword) and \
                auth_data.login.decode() == user and auth_data.password.decode() == password
            return AuthResult(success=ok, handled=False, auth_data=auth_data if ok else None)

        def factory():
            return CountingSMTP(
                handler, loop=loop, data_size_limit=64 * 1024 * 1024, hostname="sink.localhost",
                tls_context=context if args.mode == "starttls" else None,
                require_starttls=args.mode == "starttls",
                authenticator=authenticator if args.auth else None,
                auth_required=bool(args.auth), auth_require_tls=False,
                auth_exclude_mechanism=["PLAIN"] if args.login_only else None)

        server = await loop.create_server(factory, "127.0.0.1", 0,
                                          ssl=context if args.mode == "tls" else None)
    port = server.sockets[0].getsockname()[1]
    print("PORT %d" % port, flush=True)
    async with server:
        await server.serve_forever()


if __name__ == "__main__":
    try:
        asyncio.run(main())
    except KeyboardInterrupt:
        sys.exit(0)
