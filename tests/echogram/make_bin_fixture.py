#!/usr/bin/env python3
"""Writes a BIN file of echo-sample records with Python's struct module, field by field from the
record layout: a 26-byte little-endian prefix (flags, word, time1, time2, payload length), then a
58-byte big-endian echo header (ping number little-endian) and the samples.

usage: make_bin_fixture.py OUT [--cut]
  --cut  appends a last record whose samples stop half way
"""
import struct
import sys


def echo_header(channel, range_unit, depth_unit, ping, time_of_day, depth, draft, range_start,
                range_span, range_end, count, width):
    h = bytearray(58)
    h[0:4] = b"#HM8"
    h[4:5] = b","
    h[5:6] = channel
    h[6:7] = range_unit
    h[7:8] = depth_unit
    struct.pack_into("<I", h, 8, ping)
    struct.pack_into(">I", h, 14, time_of_day)
    struct.pack_into(">I", h, 18, depth)
    struct.pack_into(">H", h, 22, draft)
    struct.pack_into(">H", h, 24, range_start)
    struct.pack_into(">H", h, 34, range_span)
    struct.pack_into(">H", h, 36, range_end)
    struct.pack_into(">H", h, 50, count)
    struct.pack_into(">H", h, 52, width)
    return bytes(h)


def record(time1, header, samples, width, flags=1, word=3, length=None):
    if width == 2:
        body = b"".join(struct.pack(">H", s) for s in samples)
    else:
        body = bytes(samples)
    payload = header + body
    prefix = struct.pack("<HIddI", flags, word, time1, 0.0, len(payload) if length is None else length)
    assert len(prefix) == 26
    return prefix + payload


def cases():
    out = []
    # 1: metres, 500 two-byte samples rising by 100, time of day 10:00:00.000
    out.append(record(1700000100.0, echo_header(b"1", b",", b"M", 1, 36000000, 1234, 50, 150, 0, 30, 500, 2),
                      [i * 100 for i in range(500)], 2))
    # 2: feet, one-byte samples, half a second later
    out.append(record(1700000100.5, echo_header(b"1", b",", b"F", 2, 36000500, 1234, 0, 0, 0, 82, 3, 1),
                      [0x00, 0x7F, 0xFF], 1))
    # 3: the range end in centimetres
    out.append(record(1700000101.0, echo_header(b"1", b"C", b"M", 3, 36001000, 0, 0, 0, 0, 2500, 4, 2),
                      [1, 2, 3, 4], 2))
    # 4: more than 3200 samples: passed over
    out.append(record(1700000101.5, echo_header(b"1", b",", b"M", 4, 36001500, 0, 0, 0, 0, 30, 3300, 2),
                      [7] * 3300, 2))
    # 5: no time of day; range span 20 of range end 30 after a range start of 1.5 m
    out.append(record(1234567.0, echo_header(b"1", b",", b"M", 5, 0, 0, 0, 150, 20, 30, 2, 2),
                      [9, 9], 2))
    # 6: channel "4" (none)
    out.append(record(1700000102.0, echo_header(b"4", b",", b"M", 6, 36002000, 0, 0, 0, 0, 30, 2, 2),
                      [5, 5], 2))
    # 7: low frequency ("2")
    out.append(record(1700000102.5, echo_header(b"2", b",", b"M", 7, 36002500, 500, 0, 0, 0, 40, 2, 2),
                      [6, 6], 2))
    return out


def main():
    path = sys.argv[1]
    data = b"".join(cases())
    if "--cut" in sys.argv[2:]:
        full = record(1700000103.0, echo_header(b"1", b",", b"M", 8, 36003000, 0, 0, 0, 0, 30, 100, 2),
                      [1] * 100, 2)
        data += full[: 26 + 58 + 50]
    with open(path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
