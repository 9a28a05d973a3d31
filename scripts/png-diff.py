#!/usr/bin/env python3
"""Compares two PNG pictures drawn by the game, pixel for pixel: prints how many pixels differ and by how
much at most, and exits 0 when no channel differs by more than --tolerance (default 0)."""
import argparse
import struct
import sys
import zlib

# The picture's pixels, unfiltered: (width, height, bytes per pixel, pixel bytes). RGB and RGBA, 8 bits.
def load(p):
    d=open(p,'rb').read(); i=8; idat=b''; w=h=0
    while i<len(d):
        n,=struct.unpack('>I',d[i:i+4]); t=d[i+4:i+8]; c=d[i+8:i+8+n]
        if t==b'IHDR': w,h,bd,ct=struct.unpack('>IIBB',c[:10])
        if t==b'IDAT': idat+=c
        i+=12+n
    raw=zlib.decompress(idat); bpp={2:3,6:4}[ct]; stride=w*bpp
    out=bytearray(); prev=bytearray(stride); p=0
    for y in range(h):
        f=raw[p]; line=bytearray(raw[p+1:p+1+stride]); p+=1+stride
        for x in range(stride):
            a=line[x-bpp] if x>=bpp else 0; b=prev[x]; c=prev[x-bpp] if x>=bpp else 0
            if f==1: line[x]=(line[x]+a)&255
            elif f==2: line[x]=(line[x]+b)&255
            elif f==3: line[x]=(line[x]+(a+b)//2)&255
            elif f==4:
                pp=a+b-c; pa=abs(pp-a); pb=abs(pp-b); pc=abs(pp-c)
                line[x]=(line[x]+(a if pa<=pb and pa<=pc else b if pb<=pc else c))&255
        out+=line; prev=line
    return w,h,bpp,bytes(out)

def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("first")
    parser.add_argument("second")
    parser.add_argument("--tolerance", type=int, default=0)
    args = parser.parse_args()
    try:
        w, h, bpp, a = load(args.first)
        w2, h2, bpp2, b = load(args.second)
    except (OSError, KeyError, ValueError, zlib.error, struct.error) as e:
        print(f"png-diff: cannot read the pictures: {e}", file=sys.stderr)
        return 2
    if (w, h, bpp) != (w2, h2, bpp2):
        print(f"size differs: {w}x{h} against {w2}x{h2}")
        return 1
    worst = 0
    count = 0
    for i in range(0, len(a), bpp):
        if a[i:i + bpp] != b[i:i + bpp]:
            count += 1
            worst = max(worst, max(abs(a[i + k] - b[i + k]) for k in range(bpp)))
    print(f"{count} of {w * h} pixels differ, by at most {worst}")
    return 0 if worst <= args.tolerance else 1


if __name__ == "__main__":
    sys.exit(main())
