#!/usr/bin/env python3
"""Makes a small sample release of the game in a site folder: a start program
that greets, prints its arguments and some lines on both of its streams, a few
data files, and the manifest.json that lists them with their sizes and digests.

    make_sample_release.py SITE_FOLDER [PLATFORM]

The release lands in SITE_FOLDER/PLATFORM (default "linux")."""

import hashlib
import json
import os
import sys

START = "bin/tarn-game"

GAME = """#!/bin/sh
echo "Project Tarn is running (sample build)."
echo "Arguments given: $#"
for argument in "$@"; do
    printf '  [%s]\\n' "$argument"
done
echo "The game writes this line to its standard error." >&2
echo "Goodbye."
"""


def sample_files():
    files = {START: GAME.encode()}
    files["data/readme.txt"] = b"Sample data of Project Tarn.\n"
    # Larger files, so that the progress bar has something to show.
    for index in range(4):
        seed = hashlib.sha256(f"tarn sample {index}".encode()).digest()
        files[f"data/level{index}.pak"] = seed * (4096 * (index + 1))
    return files


def write_release(folder):
    files = sample_files()
    entries = []
    for path, content in sorted(files.items()):
        target = os.path.join(folder, path)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "wb") as out:
            out.write(content)
        entries.append({"path": path, "size": len(content), "sha256": hashlib.sha256(content).hexdigest()})
    manifest = {"start": START, "files": entries}
    with open(os.path.join(folder, "manifest.json"), "w", encoding="utf-8") as out:
        json.dump(manifest, out, indent=2)
        out.write("\n")


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    platform = sys.argv[2] if len(sys.argv) == 3 else "linux"
    write_release(os.path.join(sys.argv[1], platform))


if __name__ == "__main__":
    main()
