#!/usr/bin/env python3
"""Writes the bundled sample inputs: a KISS log of one Zelvora pass and a
SatNOGS CSV export of a later pass, both holding STM32 and AVR beacon frames
with plausible values. Deterministic: running it again gives the same bytes.

    python3 samples/make_samples.py [OUTPUT_DIR]   (default: beside this script)
"""
import datetime
import os
import struct
import sys

FEND, FESC, TFEND, TFESC = 0xC0, 0xDB, 0xDC, 0xDD

STM_SIGNATURE = bytes([0x55] * 6 + [0x00, 0x00, 0x08, 0x77, 0x80, 0x00, 0x00, 0x63])  # slots 1..14
AVR_SIGNATURE = bytes([0x55] * 6 + [0x00, 0x26])  # slots 1..8
DATA_BYTES = 81  # slots 1..81; with the command byte an 82-byte frame
BEACON = b"ZELVRA"


class Frame:
    """81 data bytes addressed by slot number 1..81."""

    def __init__(self, fill=0x00):
        self.data = bytearray([fill] * DATA_BYTES)

    def put(self, slot, raw):
        self.data[slot - 1:slot - 1 + len(raw)] = raw

    def u8(self, slot, v):
        self.put(slot, struct.pack(">B", v))

    def u16(self, slot, v):
        self.put(slot, struct.pack(">H", v))

    def s16(self, slot, v):
        self.put(slot, struct.pack(">h", v))

    def u32(self, slot, v):
        self.put(slot, struct.pack(">I", v))

    def f32(self, slot, v):
        self.put(slot, struct.pack(">f", v))


def stm_frame(i):
    """STM32 housekeeping beacon number i of a pass."""
    f = Frame()
    f.put(1, STM_SIGNATURE)
    f.put(15, bytes([0x01, 0x0A, 0x7E, 0x00, 0x00]))  # slots 15..19: not decoded
    f.u16(20, 2020)                                   # ID
    f.u8(22, 3)                                       # Config
    f.u8(23, (0x21, 0x21, 0x05, 0x12)[i % 4])         # Last Command
    f.u8(24, 1)                                       # Payload Mode
    f.u8(25, 2)                                       # TX Mode
    f.s16(26, 40 if i % 5 else -3)                    # TX Gain
    f.s16(28, 1216 + (i * 7) % 60)                    # 3v3 current, 0.1 mA (0x04C0 at i = 0)
    f.s16(30, 6600 - (i * 3) % 17)                    # 3v3 voltage, 0.5 mV
    f.s16(32, 450 + (i * 11) % 40)                    # battery current TX, 0.4 mA
    f.s16(34, 7899 - i * 5)                           # battery voltage TX, 0.5 mV (0x1EDB at i = 0)
    f.s16(36, -40 + (i * 13) % 90)                    # battery current RX, negative while charging
    f.s16(38, 7950 - i * 4)                           # battery voltage RX
    f.s16(40, 1021 + i % 9)                           # STM32 temperature, about 20 C
    f.s16(42, 3584 + i * 16)                          # PA temperature, 1/128 C, warming during TX
    f.u16(44, 1480 + i)                               # TX RF
    f.u16(46, 312 + i // 2)                           # RX RF
    f.u16(48, 2)                                      # TX Err RF
    f.u16(50, 7 + i // 8)                             # RX Err RF
    f.u16(52, 45000 + 3 * i)                          # TX CAN
    f.u16(54, 44990 + 3 * i)                          # RX CAN
    f.u16(56, 0)                                      # TX Err CAN
    f.u16(58, 1)                                      # RX Err CAN
    f.u32(60, 4000000 + 37 * i)                       # TC
    f.s16(64, -12 + i % 7)                            # DC RM TC
    f.s16(66, 5 - i % 4)                              # DC FM HAM
    f.u32(68, 1830 + (i * 29) % 400)                  # RSSI FM TC
    f.u32(72, 1650 + (i * 17) % 300)                  # RSSI FM HAM
    f.u8(76, 0)                                       # Reset Flag
    f.u8(77, 0x10)                                    # Sys Flag
    f.u16(78, 0)                                      # DMA Overflow
    f.u16(80, 3)                                      # Runtime MSB
    return bytes(f.data)


def avr_frame(i):
    """AVR beacon number i of a pass."""
    f = Frame()
    f.put(1, AVR_SIGNATURE)
    f.put(9, bytes([0x01, 0x0A, 0x7E, 0x00, 0x00]))   # slots 9..13: not decoded
    f.u16(14, (52000 + 10 * i) & 0xFFFF)              # Runtime LSB
    f.u32(16, 17)                                     # Reset Count
    f.u32(20, 912 + 2 * i)                            # CTCSS Count
    f.f32(24, (12.5, 31.25, 7.75, 0.0)[i % 4])        # CTCSS Detection
    f.u8(28, 1)                                       # AFD7021 LD
    f.u8(29, 0)                                       # Error FlagMagn Z high byte; its low byte is the beacon's first letter
    f.put(30, BEACON)                                 # slots 30..35: beacon text
    f.u16(36, 220 + i)                                # TX 232 Count
    f.u16(38, 219 + i)                                # RX 232 Count
    f.u32(40, 5012000 + 10000 * i)                    # Runtime, ms
    f.u8(44, 120 + (i * 5) % 30)                      # RSSI analog
    f.u8(45, 3)                                       # RSSI Const Count
    f.u8(46, 0)                                       # Unlock Count
    f.u8(47, 0)                                       # Reset Flag
    f.u32(48, 17)                                     # Reset Count
    f.put(52, bytes([0xDB, 0xC0]) + bytes(range(0x30, 0x30 + 28)))  # slots 52..81: not decoded
    return bytes(f.data)


def kiss_escape(raw):
    out = bytearray()
    for b in raw:
        if b == FEND:
            out += bytes([FESC, TFEND])
        elif b == FESC:
            out += bytes([FESC, TFESC])
        else:
            out.append(b)
    return bytes(out)


def kiss_frame(command, data):
    return bytes([FEND, command]) + kiss_escape(data) + bytes([FEND])


def millis(t):
    return int(t.timestamp() * 1000)


def pass_frames(start, count, seed):
    """(time, data) for count beacons ten seconds apart, STM32 and AVR in turn,
    with a few frames of other stations in between."""
    frames = []
    t = start
    for n in range(count):
        t += datetime.timedelta(seconds=10, milliseconds=(n * 137 + seed) % 700)
        if n % 2 == 0:
            frames.append((t, stm_frame(n // 2)))
        else:
            frames.append((t, avr_frame(n // 2)))
        if n in (7, 30):
            # An 81-byte frame without a Zelvora signature (logged, not decoded)
            # and a short APRS-like frame (neither logged nor decoded).
            frames.append((t + datetime.timedelta(milliseconds=420), bytes((k * 7 + n) & 0xFF for k in range(DATA_BYTES))))
            frames.append((t + datetime.timedelta(milliseconds=610), b"OK1ZEL>APZELV:!5005.00N/01425.00E-"))
    return frames


def write_kiss_log(path):
    start = datetime.datetime(2020, 7, 21, 9, 41, 2, 250000, tzinfo=datetime.timezone.utc)
    out = bytearray()
    for t, data in pass_frames(start, 56, 83):
        out += kiss_frame(9, struct.pack(">Q", millis(t)))
        out += kiss_frame(0, data)
    with open(path, "wb") as f:
        f.write(out)


def write_satnogs_csv(path):
    start = datetime.datetime(2020, 7, 21, 14, 3, 40, tzinfo=datetime.timezone.utc)
    lines = []
    for n, (t, data) in enumerate(pass_frames(start, 24, 11)):
        line = t.strftime("%Y-%m-%d %H:%M:%S") + "|" + data.hex().upper()
        lines.append(line)
        if n in (5, 16):
            lines.append(line)  # the same frame heard by a second station
    lines.reverse()  # the database lists the newest frame first
    with open(path, "wb") as f:
        f.write(b"".join(line.encode("ascii") + b"\r\n" for line in lines))


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    write_kiss_log(os.path.join(folder, "pass-2020-07-21.kss"))
    write_satnogs_csv(os.path.join(folder, "satnogs-2020-07-21.csv"))


if __name__ == "__main__":
    main()
