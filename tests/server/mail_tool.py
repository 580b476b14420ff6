#!/usr/bin/env python3
"""Mail helpers for the server tests.

mail_tool.py smtp DIR [PORT]
    An SMTP listener on 127.0.0.1 and PORT, or a free port; prints
    "listening PORT" once ready. Each message is stored as DIR/NNN.eml, then DIR/NNN.json
    (its envelope: mail_from, rcpt_tos). A recipient whose address starts
    with "refuse" is answered 550.

mail_tool.py parse FILE...
    Reads each message with Python's own e-mail parser and prints one JSON
    array: per message its decoded headers, its text, its attachments
    (filename, content type, bytes in base64) and the parser's defects.
"""

import asyncio
import base64
import email
import email.policy
import json
import os
import sys


class Store:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.startswith("refuse"):
            return "550 mailbox unavailable"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(self.folder, "%03d" % self.count)
        with open(base + ".eml", "wb") as f:
            f.write(envelope.original_content or envelope.content)
        with open(base + ".json.tmp", "w") as f:
            json.dump({"mail_from": envelope.mail_from, "rcpt_tos": envelope.rcpt_tos}, f)
        os.rename(base + ".json.tmp", base + ".json")
        return "250 OK"


async def listen(folder, port):
    from aiosmtpd.smtp import SMTP

    store = Store(folder)
    loop = asyncio.get_running_loop()
    server = await loop.create_server(lambda: SMTP(store), "127.0.0.1", port)
    print("listening", server.sockets[0].getsockname()[1], flush=True)
    await server.serve_forever()


def parse(path):
    with open(path, "rb") as f:
        message = email.message_from_binary_file(f, policy=email.policy.default)
    out = {
        "headers": {k.lower(): str(v) for k, v in message.items()},
        "text": "",
        "attachments": [],
        "defects": [str(d) for part in message.walk() for d in part.defects],
    }
    for part in message.walk():
        if part.is_multipart():
            continue
        if part.get_content_maintype() == "text" and not part.get_filename():
            out["text"] += part.get_content()
        else:
            out["attachments"].append({
                "filename": part.get_filename(),
                "content_type": part.get_content_type(),
                "base64": base64.b64encode(part.get_content()).decode(),
            })
    return out


def main():
    if len(sys.argv) in (3, 4) and sys.argv[1] == "smtp":
        asyncio.run(listen(sys.argv[2], int(sys.argv[3]) if len(sys.argv) == 4 else 0))
    elif len(sys.argv) >= 3 and sys.argv[1] == "parse":
        print(json.dumps([parse(p) for p in sys.argv[2:]]))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
