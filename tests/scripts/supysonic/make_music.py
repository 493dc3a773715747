#!/usr/bin/python3
"""Writes a small tagged music folder for the Subsonic peer tests.

Usage: make_music.py <folder>

Every file is a short sine tone made by ffmpeg and tagged with mutagen, so the
tests know exactly which titles, artists, albums and lyrics the server must
report.
"""
import os
import subprocess
import sys

from mutagen.flac import FLAC, Picture
from mutagen.id3 import (APIC, ID3, TALB, TCON, TDRC, TIT2, TPE1, TPE2, TPOS,
                         TRCK, TXXX, USLT)
from mutagen.mp4 import MP4, MP4Cover
from mutagen.oggopus import OggOpus

# (folder, file, codec args, title, artists, album artist, album, track, disc,
#  year, genre, lyrics)
TRACKS = [
    ("Ada Vale/Harbour Lights", "01 Morning Tide.mp3", ["-c:a", "libmp3lame", "-b:a", "128k"],
     "Morning Tide", ["Ada Vale"], "Ada Vale", "Harbour Lights", 1, 1, 2019, "Folk",
     "[00:00.50] Morning tide is rising\n[00:01.20] Over the harbour wall"),
    ("Ada Vale/Harbour Lights", "02 Salt Wind.flac", ["-c:a", "flac"],
     "Salt Wind", ["Ada Vale"], "Ada Vale", "Harbour Lights", 2, 1, 2019, "Folk",
     "Salt wind in the rigging\nCarry me home"),
    ("Ada Vale/Harbour Lights", "03 Low Water.opus", ["-c:a", "libopus", "-b:a", "64k"],
     "Low Water", ["Ada Vale"], "Ada Vale", "Harbour Lights", 3, 1, 2019, "Folk", None),
    ("Ada Vale/Harbour Lights", "04 Gull Song.m4a", ["-c:a", "aac", "-b:a", "96k"],
     "Gull Song", ["Ada Vale", "Bram Oster"], "Ada Vale", "Harbour Lights", 4, 1, 2019, "Folk", None),
    ("Bram Oster/Quiet Hours", "1-01 Lantern.mp3", ["-c:a", "libmp3lame", "-b:a", "192k"],
     "Lantern", ["Bram Oster"], "Bram Oster", "Quiet Hours", 1, 1, 2021, "Ambient", None),
    ("Bram Oster/Quiet Hours", "2-01 Ember.flac", ["-c:a", "flac"],
     "Ember", ["Bram Oster"], "Bram Oster", "Quiet Hours", 1, 2, 2021, "Ambient", None),
    ("Cleo Marsh/Paper Kites", "01 Updraft.mp3", ["-c:a", "libmp3lame", "-b:a", "128k"],
     "Updraft", ["Cleo Marsh"], "Cleo Marsh", "Paper Kites", 1, 1, 2023, "Pop", None),
]

REPLAY_GAIN = {"track_gain": "-6.20 dB", "track_peak": "0.891251",
               "album_gain": "-5.80 dB", "album_peak": "0.912011"}


def run(args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_cover(path):
    run(["ffmpeg", "-y", "-f", "lavfi", "-i", "color=c=teal:s=64x64:d=1",
         "-frames:v", "1", path])


def tone(path, codec_args, frequency):
    run(["ffmpeg", "-y", "-f", "lavfi", "-i", f"sine=frequency={frequency}:duration=2",
         *codec_args, path])


def tag_mp3(path, t, cover):
    tags = ID3()
    tags.add(TIT2(encoding=3, text=t["title"]))
    tags.add(TPE1(encoding=3, text=t["artists"]))
    tags.add(TPE2(encoding=3, text=t["album_artist"]))
    tags.add(TALB(encoding=3, text=t["album"]))
    tags.add(TRCK(encoding=3, text=str(t["track"])))
    tags.add(TPOS(encoding=3, text=str(t["disc"])))
    tags.add(TDRC(encoding=3, text=str(t["year"])))
    tags.add(TCON(encoding=3, text=t["genre"]))
    for key, value in REPLAY_GAIN.items():
        tags.add(TXXX(encoding=3, desc=f"REPLAYGAIN_{key.upper()}", text=value))
    if t["lyrics"]:
        tags.add(USLT(encoding=3, lang="eng", desc="", text=t["lyrics"]))
    tags.add(APIC(encoding=3, mime="image/jpeg", type=3, desc="Cover", data=cover))
    tags.save(path)


def tag_vorbis_like(audio, t):
    audio["title"] = t["title"]
    audio["artist"] = t["artists"]
    audio["albumartist"] = t["album_artist"]
    audio["album"] = t["album"]
    audio["tracknumber"] = str(t["track"])
    audio["discnumber"] = str(t["disc"])
    audio["date"] = str(t["year"])
    audio["genre"] = t["genre"]
    for key, value in REPLAY_GAIN.items():
        audio[f"replaygain_{key}"] = value
    if t["lyrics"]:
        audio["lyrics"] = t["lyrics"]


def tag_flac(path, t, cover):
    audio = FLAC(path)
    tag_vorbis_like(audio, t)
    picture = Picture()
    picture.type = 3
    picture.mime = "image/jpeg"
    picture.data = cover
    audio.add_picture(picture)
    audio.save()


def tag_opus(path, t):
    audio = OggOpus(path)
    tag_vorbis_like(audio, t)
    audio.save()


def tag_m4a(path, t, cover):
    audio = MP4(path)
    audio["\xa9nam"] = t["title"]
    audio["\xa9ART"] = t["artists"]
    audio["aART"] = t["album_artist"]
    audio["\xa9alb"] = t["album"]
    audio["trkn"] = [(t["track"], 0)]
    audio["disk"] = [(t["disc"], 0)]
    audio["\xa9day"] = str(t["year"])
    audio["\xa9gen"] = t["genre"]
    audio["covr"] = [MP4Cover(cover, imageformat=MP4Cover.FORMAT_JPEG)]
    audio.save()


def main():
    root = sys.argv[1]
    os.makedirs(root, exist_ok=True)
    cover_path = os.path.join(root, "cover-source.jpg")
    make_cover(cover_path)
    with open(cover_path, "rb") as f:
        cover = f.read()
    os.remove(cover_path)
    for index, row in enumerate(TRACKS):
        folder, name, codec, title, artists, album_artist, album, track, disc, year, genre, lyrics = row
        t = dict(title=title, artists=artists, album_artist=album_artist, album=album,
                 track=track, disc=disc, year=year, genre=genre, lyrics=lyrics)
        directory = os.path.join(root, folder)
        os.makedirs(directory, exist_ok=True)
        cover_file = os.path.join(directory, "cover.jpg")
        if not os.path.exists(cover_file):
            with open(cover_file, "wb") as f:
                f.write(cover)
        path = os.path.join(directory, name)
        tone(path, codec, 330 + 55 * index)
        if name.endswith(".mp3"):
            tag_mp3(path, t, cover)
        elif name.endswith(".flac"):
            tag_flac(path, t, cover)
        elif name.endswith(".opus"):
            tag_opus(path, t)
        else:
            tag_m4a(path, t, cover)


if __name__ == "__main__":
    main()
