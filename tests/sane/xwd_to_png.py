"""xwd_to_png.py SCREEN.xwd OUT.png [WIDTH HEIGHT]

A screenshot of a 24-bit X server (xwd's ZPixmap dump) as an RGB PNG,
optionally cut to its top-left WIDTH x HEIGHT pixels. Standard library only.
"""
import struct
import sys
import zlib


def main():
    data = open(sys.argv[1], 'rb').read()
    fields = struct.unpack('>25I', data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line, colours = fields[7], fields[11], fields[12], fields[19]
    if len(sys.argv) > 4:
        width, height = min(width, int(sys.argv[3])), min(height, int(sys.argv[4]))
    step = bits_per_pixel // 8
    start = header_size + colours * 12
    rows = []
    for y in range(height):
        line = data[start + y * bytes_per_line:start + (y + 1) * bytes_per_line]
        row = bytearray(b'\0')
        for x in range(width):
            pixel = line[x * step:x * step + step]
            if byte_order == 0:  # least significant byte first: blue, green, red
                row += bytes((pixel[2], pixel[1], pixel[0]))
            else:
                row += bytes(pixel[step - 3:step])
        rows.append(bytes(row))

    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body) & 0xffffffff)

    png = (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)) +
           chunk(b'IDAT', zlib.compress(b''.join(rows), 9)) + chunk(b'IEND', b''))
    open(sys.argv[2], 'wb').write(png)


main()
