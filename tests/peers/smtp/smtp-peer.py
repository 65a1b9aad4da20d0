#!/usr/bin/python3
"""Loopback SMTP submission server for the send tests, on python3-aiosmtpd.

usage: smtp-peer.py --spool DIR --user U --password P [--cert C --key K] [--lmtp SOCKET]
                    [--login-only]

Listens on 127.0.0.1 with a free port and prints "port=PORT" when ready. With --cert and --key it
offers STARTTLS and requires it before anything else (AUTH included); without them it offers
no STARTTLS at all. AUTH PLAIN and LOGIN (LOGIN alone with --login-only) against the one user.
Each accepted message is written to DIR as N.eml (the bytes after DATA, dot-unstuffed) and
N.envelope (JSON: mail_from, mail_options, rcpt_tos), each renamed into place, the .envelope
last. With --lmtp the message is first delivered to that LMTP socket, every recipient by its
local part, so it lands in a Dovecot user's INBOX; a failed delivery refuses the message.
"""
import argparse
import asyncio
import itertools
import json
import os
import smtplib
import logging
import ssl

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

# aiosmtpd logs a warning about its own use of a deprecated attribute on every AUTH.
logging.getLogger("mail.log").setLevel(logging.ERROR)


def parse_arguments():
    parser = argparse.ArgumentParser()
    parser.add_argument("--spool", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--lmtp")
    parser.add_argument("--login-only", action="store_true")
    return parser.parse_args()


def write_into_place(path, data):
    temporary = path + ".part"
    with open(temporary, "wb") as out:
        out.write(data)
    os.rename(temporary, path)


class Spool:
    def __init__(self, folder, lmtp_socket):
        self.folder = folder
        self.lmtp_socket = lmtp_socket
        self.numbers = itertools.count(1)

    def deliver_locally(self, envelope):
        local_parts = [address.split("@")[0] for address in envelope.rcpt_tos]
        with smtplib.LMTP(self.lmtp_socket) as lmtp:
            lmtp.sendmail(envelope.mail_from, local_parts, envelope.content)

    async def handle_DATA(self, server, session, envelope):
        if self.lmtp_socket:
            try:
                await asyncio.get_running_loop().run_in_executor(
                    None, self.deliver_locally, envelope)
            except (OSError, smtplib.SMTPException) as failure:
                return "451 local delivery failed: %s" % str(failure).replace("\n", " ")
        number = next(self.numbers)
        base = os.path.join(self.folder, str(number))
        write_into_place(base + ".eml", envelope.content)
        described = {
            "mail_from": envelope.mail_from,
            "mail_options": envelope.mail_options,
            "rcpt_tos": envelope.rcpt_tos,
        }
        write_into_place(base + ".envelope", json.dumps(described).encode())
        return "250 Message accepted for delivery"


def make_authenticator(user, password):
    def authenticate(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword)
              and auth_data.login.decode() == user
              and auth_data.password.decode() == password)
        # handled=False lets aiosmtpd send the 535 itself; True would leave the client waiting.
        return AuthResult(success=ok, handled=False)
    return authenticate


async def main():
    arguments = parse_arguments()
    tls_context = None
    if arguments.cert:
        tls_context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        tls_context.load_cert_chain(arguments.cert, arguments.key)
    spool = Spool(arguments.spool, arguments.lmtp)
    excluded = ["PLAIN"] if arguments.login_only else []

    def make_server():
        return SMTP(spool,
                    hostname="localhost",
                    tls_context=tls_context,
                    require_starttls=tls_context is not None,
                    auth_require_tls=tls_context is not None,
                    auth_required=True,
                    auth_exclude_mechanism=excluded,
                    authenticator=make_authenticator(arguments.user, arguments.password))

    server = await asyncio.get_running_loop().create_server(make_server, "127.0.0.1", 0)
    print("port=%d" % server.sockets[0].getsockname()[1], flush=True)
    await server.serve_forever()


asyncio.run(main())
