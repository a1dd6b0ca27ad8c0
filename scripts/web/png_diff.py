#!/usr/bin/env python3
"""png_diff.py A.png B.png: how far two 8-bit PNG pictures of one size differ.

Prints one line: the number of pixels that differ, the largest difference of
one channel, and the box around them. Exits 0 when the pixels are the same,
1 when they differ, 2 when a file cannot be read this way (size, depth,
interlacing). Standard library only: the pictures are the game's own
(8 bits a channel, not interlaced)."""
import struct
import sys
import zlib

CHANNELS = {0: 1, 2: 3, 4: 2, 6: 4}  # colour type -> channels (no palettes)


def read_png(path):
    with open(path, 'rb') as f:
        data = f.read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        raise ValueError(f'{path}: not a PNG')
    pos, idat, head = 8, [], None
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b'IHDR':
            head = struct.unpack('>IIBBBBB', body)
        elif kind == b'IDAT':
            idat.append(body)
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = head
    if depth != 8 or colour not in CHANNELS or interlace:
        raise ValueError(f'{path}: depth {depth}, colour type {colour}, interlace {interlace}: not read here')
    bpp = CHANNELS[colour]
    raw = zlib.decompress(b''.join(idat))
    stride = width * bpp
    rows, prev, pos = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[pos], bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return width, height, bpp, rows


def main():
    if len(sys.argv) != 3:
        print('usage: png_diff.py A.png B.png', file=sys.stderr)
        return 2
    try:
        wa, ha, ba, ra = read_png(sys.argv[1])
        wb, hb, bb, rb = read_png(sys.argv[2])
    except (OSError, ValueError, zlib.error, struct.error) as e:
        print(f'cannot compare: {e}')
        return 2
    if (wa, ha, ba) != (wb, hb, bb):
        print(f'sizes differ: {wa}x{ha}x{ba} and {wb}x{hb}x{bb}')
        return 1
    count, worst, box = 0, 0, None
    for y in range(ha):
        if ra[y] == rb[y]:
            continue
        for x in range(wa):
            pa, pb = ra[y][x * ba:(x + 1) * ba], rb[y][x * ba:(x + 1) * ba]
            if pa != pb:
                count += 1
                worst = max(worst, max(abs(p - q) for p, q in zip(pa, pb)))
                box = (x, y, x, y) if box is None else (min(box[0], x), min(box[1], y), max(box[2], x), max(box[3], y))
    if count == 0:
        print('same pixels')
        return 0
    print(f'{count} pixels differ, by at most {worst} in a channel, within x {box[0]}-{box[2]}, y {box[1]}-{box[3]}')
    return 1


if __name__ == '__main__':
    sys.exit(main())
