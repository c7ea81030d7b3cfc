#!/usr/bin/env python3
"""Draws the board pictures of the console's board view and keeps the sample
boards' sensor positions in step with them.

Each board is laid out once below: its sockets, memory, chips, connectors and
the part every sensor sits on. From that one layout this script writes
console/pictures/boards/<MODEL>.svg (600 x 512 pixels, a top view of the board)
and rewrites the four position lines of each sensor in boards/<MODEL>/mbconfig.txt,
so that every hotspot lies on the part it names. Each such part carries the id
"part-<sensor name>" (blanks and signs spelled out) so that a test can check the
agreement. Run it after changing a layout:  console/pictures/boards/draw_boards.py
"""
import os
import re
import sys

WIDTH, HEIGHT = 600, 512
HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.normpath(os.path.join(HERE, "..", "..", ".."))


def part_id(sensor):
    text = sensor.replace("+", "plus").replace("-", "minus").replace(".", "_")
    return "part-" + re.sub(r"[^A-Za-z0-9_]", "_", text)


class Svg:
    def __init__(self):
        self.items = []

    def add(self, text):
        self.items.append(text)

    def rect(self, x, y, w, h, fill, stroke="none", sw=1, rx=0, extra=""):
        self.add(f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{rx}" fill="{fill}" '
                 f'stroke="{stroke}" stroke-width="{sw}" {extra}/>')

    def text(self, x, y, s, size=7, fill="#e8f0e0", anchor="start", weight="normal", rotate=None):
        transform = f' transform="rotate({rotate} {x} {y})"' if rotate is not None else ""
        self.add(f'<text x="{x}" y="{y}" font-family="DejaVu Sans, Arial, sans-serif" font-size="{size}" '
                 f'font-weight="{weight}" fill="{fill}" text-anchor="{anchor}"{transform}>{s}</text>')

    def group(self, ident, body):
        self.add(f'<g id="{ident}">')
        body()
        self.add('</g>')


def pcb(svg):
    svg.add('<defs>'
            '<linearGradient id="board" x1="0" y1="0" x2="1" y2="1">'
            '<stop offset="0" stop-color="#1f6b45"/><stop offset="1" stop-color="#17533a"/></linearGradient>'
            '<linearGradient id="metal" x1="0" y1="0" x2="1" y2="1">'
            '<stop offset="0" stop-color="#f2f4f6"/><stop offset="0.5" stop-color="#c4c9cf"/>'
            '<stop offset="1" stop-color="#9aa1a9"/></linearGradient>'
            '<linearGradient id="sink" x1="0" y1="0" x2="0" y2="1">'
            '<stop offset="0" stop-color="#d9dde2"/><stop offset="1" stop-color="#8e959d"/></linearGradient>'
            '</defs>')
    svg.rect(0, 0, WIDTH, HEIGHT, "#dfe5ee")
    svg.rect(6, 6, WIDTH - 12, HEIGHT - 12, "url(#board)", "#0f3a27", 2, 6)
    # Copper traces under the solder mask.
    for i in range(14):
        y = 40 + i * 33
        svg.add(f'<path d="M 60 {y} h 120 l 12 12 h 140 l 10 -10 h 180" fill="none" stroke="#2a7d55" '
                f'stroke-width="1" opacity="0.55"/>')
    for x, y in ((16, 16), (WIDTH - 16, 16), (16, HEIGHT - 16), (WIDTH - 16, HEIGHT - 16), (300, 250),
                 (16, 296), (WIDTH - 16, 180)):
        svg.add(f'<circle cx="{x}" cy="{y}" r="6" fill="#d8c27a" stroke="#8a7a40" stroke-width="1.5"/>'
                f'<circle cx="{x}" cy="{y}" r="2.6" fill="#dfe5ee"/>')


def rear_panel(svg):
    svg.rect(10, 22, 36, 218, "#8f969e", "#5d646b", 1, 2)
    y = 28
    for kind, h in (("ps2", 20), ("ps2", 20), ("usb", 26), ("serial", 34), ("vga", 34), ("lan", 28), ("lan", 28)):
        if kind == "ps2":
            svg.add(f'<circle cx="28" cy="{y + 9}" r="8" fill="#4b5a9a" stroke="#2f376a"/>')
        elif kind == "usb":
            svg.rect(18, y, 20, 9, "#3b3f45", "#1d2024")
            svg.rect(18, y + 12, 20, 9, "#3b3f45", "#1d2024")
        elif kind in ("serial", "vga"):
            svg.rect(17, y, 22, 30, "#2d5fa8" if kind == "vga" else "#3a8a8f", "#1b3452", 1, 3)
        else:
            svg.rect(16, y, 24, 24, "#c8ccd1", "#6c7279", 1, 1)
            svg.rect(21, y + 6, 14, 12, "#3b3f45")
        y += h + 4
    svg.text(14, 252, "REAR I/O", 6, "#d7e4da")


def socket(svg, cx, cy, label, sensor):
    def body():
        svg.rect(cx - 62, cy - 62, 124, 124, "#2b2e33", "#15171a", 1, 3)
        svg.rect(cx - 56, cy - 56, 112, 112, "#c9b98f")
        grid = "".join(f"M {cx - 56 + i} {cy - 56} v 112 M {cx - 56} {cy - 56 + i} h 112 " for i in range(4, 112, 4))
        svg.add(f'<path d="{grid}" stroke="#8b7a52" stroke-width="0.8" fill="none"/>')
        svg.rect(cx - 44, cy - 44, 88, 88, "url(#metal)", "#6f767d", 1, 4)
        svg.rect(cx - 30, cy - 30, 60, 60, "none", "#8a9199", 0.8, 2)
        svg.text(cx, cy + 3, label, 8, "#4a5057", "middle", "bold")
        svg.add(f'<path d="M {cx + 62} {cy - 56} v 112" stroke="#c7ccd2" stroke-width="3"/>')
    svg.group(part_id(sensor), body)
    svg.text(cx - 60, cy + 74, f"{label} SOCKET", 6)


def fan_header(svg, x, y, name, sensor):
    def body():
        svg.rect(x + 1, y + 1, 38, 18, "#d9d2bd", "#8e866e", 1, 2)
        svg.rect(x + 5, y + 4, 30, 12, "#f1ecdd", "#8e866e", 1, 1)
        for i in range(3):
            svg.add(f'<rect x="{x + 9 + i * 9}" y="{y + 7}" width="4" height="6" fill="#c9a227"/>')
    svg.group(part_id(sensor), body)
    svg.text(x + 20, y - 2 if y > 30 else y + 27, name, 6, anchor="middle")


def vrm(svg, x, y, rows, sensor):
    # Chokes and MOSFETs of the processor's power stage; the sensor sits on the controller.
    for i in range(rows):
        svg.rect(x, y + i * 24, 20, 20, "#3f4348", "#1f2225", 1, 2)
        svg.add(f'<circle cx="{x + 10}" cy="{y + i * 24 + 10}" r="5" fill="#b87333" opacity="0.8"/>')
        svg.rect(x + 24, y + i * 24 + 4, 12, 12, "#1d1f22")
    for i in range(rows + 1):
        svg.add(f'<circle cx="{x - 8}" cy="{y + i * 22}" r="5" fill="#3c3f8c" stroke="#bfc3d6" stroke-width="1"/>')


def controller(svg, x, y, w, h, label, sensor, size=6):
    def body():
        svg.rect(x, y, w, h, "#232528", "#0f1011", 1, 1)
        for i in range(max(2, w // 5)):
            svg.add(f'<rect x="{x + 2 + i * 5}" y="{y - 2}" width="2" height="2" fill="#c0c5cb"/>'
                    f'<rect x="{x + 2 + i * 5}" y="{y + h}" width="2" height="2" fill="#c0c5cb"/>')
        svg.text(x + w / 2, y + h / 2 + 2, label, size, "#cfd3d8", "middle")
    if sensor:
        svg.group(part_id(sensor), body)
    else:
        body()


def dimms(svg, x, y, count, length):
    for i in range(count):
        xi = x + i * 17
        svg.rect(xi, y, 10, length, "#1b1c1f" if i % 2 == 0 else "#2c3e75", "#0c0d0f", 1, 1)
        svg.rect(xi + 3, y + 4, 4, length - 8, "#44474d")
        svg.rect(xi - 1, y - 6, 12, 7, "#f2f2ee", "#9b9b95")
        svg.rect(xi - 1, y + length - 1, 12, 7, "#f2f2ee", "#9b9b95")
    svg.text(x, y - 10, "DIMM 1" + "-" + str(count), 6)


def power_connector(svg, x, y, rails):
    # The 24-pin main power connector; each monitored rail sits on its pins.
    svg.rect(x, y, 40, 24 + 20 * len(rails), "#f1ecdd", "#8e866e", 1, 2)
    for i in range(len(rails) + 1):
        for j in range(2):
            svg.rect(x + 6 + j * 16, y + 6 + i * 20, 12, 12, "#2a2a2a", rx=2)
    svg.text(x + 20, y - 4, "ATX POWER", 6, anchor="middle")
    for i, (rail, sensor) in enumerate(rails):
        def body(i=i):
            svg.rect(x + 2, y + 10 + i * 20, 36, 16, "#e7dcc0", "#8e866e", 0.8, 2)
            svg.text(x + 20, y + 21 + i * 20, rail, 7, "#333", "middle", "bold")
        svg.group(part_id(sensor), body)


def battery(svg, x, y, sensor):
    def body():
        svg.add(f'<circle cx="{x + 15}" cy="{y + 15}" r="15" fill="url(#metal)" stroke="#6f767d" stroke-width="1.5"/>'
                f'<circle cx="{x + 15}" cy="{y + 15}" r="10" fill="none" stroke="#a4abb2"/>')
        svg.text(x + 15, y + 18, "+", 10, "#555", "middle", "bold")
    svg.group(part_id(sensor), body)
    svg.text(x + 15, y + 42, "BATTERY", 6, anchor="middle")


def slots(svg, x, y, count, length):
    for i in range(count):
        yi = y + i * 26
        svg.rect(x, yi, length, 11, "#f2f2ee" if i % 2 else "#fafaf6", "#8f8f88", 1, 1)
        svg.rect(x + 6, yi + 4, length - 12, 3, "#6d6d66")
        svg.text(x + length + 6, yi + 9, f"PCI{i + 1}", 6)


def northbridge(svg, x, y, label, sensor):
    def body():
        svg.rect(x, y, 64, 52, "#b7bec6", "#5f666d", 1, 2)
        fins = "".join(f"M {x + i} {y + 1} v 50 " for i in range(3, 64, 4))
        svg.add(f'<path d="{fins}" stroke="#7d858e" stroke-width="1.5" fill="none"/>')
        svg.rect(x + 12, y + 16, 40, 20, "#e3e7eb", "#7d858e", 0.8, 2)
        svg.text(x + 32, y + 29, label, 6, "#333", "middle", "bold")
    if sensor:
        svg.group(part_id(sensor), body)
    else:
        body()


def ide(svg, x, y, label, vertical=True):
    w, h = (16, 92) if vertical else (92, 16)
    svg.rect(x, y, w, h, "#f1ecdd", "#8e866e", 1, 1)
    svg.rect(x + 4, y + 4, w - 8, h - 8, "#2a2a2a")
    svg.text(x - 3, y + h / 2, label, 6, rotate=-90, anchor="middle")


def sata(svg, x, y, count):
    for i in range(count):
        svg.rect(x, y + i * 14, 22, 10, "#1e1f22", "#000", 0.8, 1)
        svg.rect(x + 3, y + i * 14 + 3, 16, 4, "#4a4c50")
    svg.text(x, y + count * 14 + 8, "SATA", 6)


def header_block(svg, x, y, cols, label):
    svg.rect(x, y, cols * 6 + 4, 16, "#1e1f22")
    for i in range(cols):
        for j in range(2):
            svg.rect(x + 3 + i * 6, y + 3 + j * 6, 3, 3, "#c9a227")
    svg.text(x, y + 26, label, 6)


def board(model, chip, southbridge, cpus, rails, fans, extras):
    """cpus: [(label, temperature sensor or None, fan sensor, vcore sensor or None)];
    rails: [(rail text, sensor)] on the power connector from the top; fans: {sensor: (x, y, label)};
    extras: {"system": sensor, "chipset": sensor, "battery": sensor}."""
    svg = Svg()
    pcb(svg)
    rear_panel(svg)
    positions = {}
    centres = [(210, 120), (210, 330)]
    for (label, temperature, fan, vcore), (cx, cy) in zip(cpus, centres):
        socket(svg, cx, cy, label, temperature or f"{label} socket")
        if temperature:
            positions[temperature] = (cx - 30, cy - 30, 60, 60)
        vrm(svg, 292, cy - 58, 3, None)
        if vcore:
            controller(svg, 300, cy + 30, 36, 16, "PWM", vcore)
            positions[vcore] = (300, cy + 30, 36, 16)
    if len(cpus) == 1:
        slots(svg, 60, 262, 5, 232)
    else:
        slots(svg, 60, 430, 3, 232)
    dimms(svg, 372, 30, 4 if len(cpus) == 1 else 6, 190)
    power_connector(svg, 552, 46, rails)
    for i, (_, sensor) in enumerate(rails):
        positions[sensor] = (554, 56 + i * 20, 36, 16)
    for sensor, (x, y, label) in fans.items():
        fan_header(svg, x, y, label, sensor)
        positions[sensor] = (x, y, 40, 20)
    northbridge(svg, 340, 236, "MCH", extras.get("chipset"))
    if extras.get("chipset"):
        positions[extras["chipset"]] = (352, 252, 40, 20)
    controller(svg, 392, 316, 56, 48, chip, extras.get("system"), 7)
    if extras.get("system"):
        positions[extras["system"]] = (400, 330, 40, 20)
    controller(svg, 318, 404, 48, 48, southbridge, None, 7)
    controller(svg, 420, 420, 28, 16, "BIOS", None)
    battery(svg, 470, 410, extras["battery"]) if extras.get("battery") else battery(svg, 470, 410, "battery")
    if extras.get("battery"):
        positions[extras["battery"]] = (470, 410, 30, 30)
    ide(svg, 566, 300, "IDE1")
    ide(svg, 566, 400, "IDE2")
    sata(svg, 520, 300, 4)
    header_block(svg, 450, 486 - 10, 8, "FRONT PANEL")
    svg.text(60, 26, f"{model}", 10, "#d7e4da", "start", "bold")
    body = "\n".join(svg.items)
    picture = (f'<svg xmlns="http://www.w3.org/2000/svg" width="{WIDTH}" height="{HEIGHT}" '
               f'viewBox="0 0 {WIDTH} {HEIGHT}">\n{body}\n</svg>\n')
    return picture, positions


BOARDS = {
    "BRD01": board("BRD01", "IT8712", "ICH5",
                   [("CPU", "CPU Temp", "CPU Fan", "Vcore")],
                   [("+12V", "+12V"), ("+5V", "+5V"), ("+3.3V", "+3.3V"), ("+2.5V", "+2.5V")],
                   {"CPU Fan": (250, 36, "CPU FAN"), "System Fan": (540, 200, "SYS FAN"),
                    "Aux Fan": (380, 478, "AUX FAN")},
                   {"system": "System Temp", "chipset": "Chipset Temp", "battery": "VBAT"}),
    "BRD11": board("BRD11", "ADM1027", "ICH5R",
                   [("CPU1", "CPU1 Temp", "CPU1 Fan", "Vccp"), ("CPU2", "CPU2 Temp", "CPU2 Fan", None)],
                   [("+12V", "+12V"), ("+5V", "+5V"), ("+3.3V", "+3.3V"), ("+2.5V", "+2.5V")],
                   {"CPU1 Fan": (250, 36, "CPU1 FAN"), "CPU2 Fan": (250, 246, "CPU2 FAN"),
                    "System Fan 1": (540, 200, "SYS FAN1"), "System Fan 2": (540, 240, "SYS FAN2")},
                   {"system": "System Temp"}),
    "BRD13": board("BRD13", "PC87366", "ICH5",
                   [("CPU", "CPU Temp", "CPU Fan", "Vcore")],
                   [("+12V", "+12V"), ("+5V", "+5V"), ("+3.3V", "+3.3V")],
                   {"CPU Fan": (250, 36, "CPU FAN"), "System Fan 1": (540, 200, "SYS FAN1"),
                    "System Fan 2": (540, 240, "SYS FAN2")},
                   {"system": "System Temp", "chipset": "Chipset Temp"}),
    "BRD15": board("BRD15", "W83627HF", "ICH5R",
                   [("CPU1", "CPU1 Temp", "CPU1 Fan", "Vcore"), ("CPU2", "CPU2 Temp", "CPU2 Fan", None)],
                   [("+12V", "+12V"), ("+5V", "+5V"), ("+3.3V", "+3.3V"), ("-12V", "-12V")],
                   {"CPU1 Fan": (250, 36, "CPU1 FAN"), "CPU2 Fan": (250, 246, "CPU2 FAN"),
                    "System Fan": (540, 200, "SYS FAN")},
                   {"system": "System Temp", "battery": "VBAT"}),
    "BRD20": board("BRD20", "W83782D", "ICH4",
                   [("CPU1", "CPU1 Temp", "CPU1 Fan", "Vcore"), ("CPU2", "CPU2 Temp", "CPU2 Fan", None)],
                   [("+12V", "+12V"), ("+5V", "+5V"), ("+3.3V", "+3.3V")],
                   {"CPU1 Fan": (250, 36, "CPU1 FAN"), "CPU2 Fan": (250, 246, "CPU2 FAN"),
                    "System Fan": (540, 200, "SYS FAN"), "Front Fan 1": (320, 478, "FRONT1"),
                    "Front Fan 2": (520, 470, "FRONT2"), "Rear Fan": (60, 256, "REAR FAN")},
                   {"system": "System Temp"}),
}


def rewrite_positions(model, positions):
    path = os.path.join(TOP, "boards", model, "mbconfig.txt")
    with open(path, newline="") as f:
        text = f.read()
    newline = "\r\n" if "\r\n" in text else "\n"
    seen = set()

    def replace(match):
        lines = match.group(1).split(newline)
        name = lines[1]
        if name not in positions:
            sys.exit(f"{model}: no part drawn for sensor {name!r}")
        seen.add(name)
        lines[-5:-1] = [str(v) for v in positions[name]]
        return "<SENSOR>" + newline.join(lines) + "</SENSOR>"

    text = re.sub(r"<SENSOR>(.*?)</SENSOR>", replace, text, flags=re.S)
    with open(path, "w", newline="") as f:
        f.write(text)


def main():
    for model, (picture, positions) in BOARDS.items():
        with open(os.path.join(HERE, f"{model}.svg"), "w") as f:
            f.write(picture)
        rewrite_positions(model, positions)


if __name__ == "__main__":
    main()
