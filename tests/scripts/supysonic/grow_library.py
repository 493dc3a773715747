#!/usr/bin/python3
"""Adds or removes generated tracks in a Subsonic peer's music folder.

Usage: grow_library.py <music folder> add <first> <count>
       grow_library.py <music folder> remove <first> <count>

Track n is "Gen/Album <n // 10>/<n>.mp3", a tagged copy of the first MP3 of
the folder: album "Gen Album <n // 10>", artist "Gen Artist <n // 100>",
title "Gen Track <n>". Removing deletes the same files.
"""
import os
import shutil
import sys

from mutagen.easyid3 import EasyID3


def track_path(root, n):
    return os.path.join(root, "Gen", f"Album {n // 10:05d}", f"{n:06d}.mp3")


def first_mp3(root):
    for folder, _, files in sorted(os.walk(root)):
        for name in sorted(files):
            if name.endswith(".mp3") and not folder.startswith(os.path.join(root, "Gen")):
                return os.path.join(folder, name)
    raise SystemExit("no MP3 to copy")


def main():
    root, action, first, count = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    if action == "add":
        source = first_mp3(root)
        for n in range(first, first + count):
            path = track_path(root, n)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            shutil.copyfile(source, path)
            tags = EasyID3(path)
            tags.delete()
            tags = EasyID3()
            tags["title"] = f"Gen Track {n}"
            tags["album"] = f"Gen Album {n // 10}"
            tags["artist"] = f"Gen Artist {n // 100}"
            tags["albumartist"] = f"Gen Artist {n // 100}"
            tags["tracknumber"] = str(n % 10 + 1)
            tags.save(path)
    elif action == "remove":
        for n in range(first, first + count):
            path = track_path(root, n)
            if os.path.exists(path):
                os.remove(path)
    else:
        raise SystemExit("unknown action " + action)


if __name__ == "__main__":
    main()
