#!/usr/bin/env python3
"""Makes a small sample release of the game in a site folder: a start program
that greets, prints its arguments and some lines on both of its streams, a few
data files, and the manifest.json that lists them with their sizes and digests.

    make_sample_release.py SITE_FOLDER [PLATFORM [START_PROGRAM]]

The release lands in SITE_FOLDER/PLATFORM (default "linux"). Its start program
is the shell script below, or the file START_PROGRAM (the Windows release's
sample game, built from sample_game_windows.cpp) as bin/tarn-game.exe."""

import hashlib
import json
import os
import sys

START = "bin/tarn-game"
WINDOWS_START = "bin/tarn-game.exe"

GAME = """#!/bin/sh
echo "Project Tarn is running (sample build)."
echo "Arguments given: $#"
for argument in "$@"; do
    printf '  [%s]\\n' "$argument"
done
echo "The game writes this line to its standard error." >&2
echo "Goodbye."
"""


def sample_files(start, game):
    files = {start: game}
    files["data/readme.txt"] = b"Sample data of Project Tarn.\n"
    # Larger files, so that the progress bar has something to show.
    for index in range(4):
        seed = hashlib.sha256(f"tarn sample {index}".encode()).digest()
        files[f"data/level{index}.pak"] = seed * (4096 * (index + 1))
    return files


def write_release(folder, start, game):
    files = sample_files(start, game)
    entries = []
    for path, content in sorted(files.items()):
        target = os.path.join(folder, path)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "wb") as out:
            out.write(content)
        entries.append({"path": path, "size": len(content), "sha256": hashlib.sha256(content).hexdigest()})
    manifest = {"start": start, "files": entries}
    with open(os.path.join(folder, "manifest.json"), "w", encoding="utf-8") as out:
        json.dump(manifest, out, indent=2)
        out.write("\n")


def main():
    if len(sys.argv) not in (2, 3, 4):
        sys.exit(__doc__)
    platform = sys.argv[2] if len(sys.argv) >= 3 else "linux"
    start, game = START, GAME.encode()
    if len(sys.argv) == 4:
        with open(sys.argv[3], "rb") as program:
            start, game = WINDOWS_START, program.read()
    write_release(os.path.join(sys.argv[1], platform), start, game)


if __name__ == "__main__":
    main()
