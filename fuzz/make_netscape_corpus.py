#!/usr/bin/env python3
"""Writes the crafted Netscape registry files of tests/data/netscape.

They seed the fuzzer and are read by the test suite as regression cases.
Run from the repository root: python3 fuzz/make_netscape_corpus.py
"""
import os
import struct

OUT = os.path.join(os.path.dirname(__file__), "..", "tests", "data", "netscape")


class Writer:
    def __init__(self):
        self.data = bytearray(16)

    def text(self, s):
        at = len(self.data)
        self.data += s.encode() + b"\0"
        return at

    def node(self, parent, name, kind, value=""):
        name_at = self.text(name)
        value_at = self.text(value) if kind != 1 else 0
        at = len(self.data)
        self.data += bytes(32)
        self.set(at, at)
        self.set(at + 4, name_at)
        struct.pack_into("<HH", self.data, at + 8, len(name) + 1, kind)
        if kind != 1:
            self.set(at + 20, value_at)
            self.set(at + 24, len(value) + 1)
        self.set(at + 28, parent)
        return at

    def key(self, parent, name):
        return self.node(parent, name, 1)

    def entry(self, parent, name, value):
        return self.node(parent, name, 2, value)

    def set(self, at, value):
        struct.pack_into("<I", self.data, at, value & 0xFFFFFFFF)

    def chain(self, field, nodes):
        for n in nodes:
            self.set(field, n)
            field = n + 12

    def subkeys(self, key, nodes):
        self.chain(key + 16, nodes)

    def values(self, key, nodes):
        self.chain(key + 20, nodes)

    def root(self, at):
        self.set(12, at)

    def bytes(self):
        return bytes(self.data) + bytes(4)


def profiles(key_name="Common", sub_name="Profiles", value_name="directory"):
    """A registry with two profiles; returns the writer and its nodes."""
    w = Writer()
    r = w.key(0, "/")
    k = w.key(r, key_name)
    holder = k
    if sub_name:
        holder = w.key(k, sub_name)
        w.subkeys(k, [holder])
    a = w.key(holder, "default")
    av = w.entry(a, value_name, "/home/user/.mozilla/default")
    b = w.key(holder, "Work")
    bv = w.entry(b, value_name, "/home/user/work")
    w.root(r)
    w.subkeys(r, [k])
    w.subkeys(holder, [a, b])
    w.values(a, [av])
    w.values(b, [bv])
    return w, dict(root=r, key=k, holder=holder, a=a, b=b, av=av, bv=bv)


def files():
    w, _ = profiles()
    yield "registry-profiles.dat", w.bytes()
    w, _ = profiles("Users", "", "ProfileLocation")
    yield "nsreg-users.dat", w.bytes()

    w, n = profiles()
    w.set(n["a"] + 12, n["a"])
    yield "sibling-self-loop.dat", w.bytes()
    w, n = profiles()
    w.set(n["b"] + 12, n["a"])
    yield "sibling-cycle.dat", w.bytes()
    w, n = profiles()
    w.set(n["holder"] + 20, n["a"])
    yield "shared-chains.dat", w.bytes()
    w, n = profiles()
    w.set(n["b"] + 28, 4242)
    yield "corrupt-parent.dat", w.bytes()
    w, n = profiles()
    w.set(n["a"], n["a"] + 1)
    yield "corrupt-location.dat", w.bytes()
    w, n = profiles()
    w.set(n["av"] + 20, 0xFFFFFFF0)
    w.set(n["bv"] + 24, 0xFFFFFFFF)
    w.set(n["a"] + 4, 0x7FFFFFFF)
    yield "texts-outside.dat", w.bytes()
    w, n = profiles()
    w.set(n["a"] + 16, 0xFFFFFFFF)
    w.set(n["b"] + 12, 5)
    yield "offsets-outside.dat", w.bytes()

    w = Writer()
    parent = w.key(0, "/")
    w.root(parent)
    for _ in range(150):
        child = w.key(parent, "k")
        w.subkeys(parent, [child])
        parent = child
    yield "deep-nesting.dat", w.bytes()

    w = Writer()
    r = w.key(0, "/")
    w.root(r)
    entries = [w.entry(r, "e", "") for _ in range(40)]
    w.values(r, entries)
    size = len(w.bytes())
    for e in entries:
        w.set(e + 20, 0)
        w.set(e + 24, size)
    yield "texts-whole-file.dat", w.bytes()

    # Root offsets at the limits of a 100-byte file.
    for offset, name in ((67, "root-last-accepted.dat"), (68, "root-first-refused.dat")):
        data = bytearray(100)
        struct.pack_into("<I", data, 12, offset)
        struct.pack_into("<I", data, offset, offset)
        yield name, bytes(data)
    data = bytearray(20)
    struct.pack_into("<II", data, 12, 13, 13)
    yield "shorter-than-node.dat", bytes(data)
    yield "empty.dat", b""
    yield "header-only.dat", bytes(15)


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, data in files():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
