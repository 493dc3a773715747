#!/usr/bin/env python3
"""Writes the audio files the tag-reader tests read, and what they should yield.

Bare audio comes from ffmpeg; the tags around it are laid out here byte by byte
from the format descriptions. A second set is tagged by mutagen. Two JSON files go
next to the audio: "expected.json" (what each file was built to hold) and
"oracle.json" (what mutagen reads back from every file).
"""

import base64
import hashlib
import json
import os
import struct
import subprocess
import sys
import zlib

OUT = sys.argv[1]
os.makedirs(OUT, exist_ok=True)
TMP = os.path.join(OUT, "bare")
os.makedirs(TMP, exist_ok=True)


def ffmpeg(args, out):
    path = os.path.join(TMP, out)
    if not os.path.exists(path):
        subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y"] + args + ["-map_metadata", "-1",
                        "-fflags", "+bitexact", path], check=True)
    with open(path, "rb") as f:
        return f.read()


SINE = ["-f", "lavfi", "-i", "sine=frequency=440:duration=3:sample_rate=44100"]
cbr_mp3 = ffmpeg(SINE + ["-c:a", "libmp3lame", "-b:a", "128k", "-write_xing", "0", "-id3v2_version", "0"], "cbr.mp3")
vbr_mp3 = ffmpeg(SINE + ["-c:a", "libmp3lame", "-q:a", "4", "-id3v2_version", "0"], "vbr.mp3")
bare_flac = ffmpeg(SINE + ["-c:a", "flac"], "bare.flac")
bare_opus = ffmpeg(SINE + ["-c:a", "libopus", "-b:a", "64k"], "bare.opus")
bare_vorbis = ffmpeg(SINE + ["-c:a", "libvorbis", "-q:a", "2"], "bare.ogg")
bare_m4a = ffmpeg(SINE + ["-c:a", "aac", "-b:a", "96k"], "bare.m4a")
jpeg = ffmpeg(["-f", "lavfi", "-i", "color=red:s=16x16", "-frames:v", "1"], "cover.jpg")


def png_image(width, height, seed):
    rows = b"".join(b"\0" + bytes((x * seed + y) & 0xFF for x in range(width * 3)) for y in range(height))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 0)) + chunk(b"IEND", b""))


small_png = png_image(8, 8, 3)
# Stored without compression, so that it fills more than one Ogg page.
big_png = png_image(160, 160, 7)

expected = {}


def expect(name, data, lyrics, genres=(), pictures=(), oracle_genres=True, oracle_pictures=True, duration=None):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)
    expected[name] = {
        "lyrics": lyrics,
        "genres": list(genres),
        "pictures": [{"mime": m, "type": t, "sha1": hashlib.sha1(d).hexdigest(), "size": len(d)}
                     for (m, t, d) in pictures],
        "oracleGenres": oracle_genres,
        "oraclePictures": oracle_pictures,
        "duration": duration,
    }


# ---- ID3v2

def synchsafe(n):
    return bytes(((n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F))


def unsynchronise(data):
    out = bytearray()
    for i, b in enumerate(data):
        out.append(b)
        if b == 0xFF and (i + 1 == len(data) or data[i + 1] >= 0xE0 or data[i + 1] == 0):
            out.append(0)
    return bytes(out)


def frame(version, fid, body, flags=0):
    if version == 2:
        return fid + struct.pack(">I", len(body))[1:] + body
    size = synchsafe(len(body)) if version == 4 else struct.pack(">I", len(body))
    return fid + size + struct.pack(">H", flags) + body


def tag(version, frames, flags=0, padding=0):
    body = frames + b"\0" * padding
    return b"ID3" + bytes((version, 0, flags)) + synchsafe(len(body)) + body


def enc_text(encoding, text, terminate=False):
    if encoding == 0:
        data, zero = text.encode("latin-1"), b"\0"
    elif encoding == 1:
        data, zero = b"\xff\xfe" + text.encode("utf-16-le"), b"\0\0"
    elif encoding == "1-nobom":
        data, zero = text.encode("utf-16-le"), b"\0\0"
    elif encoding == "1-be":
        data, zero = b"\xfe\xff" + text.encode("utf-16-be"), b"\0\0"
    elif encoding == 2:
        data, zero = text.encode("utf-16-be"), b"\0\0"
    else:
        data, zero = text.encode("utf-8"), b"\0"
    return data + (zero if terminate else b"")


def enc_byte(encoding):
    return {0: 0, 1: 1, "1-nobom": 1, "1-be": 1, 2: 2, 3: 3}[encoding]


def text_frame(version, fid, encoding, text):
    return frame(version, fid, bytes((enc_byte(encoding),)) + enc_text(encoding, text))


def uslt(version, encoding, descriptor, lyrics, flags=0, transform=None):
    body = bytes((enc_byte(encoding),)) + b"eng" + enc_text(encoding, descriptor, True) + enc_text(encoding, lyrics)
    if transform:
        body = transform(body)
    return frame(version, b"USLT" if version > 2 else b"ULT", body, flags)


LRC = "[00:01.000]第一行 first line\n[00:02.500]second line"
LRC_LATIN = "[00:01.00]caf\u00e9 \u00ff\u00e0 line\n[00:02.00]two"

expect("id3v23_latin1.mp3",
       tag(3, text_frame(3, b"TIT2", 0, "Title") + text_frame(3, b"TCON", 0, "(17)")
           + uslt(3, 0, "desc", LRC_LATIN)) + cbr_mp3,
       LRC_LATIN, ["Rock"], duration=3)
expect("id3v23_utf16_bom.mp3",
       tag(3, text_frame(3, b"TCON", 1, "Jazz") + uslt(3, 1, "", LRC)) + cbr_mp3, LRC, ["Jazz"], duration=3)
expect("id3v23_utf16_be_bom.mp3", tag(3, uslt(3, "1-be", "d", LRC)) + cbr_mp3, LRC, duration=3)
expect("id3v23_utf16_nobom.mp3", tag(3, uslt(3, "1-nobom", "", LRC)) + cbr_mp3, LRC, duration=3)
expect("id3v24_utf16be.mp3",
       tag(4, text_frame(4, b"TCON", 2, "Pop") + uslt(4, 2, "x", LRC)) + vbr_mp3, LRC, ["Pop"], duration=3)
expect("id3v24_utf8.mp3",
       tag(4, text_frame(4, b"TCON", 3, "(13)") + uslt(4, 3, "描述", LRC), padding=256) + vbr_mp3,
       LRC, ["Pop"], duration=3)
expect("id3v24_genre_list.mp3",
       tag(4, text_frame(4, b"TCON", 3, "Rock; Pop") + text_frame(4, b"TCON", 3, "Blues") + uslt(4, 3, "", "x"))
       + cbr_mp3, "x", ["Rock", "Pop", "Blues"], oracle_genres=False)

# Unsynchronisation over the whole tag (2.3) and within one frame (2.4).
v23_frames = text_frame(3, b"TCON", 0, "(17)") + uslt(3, 0, "", LRC_LATIN)
expect("id3v23_unsync.mp3", tag(3, unsynchronise(v23_frames), flags=0x80) + cbr_mp3, LRC_LATIN, ["Rock"])
expect("id3v24_unsync_frame.mp3",
       tag(4, uslt(4, 0, "", LRC_LATIN, flags=0x0002, transform=unsynchronise) + text_frame(4, b"TCON", 0, "Jazz"))
       + cbr_mp3, LRC_LATIN, ["Jazz"])

# Extended headers: 2.3 counts its size without the four size bytes, 2.4 with them.
expect("id3v23_extended_header.mp3",
       tag(3, struct.pack(">I", 6) + b"\0" * 6 + uslt(3, 3, "", LRC), flags=0x40) + cbr_mp3, LRC)
expect("id3v24_extended_header.mp3",
       tag(4, synchsafe(6) + b"\x01\x00" + uslt(4, 3, "", LRC), flags=0x40) + cbr_mp3, LRC)

# Compressed frames: 2.3 puts the inflated size first, 2.4 uses a data-length indicator.
raw = bytes((3,)) + b"eng" + b"\0" + LRC.encode("utf-8")
expect("id3v23_compressed.mp3",
       tag(3, frame(3, b"USLT", struct.pack(">I", len(raw)) + zlib.compress(raw), 0x0080)) + cbr_mp3, LRC)
expect("id3v24_compressed.mp3",
       tag(4, frame(4, b"USLT", synchsafe(len(raw)) + zlib.compress(raw), 0x0009)) + cbr_mp3, LRC)

expect("id3v24_several_uslt.mp3",
       tag(4, uslt(4, 3, "first", "[00:01.00]one") + uslt(4, 1, "second", "[00:01.00]two")) + cbr_mp3,
       "[00:01.00]two")
expect("id3v22.mp3", tag(2, frame(2, b"TCO", b"\0(8)") + uslt(2, 0, "", LRC_LATIN)) + cbr_mp3,
       LRC_LATIN, ["Jazz"])
expect("id3v23_cbr_no_lyrics.mp3", tag(3, text_frame(3, b"TIT2", 0, "t"), padding=1000) + cbr_mp3, None,
       duration=3)
expect("id3v24_vbr_xing.mp3", tag(4, text_frame(4, b"TIT2", 3, "t")) + vbr_mp3, None, duration=3)


# ---- FLAC and Vorbis comments

def comment_list(comments, vendor=b"tolvane fixtures"):
    out = struct.pack("<I", len(vendor)) + vendor + struct.pack("<I", len(comments))
    for c in comments:
        c = c.encode("utf-8") if isinstance(c, str) else c
        out += struct.pack("<I", len(c)) + c
    return out


def picture_block(ptype, mime, description, data):
    mime = mime.encode("latin-1")
    description = description.encode("utf-8")
    return (struct.pack(">II", ptype, len(mime)) + mime + struct.pack(">I", len(description)) + description
            + struct.pack(">IIIII", 16, 16, 24, 0, len(data)) + data)


def flac_blocks(data):
    assert data[:4] == b"fLaC"
    pos, blocks = 4, []
    while True:
        head = data[pos]
        length = int.from_bytes(data[pos + 1:pos + 4], "big")
        blocks.append((head & 0x7F, data[pos + 4:pos + 4 + length]))
        pos += 4 + length
        if head & 0x80:
            return blocks, data[pos:]


def flac_file(blocks, frames):
    out = b"fLaC"
    for i, (kind, body) in enumerate(blocks):
        out += bytes(((0x80 if i == len(blocks) - 1 else 0) | kind,)) + len(body).to_bytes(3, "big") + body
    return out + frames


flac_original, flac_frames = flac_blocks(bare_flac)
streaminfo = flac_original[0][1]
expect("tags.flac",
       flac_file([(0, streaminfo), (1, b"\0" * 64),
                  (4, comment_list(["lyrics=[00:00.10]early", "UNSYNCEDLYRICS=[00:00.20]other key",
                                    "GENRE=Rock", "Lyrics=[00:00.30]middle", "genre=Electronic",
                                    "LYRICS=" + LRC, "TITLE=晴天"])),
                  (6, picture_block(3, "image/jpeg", "cover", jpeg))], flac_frames),
       LRC, ["Rock", "Electronic"], [], oracle_pictures=False)


# ---- Ogg

def ogg_crc(data):
    crc = 0
    for b in data:
        crc ^= b << 24
        for _ in range(8):
            crc = ((crc << 1) ^ 0x04C11DB7) if crc & 0x80000000 else (crc << 1)
            crc &= 0xFFFFFFFF
    return crc


def ogg_pages(data):
    pos, pages = 0, []
    while pos < len(data):
        assert data[pos:pos + 4] == b"OggS"
        count = data[pos + 26]
        lacing = data[pos + 27:pos + 27 + count]
        size = sum(lacing)
        pages.append({"head": bytearray(data[pos:pos + 27]), "lacing": lacing,
                      "data": data[pos + 27 + count:pos + 27 + count + size]})
        pos += 27 + count + size
    return pages


def page_bytes(head, lacing, body, sequence):
    head = bytearray(head)
    head[18:22] = struct.pack("<I", sequence)
    head[22:26] = b"\0\0\0\0"
    head[26] = len(lacing)
    page = bytes(head) + bytes(lacing) + body
    return page[:22] + struct.pack("<I", ogg_crc(page)) + page[26:]


def header_packets(pages, count):
    """The first `count` packets, and the index of the first page after them."""
    packets, current = [], b""
    for index, page in enumerate(pages):
        offset = 0
        for value in page["lacing"]:
            current += page["data"][offset:offset + value]
            offset += value
            if value < 255:
                packets.append(current)
                current = b""
                if len(packets) == count:
                    return packets, index + 1


def new_header_pages(serial_head, first, rest, sequence_start):
    """The identification packet on a page of its own, the other header packets laid
    out over as many pages as they need."""
    out, seq = [], sequence_start
    bos = bytearray(serial_head)
    bos[5] = 0x02
    bos[6:14] = struct.pack("<q", 0)
    out.append(page_bytes(bos, [len(first) // 255 * [255] + [len(first) % 255]][0], first, seq))
    seq += 1
    segments = []
    for packet in rest:
        segments += [(packet[i * 255:(i + 1) * 255], 255) for i in range(len(packet) // 255)]
        segments.append((packet[len(packet) // 255 * 255:], len(packet) % 255))
    continued = False
    while segments:
        chunk, segments = segments[:255], segments[255:]
        head = bytearray(serial_head)
        head[5] = 0x01 if continued else 0
        ends_packet = any(value < 255 for _, value in chunk)
        head[6:14] = struct.pack("<q", 0 if ends_packet else -1)
        out.append(page_bytes(head, [v for _, v in chunk], b"".join(d for d, _ in chunk), seq))
        seq += 1
        continued = chunk[-1][1] == 255
    return out, seq


def retag_ogg(data, header_count, comment_packet, keep_after_comment):
    pages = ogg_pages(data)
    packets, audio_start = header_packets(pages, header_count)
    rest = [comment_packet] + (packets[2:] if keep_after_comment else [])
    head_pages, seq = new_header_pages(pages[0]["head"], packets[0], rest, 0)
    out = b"".join(head_pages)
    for page in pages[audio_start:]:
        out += page_bytes(page["head"], page["lacing"], page["data"], seq)
        seq += 1
    return out


opus_comments = ["ENCODER=fixtures", "lyrics=[00:00.10]early",
                 "METADATA_BLOCK_PICTURE=" + base64.b64encode(picture_block(3, "image/png", "front", big_png)).decode(),
                 "METADATA_BLOCK_PICTURE=" + base64.b64encode(picture_block(4, "image/jpeg", "", jpeg)).decode(),
                 "GENRE=Ambient", "LYRICS=" + LRC]
expect("tags.opus", retag_ogg(bare_opus, 2, b"OpusTags" + comment_list(opus_comments), False),
       LRC, ["Ambient"], [("image/png", 3, big_png), ("image/jpeg", 4, jpeg)])

vorbis_comments = ["METADATA_BLOCK_PICTURE=" + base64.b64encode(picture_block(3, "image/png", "", big_png)).decode(),
                   "Lyrics=" + LRC, "GENRE=Folk", "GENRE=Jazz"]
expect("tags.ogg", retag_ogg(bare_vorbis, 3, b"\x03vorbis" + comment_list(vorbis_comments) + b"\x01", True),
       LRC, ["Folk", "Jazz"], [("image/png", 3, big_png)])


# ---- MP4

def atoms(data, start=0, end=None):
    end = len(data) if end is None else end
    pos, out = start, []
    while pos + 8 <= end:
        size = int.from_bytes(data[pos:pos + 4], "big")
        name = data[pos + 4:pos + 8]
        out.append((name, data[pos + 8:pos + size]))
        pos += size
    return out


def atom(name, body):
    return struct.pack(">I", 8 + len(body)) + name + body


def data_atom(kind, payload):
    return atom(b"data", struct.pack(">II", kind, 0) + payload)


def mvhd_v1(body):
    assert body[0] == 0
    ctime, mtime, timescale, duration = struct.unpack(">IIII", body[4:20])
    return atom(b"mvhd", b"\x01\0\0\0" + struct.pack(">QQIQ", ctime, mtime, timescale, duration) + body[20:])


def retag_m4a(data, items):
    top = atoms(data)
    names = [n for n, _ in top]
    assert names.index(b"mdat") < names.index(b"moov"), names
    out = b""
    for name, body in top:
        if name != b"moov":
            out += atom(name, body)
            continue
        moov = b""
        for child, child_body in atoms(body):
            if child == b"udta":
                continue
            moov += mvhd_v1(child_body) if child == b"mvhd" else atom(child, child_body)
        hdlr = atom(b"hdlr", b"\0" * 8 + b"mdirappl" + b"\0" * 9)
        moov += atom(b"udta", atom(b"meta", b"\0\0\0\0" + hdlr + atom(b"ilst", items)))
        out += atom(b"moov", moov)
    return out


def freeform(mean, name, value):
    return atom(b"----", atom(b"mean", b"\0\0\0\0" + mean) + atom(b"name", b"\0\0\0\0" + name)
                + data_atom(1, value))


m4a_items = (atom(b"\xa9nam", data_atom(1, "晴天".encode()))
             + atom(b"\xa9lyr", data_atom(1, b"[00:00.10]early"))
             + atom(b"\xa9gen", data_atom(1, b"Classical"))
             + atom(b"trkn", data_atom(0, b"\0\0\0\x03\0\x0c\0\0"))
             + atom(b"covr", data_atom(14, small_png))
             + freeform(b"com.apple.iTunes", b"LYRICS", b"[00:00.10]freeform lyrics are not read")
             + atom(b"\xa9lyr", data_atom(1, LRC.encode())))
expect("tags.m4a", retag_m4a(bare_m4a, m4a_items), LRC, ["Classical"], [("image/png", 3, small_png)])


# ---- A second set, tagged by mutagen

import mutagen  # noqa: E402
from mutagen.flac import FLAC, Picture  # noqa: E402
from mutagen.id3 import APIC, ID3, TCON, USLT  # noqa: E402
from mutagen.mp4 import MP4, MP4Cover  # noqa: E402
from mutagen.oggopus import OggOpus  # noqa: E402
from mutagen.oggvorbis import OggVorbis  # noqa: E402


def copy_bare(data, name):
    path = os.path.join(OUT, name)
    with open(path, "wb") as f:
        f.write(data)
    return path


for version in (3, 4):
    name = "mutagen_v2%d.mp3" % version
    path = copy_bare(cbr_mp3, name)
    tags = ID3()
    tags.add(TCON(encoding=1 if version == 3 else 3, text=["Blues"]))
    tags.add(USLT(encoding=1 if version == 3 else 3, lang="eng", desc="d", text=LRC))
    tags.add(APIC(encoding=3, mime="image/jpeg", type=3, desc="c", data=jpeg))
    tags.save(path, v2_version=version)
    with open(path, "rb") as f:
        expect(name, f.read(), LRC, ["Blues"], [], oracle_pictures=False)

path = copy_bare(bare_flac, "mutagen.flac")
f = FLAC(path)
f.clear()
f["LYRICS"] = LRC
f["GENRE"] = ["Soul", "Funk"]
pic = Picture()
pic.type, pic.mime, pic.data = 3, "image/png", small_png
f.add_picture(pic)
f.save()
with open(path, "rb") as fh:
    expect("mutagen.flac", fh.read(), LRC, ["Soul", "Funk"], [], oracle_pictures=False)

for cls, bare, name in ((OggOpus, bare_opus, "mutagen.opus"), (OggVorbis, bare_vorbis, "mutagen.ogg")):
    path = copy_bare(bare, name)
    f = cls(path)
    f.clear()
    f["lyrics"] = [LRC]
    f["genre"] = ["Lounge"]
    pic = Picture()
    pic.type, pic.mime, pic.data = 3, "image/png", big_png
    f["metadata_block_picture"] = [base64.b64encode(pic.write()).decode("ascii")]
    f.save()
    with open(path, "rb") as fh:
        expect(name, fh.read(), LRC, ["Lounge"], [("image/png", 3, big_png)])

path = copy_bare(bare_m4a, "mutagen.m4a")
f = MP4(path)
f["\xa9lyr"] = [LRC]
f["\xa9gen"] = ["Opera"]
f["covr"] = [MP4Cover(small_png, imageformat=MP4Cover.FORMAT_PNG)]
f.save()
with open(path, "rb") as fh:
    expect("mutagen.m4a", fh.read(), LRC, ["Opera"], [("image/png", 3, small_png)])


# ---- What mutagen reads back

def picture_entry(mime, ptype, data):
    return {"mime": mime, "type": int(ptype), "sha1": hashlib.sha1(data).hexdigest(), "size": len(data)}


def oracle(path):
    f = mutagen.File(path)
    result = {"lyrics": None, "genres": [], "pictures": []}
    if path.endswith(".mp3"):
        lyrics = f.tags.getall("USLT") if f.tags else []
        result["lyrics"] = lyrics[-1].text if lyrics else None
        for frame_ in (f.tags.getall("TCON") if f.tags else []):
            result["genres"] += frame_.genres
        for apic in (f.tags.getall("APIC") if f.tags else []):
            result["pictures"].append(picture_entry(apic.mime, apic.type, apic.data))
        result["duration"] = round(f.info.length)
    elif path.endswith(".m4a"):
        lyrics = f.tags.get("\xa9lyr") if f.tags else None
        result["lyrics"] = lyrics[-1] if lyrics else None
        result["genres"] = list(f.tags.get("\xa9gen", [])) if f.tags else []
        for cover in (f.tags.get("covr", []) if f.tags else []):
            mime = "image/png" if cover.imageformat == MP4Cover.FORMAT_PNG else "image/jpeg"
            result["pictures"].append(picture_entry(mime, 3, bytes(cover)))
    else:
        lyrics = f.tags.get("lyrics") if f.tags else None
        result["lyrics"] = lyrics[-1] if lyrics else None
        result["genres"] = list(f.tags.get("genre", [])) if f.tags else []
        if path.endswith(".flac"):
            pics = f.pictures
        else:
            pics = [Picture(base64.b64decode(v)) for v in f.tags.get("metadata_block_picture", [])]
        result["pictures"] = [picture_entry(p.mime, p.type, p.data) for p in pics]
    return result


oracle_results = {name: oracle(os.path.join(OUT, name)) for name in expected}
with open(os.path.join(OUT, "expected.json"), "w") as f:
    json.dump(expected, f, ensure_ascii=False, indent=1)
with open(os.path.join(OUT, "oracle.json"), "w") as f:
    json.dump(oracle_results, f, ensure_ascii=False, indent=1)
