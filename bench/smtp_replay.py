#!/usr/bin/python3
# The yardstick of send_replay_bench: replays captured messages (sender, recipient, bytes) over one
# SMTP connection with the standard library's smtplib, one e-mail each, as a script would.
import smtplib
import sys


def messages(path):
    with open(path, "rb") as f:
        while True:
            sender = f.readline()
            if not sender:
                return
            recipient = f.readline()
            size = int(f.readline())
            yield sender.strip().decode(), recipient.strip().decode(), f.read(size)


def main():
    port, path = int(sys.argv[1]), sys.argv[2]
    batch = list(messages(path))
    with smtplib.SMTP("127.0.0.1", port) as s:
        for sender, recipient, data in batch:
            s.sendmail(sender, [recipient], data)


if __name__ == "__main__":
    main()
