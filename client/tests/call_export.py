#!/usr/bin/python3
"""Calls one libosmextension.so export from a process of its own (another
network namespace, another user). Prints the result, then any text output.

    call_export.py LIBRARY WakeServerOnLAN 00-11-22-33-44-55
    call_export.py LIBRARY GetServerPhysicalAddr 10.9.0.2
    call_export.py LIBRARY LocalCount          (SetServer for this machine, then GetSdrEntryCount)
"""
import ctypes
import sys

library = ctypes.CDLL(sys.argv[1])
name = sys.argv[2]
if name == "WakeServerOnLAN":
    print(library.WakeServerOnLAN(sys.argv[3].encode()))
elif name == "GetServerPhysicalAddr":
    out = ctypes.create_string_buffer(b"untouched", 18)
    print(library.GetServerPhysicalAddr(sys.argv[3].encode(), out))
    print(out.value.decode())
elif name == "LocalCount":
    print(library.SetServer(None, None, None, None))
    print(library.GetSdrEntryCount())
else:
    sys.exit("unknown export " + name)
