#!/usr/bin/python3
"""Writes the BMC01 sample board: its simulator description (board.sim) with the
BMC's SDR repository, SEL and FRU area, and the same content as an ipmi_sim
emulation file (--emu FILE) for the tests that read a real BMC simulator.

    boards/BMC01/make_board.py > boards/BMC01/board.sim
    boards/BMC01/make_board.py --emu lan.emu
"""
import sys

BMC = 0x20

# name, number, sensor type, entity, units1, base unit, M, B, result exp, offset exp,
# nominal raw, readable/settable threshold mask, thresholds (UNR, UC, UNC, LNR, LC, LNC)
TEMP, VOLT, CURR, FAN, POWER = 0x01, 0x02, 0x03, 0x04, 0x0B
FULL = [
    ("CPU1 Temp", 0x01, TEMP, 0x03, 0x80, 1, 1, 0, 0, 0, 45, 0x3F, (95, 85, 80, 0, 5, 10)),
    ("CPU2 Temp", 0x02, TEMP, 0x03, 0x80, 1, 1, 0, 0, 0, 47, 0x3F, (95, 85, 80, 0, 5, 10)),
    ("System Temp", 0x03, TEMP, 0x07, 0x80, 1, 1, 0, 0, 0, 33, 0x12, (0, 70, 0, 0, 5, 0)),
    ("Ambient Temp", 0x04, TEMP, 0x37, 0x80, 1, 1, 0, 0, 0, 24, 0x12, (0, 40, 0, 0, 3, 0)),
    ("DIMM Temp", 0x05, TEMP, 0x20, 0x80, 1, 1, 0, 0, 0, 38, 0x12, (0, 80, 0, 0, 5, 0)),
    ("Processor 1 VRM Temperature", 0x06, TEMP, 0x14, 0x80, 1, 1, 0, 0, 0, 52, 0x12, (0, 100, 0, 0, 5, 0)),
    ("Vcore", 0x10, VOLT, 0x03, 0x00, 4, 8, 0, 0x0D, 0, 150, 0x12, (0, 175, 0, 0, 125, 0)),
    ("+3.3V", 0x11, VOLT, 0x07, 0x00, 4, 17, 0, 0x0D, 0, 194, 0x12, (0, 213, 0, 0, 175, 0)),
    ("+5V", 0x12, VOLT, 0x07, 0x00, 4, 26, 0, 0x0D, 0, 192, 0x12, (0, 211, 0, 0, 173, 0)),
    ("+12V", 0x13, VOLT, 0x07, 0x00, 4, 63, 0, 0x0D, 0, 190, 0x12, (0, 209, 0, 0, 171, 0)),
    ("-12V", 0x14, VOLT, 0x07, 0x80, 4, 126, 0, 0x0D, 0, 0xA1, 0x00, (0, 0, 0, 0, 0, 0)),
    ("+5VSB", 0x15, VOLT, 0x07, 0x00, 4, 26, 0, 0x0D, 0, 191, 0x12, (0, 211, 0, 0, 173, 0)),
    ("VBAT", 0x16, VOLT, 0x07, 0x00, 4, 16, 0, 0x0D, 0, 187, 0x02, (0, 0, 0, 0, 156, 0)),
    ("DIMM 1.5V", 0x17, VOLT, 0x20, 0x00, 4, 8, 0, 0x0D, 0, 188, 0x12, (0, 206, 0, 0, 169, 0)),
    ("FAN1", 0x20, FAN, 0x1D, 0x00, 18, 60, 0, 0, 0, 50, 0x02, (0, 0, 0, 0, 10, 0)),
    ("FAN2", 0x21, FAN, 0x1D, 0x00, 18, 60, 0, 0, 0, 52, 0x02, (0, 0, 0, 0, 10, 0)),
    ("FAN3", 0x22, FAN, 0x1D, 0x00, 18, 60, 0, 0, 0, 48, 0x02, (0, 0, 0, 0, 10, 0)),
    ("FAN4", 0x23, FAN, 0x1D, 0x00, 18, 60, 0, 0, 0, 49, 0x02, (0, 0, 0, 0, 10, 0)),
    ("CPU1 FAN", 0x24, FAN, 0x1D, 0x00, 18, 100, 0, 0, 0, 45, 0x02, (0, 0, 0, 0, 5, 0)),
    ("CPU2 FAN", 0x25, FAN, 0x1D, 0x00, 18, 100, 0, 0, 0, 44, 0x02, (0, 0, 0, 0, 5, 0)),
    ("PS1 Current", 0x30, CURR, 0x0A, 0x00, 5, 1, 0, 0x0F, 0, 85, 0x10, (0, 200, 0, 0, 0, 0)),
    ("PS2 Current", 0x31, CURR, 0x0A, 0x00, 5, 1, 0, 0x0F, 0, 82, 0x10, (0, 200, 0, 0, 0, 0)),
    ("System Power", 0x32, POWER, 0x15, 0x00, 6, 4, 0, 0, 0, 60, 0x10, (0, 200, 0, 0, 0, 0)),
]

# name, number, sensor type, entity, event/reading type, assertion mask
COMPACT = [
    ("PS1 Status", 0x40, 0x08, 0x0A, 0x6F, 0x000F),
    ("PS2 Status", 0x41, 0x08, 0x0A, 0x6F, 0x000F),
    ("Intrusion", 0x42, 0x05, 0x17, 0x6F, 0x0001),
    ("CPU1 Status", 0x43, 0x07, 0x03, 0x6F, 0x0080),
    ("CPU2 Status", 0x44, 0x07, 0x03, 0x6F, 0x0080),
    ("Watchdog", 0x45, 0x23, 0x07, 0x6F, 0x000F),
    ("Drive 0", 0x46, 0x0D, 0x04, 0x6F, 0x0001),
    ("Power Unit", 0x47, 0x09, 0x15, 0x0B, 0x0001),
]


def id_bytes(name):
    data = name.encode("ascii")
    return [0xC0 | len(data)] + list(data)


def full_record(rid, s):
    name, num, stype, entity, units1, base, m, b, rexp, bexp, nominal, mask, th = s
    body = [BMC, 0, num, entity, 1, 0x7F, 0x68, stype, 0x01]
    body += [mask & 0x3F, 0x00, mask & 0x3F, 0x00]  # assertion, deassertion masks (low bytes only)
    body += [mask, mask]  # readable, settable thresholds
    body += [units1, base, 0, 0]  # units 1, base, modifier, linearization
    body += [m & 0xFF, (m >> 2) & 0xC0, b & 0xFF, (b >> 2) & 0xC0, 0x00, ((rexp & 0xF) << 4) | (bexp & 0xF)]
    body += [0x01, nominal, 0, 0, 0xFF, 0x00]  # analog flags, nominal, normal max/min, sensor max/min
    body += list(th) + [2, 2, 0, 0, 0]  # thresholds, hystereses, reserved, OEM
    body += id_bytes(name)
    assert len(body) + 5 == 48 + len(name)
    return [rid & 0xFF, rid >> 8, 0x51, 0x01, len(body)] + body


def compact_record(rid, s):
    name, num, stype, entity, evtype, mask = s
    body = [BMC, 0, num, entity, 1, 0x63, 0x40, stype, evtype]
    body += [mask & 0xFF, mask >> 8, mask & 0xFF, mask >> 8, mask & 0xFF, mask >> 8]
    body += [0xC0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]  # units, sharing, hysteresis, reserved, OEM
    body += id_bytes(name)
    assert len(body) + 5 == 32 + len(name)
    return [rid & 0xFF, rid >> 8, 0x51, 0x02, len(body)] + body


def mc_locator(rid):
    body = [BMC, 0, 0, 0x2F, 0, 0, 0, 0x2E, 1, 0] + id_bytes("BMC")
    return [rid & 0xFF, rid >> 8, 0x51, 0x12, len(body)] + body


def fru_locator(rid):
    body = [BMC, 0, 0x80, 0, 0, 0x10, 0, 0x07, 1, 0] + id_bytes("Board FRU")
    return [rid & 0xFF, rid >> 8, 0x51, 0x11, len(body)] + body


def repository():
    records = [mc_locator(1), fru_locator(2)]
    for s in FULL:
        records.append(full_record(len(records) + 1, s))
    for s in COMPACT:
        records.append(compact_record(len(records) + 1, s))
    return records


# Minutes since 1996-01-01 00:00 UTC of 2025-05-04 21:30 UTC.
BOARD_DATE = 15432330


def area(fixed, fields):
    data = [0x01, 0] + fixed
    for f in fields:
        raw = f.encode("ascii")
        data += [0xC0 | len(raw)] + list(raw)
    data.append(0xC1)
    while (len(data) + 1) % 8:
        data.append(0)
    data[1] = (len(data) + 1) // 8
    data.append((-sum(data)) & 0xFF)
    return data


def fru_image():
    chassis = area([0x17], ["CHS-4410", "C2503117"])
    board = area([0x19, BOARD_DATE & 0xFF, (BOARD_DATE >> 8) & 0xFF, BOARD_DATE >> 16],
                 ["Orlan Boards", "S2600 Mainboard", "B4410982", "MB-2600-01", "fru.v1"])
    product = area([0x19], ["Orlan Systems", "R410 Server", "R410-A", "1.2", "P9930021", "ASSET-0042", "fru.v1"])
    header = [1, 0, 1, 1 + len(chassis) // 8, 1 + (len(chassis) + len(board)) // 8, 0, 0]
    header.append((-sum(header)) & 0xFF)
    return header + chassis + board + product


# 2026-01-01 00:00 UTC, then events a minute apart.
SEL_TIME = 1767225600
SEL = [
    # sensor type, number, event dir/type, data 1..3
    (0x01, 0x01, 0x01, 0x59, 88, 85),    # CPU1 Temp: upper critical going high
    (0x01, 0x01, 0x81, 0x59, 80, 85),    # and back (deassertion)
    (0x04, 0x20, 0x01, 0x52, 8, 10),     # FAN1: lower critical going low
    (0x08, 0x40, 0x6F, 0x01, 0xFF, 0xFF),  # PS1: failure detected
    (0x05, 0x42, 0x6F, 0x00, 0xFF, 0xFF),  # chassis intrusion
]


def sel_entries():
    out = []
    for i, (stype, num, dirtype, d1, d2, d3) in enumerate(SEL):
        t = SEL_TIME + 60 * i
        out.append([0, 0, 0x02, t & 0xFF, (t >> 8) & 0xFF, (t >> 16) & 0xFF, t >> 24, BMC, 0, 0x04,
                    stype, num, dirtype, d1, d2, d3])
    return out


def hexline(data):
    return " ".join("%02X" % b for b in data)


def board_sim():
    lines = [
        "# BMC01: a server board monitored through its BMC (no chip the SMBus driver",
        "# reaches). Written by make_board.py: change that and run it again.",
        "# The BMC's SDR repository (sensor records, full and compact, a management",
        "# controller and a FRU locator), SEL and FRU device 0 (chassis, board and",
        "# product areas) follow.",
        "board-number none",
        "bmc fru-size=512",
    ]
    for r in repository():
        lines.append("sdr " + hexline(r))
    for e in sel_entries():
        lines.append("sel " + hexline(e))
    image = fru_image()
    for off in range(0, len(image), 16):
        lines.append("fru %d %s" % (off, hexline(image[off:off + 16])))
    return "\n".join(lines) + "\n"


def emu():
    lines = ["mc_setbmc 0x20", "mc_add 0x20 0 no-device-sdrs 0x23 9 8 0x9f 0x1291 0xf02 persist_sdr",
             "sel_enable 0x20 1000 0x0a"]
    for r in repository():
        lines.append("main_sdr_add 0x20 " + " ".join("0x%02x" % b for b in r))
    for s in FULL:
        name, num, stype, mask, th = s[0], s[1], s[2], s[11], s[12]
        lines.append("sensor_add 0x20 0 %d 0x%02x 0x01" % (num, stype))
        enabled = "".join("1" if mask & (1 << bit) else "0" for bit in range(5, -1, -1))
        lines.append("sensor_set_threshold 0x20 0 %d settable %s %s" % (num, enabled, " ".join(str(v) for v in th)))
        # Going-high events of the upper and going-low of the lower thresholds (12 of 15 bits).
        events = "000" + "".join("1" if mask & (1 << (bit // 2)) and (bit % 2 == (1 if bit // 2 >= 3 else 0))
                                 else "0" for bit in range(11, -1, -1))
        lines.append("sensor_set_event_support 0x20 0 %d enable scanning per-state %s %s %s %s" % (
            num, events, events, events, events))
        lines.append("sensor_set_value 0x20 0 %d %d 0" % (num, s[10]))
    for s in COMPACT:
        lines.append("sensor_add 0x20 0 %d 0x%02x 0x%02x" % (s[1], s[2], s[4]))
    for e in sel_entries():
        lines.append("sel_add 0x20 0x02 " + " ".join("0x%02x" % b for b in e[3:]))
    lines.append("mc_add_fru_data 0x20 0 512 data " + " ".join("0x%02x" % b for b in fru_image()))
    lines.append("mc_enable 0x20")
    return "\n".join(lines) + "\n"


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--emu":
        with open(sys.argv[2], "w") as f:
            f.write(emu())
    else:
        sys.stdout.write(board_sim())
