#!/usr/bin/env python3
"""Packs PNG images into one Windows .ico (PNG entries, Vista and later).
Usage: icone-ico.py <sortie.ico> <image.png>..."""
import struct
import sys


def main():
    sortie, images = sys.argv[1], sys.argv[2:]
    donnees = [open(chemin, "rb").read() for chemin in images]
    entete = struct.pack("<HHH", 0, 1, len(donnees))
    decalage = 6 + 16 * len(donnees)
    entrees = b""
    for png in donnees:
        largeur, hauteur = struct.unpack(">II", png[16:24])
        # 256 is written as 0 in the one-byte size fields.
        entrees += struct.pack("<BBBBHHII", largeur % 256, hauteur % 256, 0, 0, 1, 32, len(png), decalage)
        decalage += len(png)
    with open(sortie, "wb") as f:
        f.write(entete + entrees + b"".join(donnees))


if __name__ == "__main__":
    main()
