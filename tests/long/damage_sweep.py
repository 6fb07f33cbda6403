#!/usr/bin/env python3
"""The worker of tests/long/damage-sweep.sh: makes the damaged copies of the demo game, plays
each, runs the tools on it and prints the table. See damage-sweep.sh for what a row checks."""
import argparse
import concurrent.futures
import hashlib
import os
import re
import shutil
import struct
import subprocess
import sys
import time

ap = argparse.ArgumentParser()
ap.add_argument("--headless", required=True)
ap.add_argument("--tool", required=True)
ap.add_argument("--game", required=True)
ap.add_argument("--input", required=True)
ap.add_argument("--out", required=True)
ap.add_argument("--filter", default="")
ap.add_argument("--jobs", type=int, default=os.cpu_count() or 4)
args = ap.parse_args()
args.headless, args.tool, args.game, args.input = (os.path.abspath(p) for p in (args.headless, args.tool, args.game, args.input))

ENV = dict(os.environ)
# A sanitizer report ends the run with a status of its own, told from the engine's 1.
for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS"):
    ENV[name] = (ENV.get(name, "") + ":exitcode=86").lstrip(":")
SANITIZER_EXIT = 86
SANITIZER_TEXT = re.compile(r"AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer|runtime error:")

# ------------------------------------------------------------------------------------------------
# The plays. The story: the demo's own clicks through the whole story and into its second start.
# A dropped script: the script started from its top, then a click every 2.5 s. A quick load: L at
# the first page (it loads the quick-save slot save91.sav), then the same clicks.
STORY_FRAMES = 12000
SHORT_FRAMES = 3000


def story_input():
    lines = []
    with open(args.input, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            if int(line.split()[0]) <= 11700:
                lines.append(line.rstrip("\n"))
    return lines


def clicks(first, last):
    return ["%d click 400 300" % f for f in range(first, last + 1, 150)]


def play_input(play):
    if play == "story":
        return story_input(), STORY_FRAMES
    if play == "load":
        return ["60 press L"] + clicks(210, SHORT_FRAMES - 90), SHORT_FRAMES
    assert play.startswith("drop:")
    return ["30 drop %s.s" % play[5:].lower()] + clicks(180, SHORT_FRAMES - 90), SHORT_FRAMES


# ------------------------------------------------------------------------------------------------
# The formats, as far as a damage needs to know where the header, the table and the data lie.

def u16(b, o):
    return struct.unpack_from("<H", b, o)[0]


def engine_layout(data):
    """Record size, record count, the records (name, size, offset) and the end of the table."""
    r, n = u16(data, 4), u16(data, 6)
    records = []
    for k in range(n):
        rec = data[16 + k * r: 16 + (k + 1) * r]
        name = rec[: rec.index(b"\0")].decode("ascii", "replace")
        size, offset = struct.unpack_from("<ii", rec, r - 8)
        records.append((name, size, offset))
    return r, n, records, 16 + r * n


def kit_key():
    key = []
    for i in range(12):
        mixed = 0x5A ^ ((0x9D * (i + 1) + 0x37) & 0xFF)
        r = i % 8
        key.append(((mixed << r) | (mixed >> (8 - r))) & 0xFF)
    return key


def kit_layout(data):
    """Header size, header block size HS, data area DA, header block offset HO, file table FT,
    directory table DT, the size of a file entry."""
    key = kit_key()
    head = bytes(b ^ key[i % 12] for i, b in enumerate(data[:48]))
    version = u16(head, 2)
    hs = struct.unpack_from("<I", head, 4)[0]
    if version >= 6:
        da, ho, ft, dt = struct.unpack_from("<QQQQ", head, 8)
        size, entry = 48, 64
    else:
        da, ho, ft, dt = struct.unpack_from("<IIII", head, 8)
        size, entry = (28 if version >= 4 else 24), (44 if version >= 2 else 40)
    return size, hs, da, ho, ft, dt, entry


def flip(data, start, count):
    b = bytearray(data)
    for i in range(max(start, 0), min(start + count, len(b))):
        b[i] ^= 0xFF
    return bytes(b)


def zero(data, start, end):
    b = bytearray(data)
    for i in range(max(start, 0), min(end, len(b))):
        b[i] = 0
    return bytes(b)


def name_unended(data, r):
    """The first record's name field filled without its terminator."""
    b = bytearray(data)
    for i in range(16, 16 + r - 12):
        b[i] = 0x41
    return bytes(b)


COMMON = [
    ("cut at 0 bytes", lambda d: b""),
    ("one byte short", lambda d: d[:-1]),
    ("tag flipped", lambda d: flip(d, 0, 4)),
    ("tail zeroed", lambda d: zero(d, len(d) * 3 // 4, len(d))),
    ("bytes appended", lambda d: d + b"\xA5" * 1000),
]


def engine_damages(data, member):
    r, n, records, table_end = engine_layout(data)
    data_start = min(off for _, _, off in records)
    offs = {name: (off, size) for name, size, off in records}
    out = COMMON + [
        ("cut in header", lambda d: d[:8]),
        ("cut in table", lambda d: d[: 16 + r * n // 2]),
        ("cut in data", lambda d: d[: (data_start + len(d)) // 2]),
        ("header hit", lambda d: flip(d, 4, 4)),
        ("table hit", lambda d: flip(d, 16 + r - 8, 8)),
        ("name without end", lambda d: name_unended(d, r)),
        ("table zeroed", lambda d: zero(d, 16, table_end)),
    ]
    if member:
        off, size = offs[member]
        out.append(("member %s hit" % member, lambda d: flip(d, off + size // 2, 16)))
    return out


def only_in_samples(data, damaged):
    """True when every byte changed lies in the samples of a member of a music archive (after
    the 48-byte header of its stream)."""
    if len(damaged) != len(data):
        return False
    changed = [i for i in range(len(data)) if data[i] != damaged[i]]
    _, _, records, _ = engine_layout(data)
    return bool(changed) and all(any(off + 48 <= i < off + size for _, size, off in records) for i in changed)


def kit_damages(data):
    size, hs, da, ho, ft, dt, entry = kit_layout(data)
    # The data offset and size of the last file entry (a member: folders come first).
    last_entry = ho + dt - entry + (40 if entry == 64 else 32)
    return COMMON + [
        ("cut in header", lambda d: d[: size // 2]),
        ("cut in table", lambda d: d[: ho + hs // 2]),
        ("cut in data", lambda d: d[: (da + ho) // 2]),
        ("header hit", lambda d: flip(d, 4, 12)),
        ("table hit", lambda d: flip(d, last_entry, 16)),
        ("table zeroed", lambda d: zero(d, ho, ho + hs)),
        ("member hit", lambda d: flip(d, (da + ho) // 2, 16)),
    ]


def file_damages():
    return COMMON + [
        ("cut in half", lambda d: d[: len(d) // 2]),
        ("header hit", lambda d: flip(d, 0, 16)),
        ("middle hit", lambda d: flip(d, len(d) // 2, 16)),
    ]


def config_damages():
    return file_damages() + [
        ("cut to 100 bytes", lambda d: d[:100]),
        ("random bytes", lambda d: hashlib.shake_256(b"damage-sweep").digest(len(d))),
        ("settings hit", lambda d: flip(d, 1024, 256)),
    ]


def member_damages(data):
    """Each member of the script archive: its header's code size, its first record (a data file's
    only code byte), its tail zeroed."""
    _, _, records, _ = engine_layout(data)
    out = []
    for name, size, off in records:
        out.append((name, "header hit", lambda d, o=off: flip(d, o + 4, 2)))
        out.append((name, "code hit", lambda d, o=off: flip(d, o + 18, 1)))
        out.append((name, "tail zeroed", lambda d, o=off, s=size: zero(d, o + s * 2 // 3, o + s)))
    return out


# The script that meets a member: a script itself; a definition file through the script that
# reads it (those boot reads meet them in any play).
MEMBER_PLAY = {"_START": "_START", "_MAP": "S12_CHIZU", "_OBJECT": "S15_MANPU", "_VIEW": "S12_OMAKE",
               "SELTREE": "S17_KIROKU", "MAPCTRL": "S17_TATAKAI", "_SPRSET": "S03_HEYA",
               "_BGSET": "S03_HEYA", "_SYSTEM": "S14_MENU", "_SYS_MES": "S14_MENU"}


def kit_names(f):
    return [[f, f[:-4] + "\\"]]


def make_rows(base):
    rows = []

    def add(path, damage, play, mutate, names, untold=None):
        rows.append({"file": path, "damage": damage, "play": play, "mutate": mutate, "names": names,
                     "untold": untold})

    def read(path):
        with open(os.path.join(base, path), "rb") as f:
            return f.read()

    first_member = {"vr_gra.vro": "BG_SORA", "vr_bgm.vro": "M01", "vr_scr.vro": None}
    for f in ("vr_scr.vro", "vr_gra.vro", "vr_bgm.vro"):
        data = read(f)
        for damage, fn in engine_damages(data, first_member[f]):
            untold = None
            if f == "vr_bgm.vro" and only_in_samples(data, fn(data)):
                untold = "the samples of a music stream hold no check"
            add(f, damage, "story", fn, [[f]], untold)
    # JPEG frames and MPEG movies hold no checksum (Ogg sounds and PNG pictures do): a changed byte
    # of one that leaves its structure whole (a table value, a sample) cannot be told.
    unchecked = {"vr_jpg.vro": "a JPEG picture holds no checksum", "vr_anim.vro": "an MPEG movie holds no checksum"}
    for f in ("vr_cv.vro", "vr_se.vro", "vr_pg.vro", "vr_jpg.vro", "vr_anim.vro"):
        for damage, fn in kit_damages(read(f)):
            add(f, damage, "story", fn, kit_names(f), unchecked.get(f) if damage == "member hit" else None)
    for damage, fn in config_damages():
        add("_CONFIG.VRO", damage, "story", fn, [["_CONFIG.VRO"]])
    for damage, fn in file_damages():
        add("save/save00.sav", damage, "story", fn, [["save00.sav"]])
        # A slot file carries the check of its whole bytes: every damage of it is told.
        add("save/save91.sav", damage, "load", fn, [["save91.sav"]])
        add("_FONTSET.VRO", damage, "story", fn, [["_FONTSET.VRO"]])
    for member, damage, fn in member_damages(read("vr_scr.vro")):
        play = "drop:" + MEMBER_PLAY.get(member, member)
        add("vr_scr.vro", member + " " + damage, play, fn, [["vr_scr.vro"], [member]])
    return rows


# ------------------------------------------------------------------------------------------------
# Running a copy.

def sha(path):
    if not os.path.exists(path):
        return None
    h = hashlib.sha1()
    with open(path, "rb") as f:
        for chunk in iter(lambda: f.read(1 << 20), b""):
            h.update(chunk)
    return h.hexdigest()


def copy_game(base, dst):
    shutil.rmtree(dst, ignore_errors=True)
    os.makedirs(dst)
    for entry in os.listdir(base):
        src = os.path.join(base, entry)
        if os.path.isdir(src):
            shutil.copytree(src, os.path.join(dst, entry))
        elif entry == "_FONTSET.VRO":
            os.link(src, os.path.join(dst, entry))  # the engine replaces it whole when it writes it
        else:
            shutil.copy2(src, os.path.join(dst, entry))


def run(cmd, cwd, timeout):
    start = time.time()
    try:
        p = subprocess.run(cmd, cwd=cwd, env=ENV, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           timeout=timeout)
        return p.returncode, p.stdout, p.stderr.decode("utf-8", "replace"), time.time() - start
    except subprocess.TimeoutExpired as e:
        err = (e.stderr or b"").decode("utf-8", "replace")
        return "hang", e.stdout or b"", err, time.time() - start


def play_copy(copy, play, timeout):
    lines, frames = play_input(play)
    with open(os.path.join(copy, "sweep-input.txt"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    rc, out, err, secs = run([args.headless, "--frames", str(frames), "--input", "sweep-input.txt", "--hash",
                              "--dump-vars", "sweep-vars.txt", "--audio", "sweep-audio.wav"], copy, timeout)
    result = {"rc": rc, "frames": hashlib.sha1(out).hexdigest(), "audio": sha(os.path.join(copy, "sweep-audio.wav")),
              "vars": sha(os.path.join(copy, "sweep-vars.txt")), "err": err, "secs": secs}
    for name in ("sweep-audio.wav", "sweep-vars.txt", "sweep-input.txt"):
        if os.path.exists(os.path.join(copy, name)):
            os.remove(os.path.join(copy, name))
    return result


def tool_results(copy, archive, scratch):
    """What the tools make of a copy: (status, result, printed) for each."""
    out = {}
    timeout = 300
    if archive:
        rc, o, e, _ = run([args.tool, "list", archive], copy, timeout)
        out["list"] = (rc, o.decode("utf-8", "replace"), e)
        dest = os.path.join(scratch, "unpacked")
        shutil.rmtree(dest, ignore_errors=True)
        rc, o, e, _ = run([args.tool, "unpack", archive, "-o", dest], copy, timeout)
        files = []
        for top, _, names in os.walk(dest):
            for n in names:
                p = os.path.join(top, n)
                files.append((os.path.relpath(p, dest), os.path.getsize(p)))
        out["unpack"] = (rc, sorted(files), e)
        shutil.rmtree(dest, ignore_errors=True)
    bmp = os.path.join(scratch, "compose.bmp")
    if os.path.exists(bmp):
        os.remove(bmp)
    rc, o, e, _ = run([args.tool, "compose", "#HEYA", "-o", bmp], copy, timeout)
    out["compose"] = (rc, sha(bmp), e)
    for cmd in ("export-bg", "export-sprites"):
        folder = os.path.join(copy, "BMP")
        shutil.rmtree(folder, ignore_errors=True)
        rc, o, e, _ = run([args.tool, cmd], copy, timeout)
        made = []
        if os.path.isdir(folder):
            made = sorted((n, sha(os.path.join(folder, n))) for n in os.listdir(folder))
        out[cmd] = (rc, made, e)
        shutil.rmtree(folder, ignore_errors=True)
    return out


DAMAGE_WORDS = re.compile(r"damaged|cut short|too long|cannot be decoded|past the end|cannot be read|holds \d+ bytes, not|"
                          r"out of (its )?range|is not (a|an|the)\b|does not (begin|decode|unpack)", re.I)


MISSING_WORDS = re.compile(r"not found|がない")


def archive_members(listing, archive):
    """The member names of an archive from `varo-tool list` on the undamaged game, upper-cased,
    without folders and extensions; for JPEG frames also the name of their sequence (UMI of
    UMI01)."""
    names = set()
    for line in listing.splitlines()[1:]:
        if not line.strip():
            continue
        name = re.sub(r"\.[^.]*$", "", line.split()[0].replace("/", "\\").split("\\")[-1]).upper()
        names.add(name)
        if archive.startswith("vr_jpg"):
            names.add(name.rstrip("0123456789"))
    return names


def said_missing(err_lines, ref_err, members):
    """The first line that says a member of the damaged archive is missing ("not found", "がない")
    and that the undamaged game does not say; None when there is none."""
    ref = set(ref_err.splitlines())
    for line in err_lines:
        if line in ref or not MISSING_WORDS.search(line):
            continue
        if any(token.upper() in members for token in re.findall(r"[A-Za-z0-9_]+", line)):
            return line
    return None


def names_file(line, names):
    low = line.lower()
    return all(any(n.lower() in low for n in group) for group in names)


def judge(row, ref, got, tools, ref_tools):
    """(verdict, what was said, problems)."""
    problems = []
    err_lines = [l for l in got["err"].splitlines() if l.strip()]
    if got["rc"] == "hang":
        problems.append("hang")
    elif got["rc"] == SANITIZER_EXIT or SANITIZER_TEXT.search(got["err"]):
        problems.append("sanitizer report")
    elif got["rc"] < 0 or got["rc"] >= 128:
        problems.append("crash (status %d)" % got["rc"])
    seen = {}
    for l in err_lines:
        seen[l] = seen.get(l, 0) + 1
    twice = [l for l, n in seen.items() if n > 1 and l.startswith("varo-headless:")]
    if twice:
        problems.append("said %d times: %s" % (seen[twice[0]], twice[0]))
    said = [l for l in err_lines if DAMAGE_WORDS.search(l) and "not found" not in l and names_file(l, row["names"])]
    # A member of a damaged or cut archive is said as lying in it (or past its end), never as
    # missing: the archive may have held it.
    if row["file"].startswith("vr_") and "list" in ref_tools:
        missing = said_missing(err_lines, ref["err"], archive_members(ref_tools["list"][1], row["file"]))
        if missing:
            problems.append("a member of the archive said as missing: " + missing)
    met = any(got[k] != ref[k] for k in ("rc", "frames", "audio", "vars", "err"))
    if met and not said and not problems and not row["untold"]:
        problems.append("met and not said")
    for name, (rc, result, printed) in tools.items():
        ref_rc, ref_result, _ = ref_tools[name]
        if rc == "hang":
            problems.append("%s hangs" % name)
        elif rc == SANITIZER_EXIT or SANITIZER_TEXT.search(printed) or rc < 0 or rc >= 128:
            problems.append("%s crashes (status %s)" % (name, rc))
        elif rc == 0 and result != ref_result:
            problems.append("%s ends with 0 and a wrong result" % name)
    if said:
        what = said[0]
    elif err_lines:
        what = "(" + err_lines[0] + ")"
    else:
        what = ""
    if not problems and met and not said and row["untold"]:
        what = ("[cannot be told: %s] %s" % (row["untold"], what)).strip()
    return met, what, problems


def tool_summary(tools):
    return " ".join("%s:%s" % (k, v[0]) for k, v in tools.items())


# ------------------------------------------------------------------------------------------------

def main():
    out = os.path.abspath(args.out)
    logs = os.path.join(out, "logs")
    work = os.path.join(out, "work")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(logs)
    os.makedirs(work)
    base = os.path.join(out, "base")

    # The undamaged game: the demo game after one play of its story, so that it holds the glyph
    # file, the system file and the quick-save slots the engine wrote.
    os.makedirs(base)
    for entry in os.listdir(args.game):
        src = os.path.join(args.game, entry)
        if os.path.isfile(src) and (entry.lower().endswith(".vro") and entry != "_FONTSET.VRO"):
            shutil.copy2(src, os.path.join(base, entry))
    # S quick-saves in the first scene: the slot of the quick load (the first of the quick-save page).
    seed = story_input() + ["1000 press S"]
    seed.sort(key=lambda line: int(line.split()[0]))
    with open(os.path.join(base, "seed-input.txt"), "w", encoding="utf-8") as f:
        f.write("\n".join(seed) + "\n")
    rc, _, err, secs = run([args.headless, "--frames", "9000", "--input", "seed-input.txt"], base, 3600)
    os.remove(os.path.join(base, "seed-input.txt"))
    for need in ("_FONTSET.VRO", "save/save00.sav", "save/save91.sav"):
        if not os.path.exists(os.path.join(base, need)):
            sys.exit("damage-sweep: the undamaged play wrote no %s (status %s):\n%s" % (need, rc, err))
    timeout = max(600, secs * 10)

    rows = make_rows(base)
    if args.filter:
        rows = [r for r in rows if re.search(args.filter, r["file"] + " " + r["damage"])]

    # The references: the undamaged game in each play, and the tools on it.
    refs = {}
    plays = sorted(set(r["play"] for r in rows))

    def reference(play):
        copy = os.path.join(work, "ref-" + play.replace(":", "-"))
        copy_game(base, copy)
        got = play_copy(copy, play, timeout)
        shutil.rmtree(copy, ignore_errors=True)
        return play, got

    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for play, got in pool.map(reference, plays):
            refs[play] = got
            # A dropped scene that ends with @RETURN has nothing to return to: that is said, and is
            # part of the reference.
            if got["rc"] != 0 or SANITIZER_TEXT.search(got["err"]):
                sys.exit("damage-sweep: the undamaged game in the play %s ended with %s and said:\n%s" %
                         (play, got["rc"], got["err"]))
    ref_copy = os.path.join(work, "ref-tools")
    copy_game(base, ref_copy)
    ref_tools = {}
    for f in sorted(set(r["file"] for r in rows)):
        archive = f if f.startswith("vr_") else None
        ref_tools[f] = tool_results(ref_copy, archive, ref_copy)
        # A tool that fails on the undamaged game (a member taken for damaged) would make every
        # row's comparison with it worthless.
        for name, (rc, _, printed) in ref_tools[f].items():
            if rc != 0:
                sys.exit("damage-sweep: varo-tool %s on the undamaged game (%s) ended with %s and said:\n%s" %
                         (name, f, rc, printed))
    shutil.rmtree(ref_copy, ignore_errors=True)

    def one(index_row):
        index, row = index_row
        ident = "%03d" % index
        copy = os.path.join(work, ident)
        copy_game(base, copy)
        path = os.path.join(copy, row["file"])
        with open(path, "rb") as f:
            data = f.read()
        if os.path.islink(path) or os.stat(path).st_nlink > 1:
            os.remove(path)
        with open(path, "wb") as f:
            f.write(row["mutate"](data))
        got = play_copy(copy, row["play"], timeout)
        # The tools read the damaged game as the author has it: the copy as damaged, not as the play
        # left it (the engine moves a damaged system file aside).
        copy_game(base, copy)
        if os.path.exists(path):
            os.remove(path)
        with open(path, "wb") as f:
            f.write(row["mutate"](data))
        archive = row["file"] if row["file"].startswith("vr_") else None
        tools = tool_results(copy, archive, copy)
        shutil.rmtree(copy, ignore_errors=True)
        met, what, problems = judge(row, refs[row["play"]], got, tools, ref_tools[row["file"]])
        with open(os.path.join(logs, ident + ".txt"), "w", encoding="utf-8") as f:
            f.write("%s | %s | play %s | status %s | %.0f s\n\nvaro-headless said:\n%s\n" %
                    (row["file"], row["damage"], row["play"], got["rc"], got["secs"], got["err"]))
            for name, (rc, result, printed) in tools.items():
                f.write("\nvaro-tool %s: status %s\n%s" % (name, rc, printed))
                if name == "list":
                    f.write(result)
        return ident, row, got, met, what, problems, tools

    results = []
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for r in pool.map(one, enumerate(rows)):
            results.append(r)
            ident, row, got, met, what, problems, tools = r
            print("%s %-16s %-32s %s" % (ident, row["file"], row["damage"], "FAIL: " + "; ".join(problems) if problems
                                          else "ok"), file=sys.stderr, flush=True)

    table = ["| # | file | damage | play | status | met | what was said | tools (status) | verdict |",
             "|---|---|---|---|---|---|---|---|---|"]
    failed = 0
    for ident, row, got, met, what, problems, tools in results:
        if problems:
            failed += 1
        what = what.replace("varo-headless: ", "").replace("|", "\\|")
        if len(what) > 260:
            what = what[:257] + "..."
        table.append("| %s | %s | %s | %s | %s | %s | %s | %s | %s |" % (
            ident, row["file"], row["damage"], row["play"], got["rc"], "yes" if met else "no", what,
            tool_summary(tools), "FAIL: " + "; ".join(problems) if problems else "ok"))
    table.append("")
    table.append("%d copies, %d met their damage, %d failed." % (len(results), sum(1 for r in results if r[3]), failed))
    text = "\n".join(table) + "\n"
    with open(os.path.join(out, "table.txt"), "w", encoding="utf-8") as f:
        f.write(text)
    print(text)
    shutil.rmtree(work, ignore_errors=True)
    sys.exit(1 if failed else 0)


main()
