"""Writes a zip archive for the plug-in package tests.

makezip.py OUTPUT ENTRY...   ENTRY: "path" (a file holding its own path), "path/" (a folder)
or "path=text" (a file holding the text).
"""
import sys
import zipfile

with zipfile.ZipFile(sys.argv[1], "w") as archive:
    for entry in sys.argv[2:]:
        name, _, text = entry.partition("=")
        if name.endswith("/"):
            archive.writestr(zipfile.ZipInfo(name), b"")
        else:
            archive.writestr(name, (text or name).encode())
