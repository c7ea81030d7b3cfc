#!/usr/bin/python3
"""Receives one UDP datagram on PORT (any address, broadcasts too) and prints
its sender port and bytes in hex; prints "timeout" after SECONDS."""
import socket
import sys

port, seconds = int(sys.argv[1]), float(sys.argv[2])
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("0.0.0.0", port))
print("ready", flush=True)
s.settimeout(seconds)
try:
    data, sender = s.recvfrom(2048)
    print(len(data), data.hex(), flush=True)
except socket.timeout:
    print("timeout", flush=True)
