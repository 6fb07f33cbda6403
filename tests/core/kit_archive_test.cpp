/*
 * Tests the archive reader directly. OpenArchiveFile fills an ArchiveContext; OpenArchiveMember
 * opens an ArchiveMemberStream against it; the stream is read, sought and told; then
 * CloseArchiveMember and CloseArchive release them in that order. Archives come from the test
 * writer in versions 0 to 6, stored or compressed, under either key. Helpers supply random noise,
 * repeating text and raw LZ records for DecodeArchiveLz. The tests cover name lookup and path
 * handling, the LZ token rules and encoder round trips, refusal of malformed and cut archives, and
 * checks of declared member sizes before memory is allocated, measured by peak resident memory.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <random>
#include <filesystem>
#include <string>
#include <vector>

#include "core/kit_archive.h"
#include "kit_archive_writer.h"
#include "support/test_support.h"

namespace {

using vtool::KitArchiveMember;
using vtool::KitArchiveOptions;

// n bytes from mt19937 with the given seed: repeatable for the same seed and hard to compress.
std::string noise(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

// One sentence repeated and cut to n bytes, so it compresses well.
std::string text(size_t n) {
  std::string s;
  while (s.size() < n) s += "The engine reads voices, pictures and movies through this layer. ";
  s.resize(n);
  return s;
}

// A mix of sizes, including an empty member and 1000 zero bytes, with nested backslash and
// forward-slash paths that later lookups use exactly as written.
std::vector<KitArchiveMember> sample_members() {
  return {
      {"A01.OGG", text(5000)},
      {"bg\\Room.png", noise(3000, 1)},
      {"bg\\night\\sky.png", text(70000)},
      {"bg\\night\\empty.txt", ""},
      {"se/one.wav", std::string(10, 'x')},
      {"E.bin", std::string(1000, '\0')},
  };
}

// The writer's error text is printed if writing fails. Each call with the default name overwrites
// the same file in dir and returns its path.
std::string write_archive(const std::string& dir, const std::vector<KitArchiveMember>& members,
                          const KitArchiveOptions& o, const char* name = "t.vro") {
  std::string bytes, err;
  EXPECT_TRUE(vtool::write_kit_archive(members, o, bytes, &err)) << err;
  const std::string path = dir + "/" + name;
  EXPECT_TRUE(testsupport::write_file(path, bytes));
  return path;
}

// Reads the member in 777-byte chunks until a read returns 0 or less; ok reports only whether the
// open returned 0.
std::string read_member(ArchiveContext& ctx, const std::string& path, bool* ok) {
  ArchiveMemberStream s;
  *ok = OpenArchiveMember(s, ctx, path) == 0;
  if (!*ok) return {};
  std::string out;
  char buf[777];
  for (;;) {
    const int64_t n = ReadArchiveMember(s, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  CloseArchiveMember(s);
  return out;
}

// Builds a raw record: decoded size as 4 little-endian bytes, the record size counting this 9-byte
// header, then the escape byte e and the tokens. For tokens "ab" the size field is 11.
std::string lz_record(const std::string& tokens, uint32_t decoded, uint8_t e) {
  std::string r;
  for (int i = 0; i < 4; ++i) r.push_back(static_cast<char>(decoded >> (8 * i)));
  const uint32_t size = static_cast<uint32_t>(tokens.size() + 9);
  for (int i = 0; i < 4; ++i) r.push_back(static_cast<char>(size >> (8 * i)));
  r.push_back(static_cast<char>(e));
  return r + tokens;
}

}  // namespace

TEST(KitArchive, EveryVersionStoredAndCompressedReadsBackByteForByte) {
  const std::string dir = testsupport::make_temp_dir("kit");
  const auto members = sample_members();
  // 7 versions, stored or compressed, under two keys: 28 archives, each member read back and
  // compared.
  for (int version = 0; version <= 6; ++version) {
    for (bool compress : {false, true}) {
      for (bool alt : {false, true}) {
        SCOPED_TRACE("version " + std::to_string(version) + (compress ? " compressed" : " stored") +
                     (alt ? " second key" : ""));
        KitArchiveOptions o;
        o.version = version;
        o.compress = compress;
        o.alt_key = alt;
        const std::string path = write_archive(dir, members, o);
        ArchiveContext ctx;
        ASSERT_EQ(OpenArchiveFile(ctx, path), 0);
        EXPECT_EQ(ctx.version, version);
        // Only version 6 opens with the 64-bit layout.
        EXPECT_EQ(ctx.layout64, version == 6);
        for (const auto& m : members) {
          bool ok = false;
          EXPECT_EQ(read_member(ctx, m.path, &ok), m.data) << m.path;
          EXPECT_TRUE(ok) << m.path;
        }
        CloseArchive(ctx);
      }
    }
  }
}

TEST(KitArchive, CompressionShrinksRepetitiveMembersOnly) {
  const std::string dir = testsupport::make_temp_dir("kit");
  KitArchiveOptions o;
  o.version = 5;
  std::string stored, packed;
  ASSERT_TRUE(vtool::write_kit_archive(sample_members(), o, stored));
  o.compress = true;
  ASSERT_TRUE(vtool::write_kit_archive(sample_members(), o, packed));
  // The 70,000 bytes of repeating text in sky.png let the compressed archive come out at least
  // 60,000 bytes smaller.
  EXPECT_LT(packed.size() + 60000, stored.size());
  // Same content, versions 4 and 5: the header block phases differ.
  o.version = 4;
  std::string v4;
  ASSERT_TRUE(vtool::write_kit_archive(sample_members(), o, v4));
  // The last 200 bytes cover the header block, which default options write last, so versions 4 and
  // 5 must differ there.
  const size_t tail = 200;
  EXPECT_NE(v4.substr(v4.size() - tail), packed.substr(packed.size() - tail));
}

TEST(KitArchive, LzTokens) {
  struct Case { const char* what; std::string rec; std::string expect; };
  const uint8_t E = 0xF0;
  // Turns a list of ints into raw bytes, so escape and command values can be written as numbers.
  auto s = [](std::initializer_list<int> b) {
    std::string r;
    for (int v : b) r.push_back(static_cast<char>(v));
    return r;
  };
  const Case cases[] = {
      {"E E is one E", lz_record(s({'a', E, E, 'b'}), 3, E), s({'a', E, 'b'})},
      // c = 6 << 3 | 0: length 10, one-byte distance field 0 -> distance 1
      {"distance 1 length 10", lz_record(s({'q', E, 6 << 3, 0}), 11, E), std::string(11, 'q')},
      // "abcde", match distance 5 length 4 (c = 0, field 4), then code 3: distance 6, length 4
      {"code 3 is the previous distance plus one",
       lz_record(s({'a', 'b', 'c', 'd', 'e', E, 0, 4, E, 3}), 13, E), "abcdeabcddeab"},
      // c above E is stored one higher: c = 0xF0 (length 34, code 0) is written as 0xF1
      {"command byte above the escape", lz_record(s({'z', E, 0xF1, 0}), 35, E), std::string(35, 'z')},
      // length extended through bit 2: c = 4 | 1 (16-bit distance), x = 1 -> 0 + 32 + 4 = 36
      {"extended length and two-byte distance", lz_record(s({'k', E, 5, 1, 0, 0}), 37, E),
       std::string(37, 'k')},
      // three-byte distance field
      {"three-byte distance", lz_record(s({'m', 'n', E, 2, 1, 0, 0}), 6, E), "mnmnmn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string out(c.expect.size(), '\0');
    const auto* rec = reinterpret_cast<const uint8_t*>(c.rec.data());
    // A null output with size 0 asks only for the decoded length, which must equal the expected
    // size before the real decode.
    EXPECT_EQ(DecodeArchiveLz(rec, c.rec.size(), nullptr, 0), static_cast<int64_t>(c.expect.size()));
    EXPECT_EQ(DecodeArchiveLz(rec, c.rec.size(), reinterpret_cast<uint8_t*>(out.data()), out.size()),
              static_cast<int64_t>(c.expect.size()));
    EXPECT_EQ(out, c.expect);
  }
  const Case bad[] = {
      {"distance before the start", lz_record(s({'a', E, 0, 5}), 5, E), ""},
      {"match past the end", lz_record(s({'a', E, 6 << 3, 0}), 5, E), ""},
      {"truncated token", lz_record(s({'a', E, 1, 0}), 5, E), ""},
      {"escape at the end", lz_record(s({'a', E}), 2, E), ""},
      {"literal past the end", lz_record(s({'a', 'b', 'c'}), 2, E), ""},
      {"record size beyond the data", lz_record("ab", 2, E).substr(0, 10), ""},
  };
  for (const Case& c : bad) {
    SCOPED_TRACE(c.what);
    std::string out(64, '\0');
    const auto* rec = reinterpret_cast<const uint8_t*>(c.rec.data());
    // The first record byte is the low byte of the decoded-size field, and every size here is
    // under 256, so this passes the declared size as the output capacity.
    const uint32_t decoded = static_cast<uint8_t>(c.rec[0]);
    EXPECT_EQ(DecodeArchiveLz(rec, c.rec.size(), reinterpret_cast<uint8_t*>(out.data()), decoded), -1);
  }
}

TEST(KitArchive, LzEncoderRoundTrips) {
  // Inputs: empty, one byte, 100,000 copies of the escape byte, noise, long text, and text broken
  // by noise.
  const std::string inputs[] = {"", "a", std::string(100000, '\xF0'), noise(5000, 3), text(300000),
                                text(1000) + noise(100, 4) + text(1000)};
  for (const std::string& in : inputs) {
    const std::string rec = vtool::kit_lz_encode(reinterpret_cast<const uint8_t*>(in.data()), in.size());
    std::string out(in.size(), '\0');
    EXPECT_EQ(DecodeArchiveLz(reinterpret_cast<const uint8_t*>(rec.data()), rec.size(),
                              reinterpret_cast<uint8_t*>(out.data()), out.size()),
              static_cast<int64_t>(in.size()));
    EXPECT_EQ(out, in);
  }
}

TEST(KitArchive, MemberStreamSemantics) {
  const std::string dir = testsupport::make_temp_dir("kit");
  // Each stream rule must hold whether the member is stored or compressed.
  for (bool compress : {false, true}) {
    KitArchiveOptions o;
    o.compress = compress;
    const std::string path = write_archive(dir, {{"ten", "0123456789"}, {"big", text(20000)}}, o);
    ArchiveContext ctx;
    ASSERT_EQ(OpenArchiveFile(ctx, path), 0);
    ArchiveMemberStream s, t;
    ASSERT_EQ(OpenArchiveMember(s, ctx, "ten"), 0);
    char buf[100];
    EXPECT_EQ(ReadArchiveMember(s, buf, 100), 10);
    // After a 10-byte read the stream is not yet at its end; only the next read, which returns 0,
    // turns IsArchiveMemberAtEnd to -1.
    EXPECT_EQ(IsArchiveMemberAtEnd(s), 0);
    EXPECT_EQ(ReadArchiveMember(s, buf, 100), 0);
    EXPECT_EQ(IsArchiveMemberAtEnd(s), -1);
    EXPECT_EQ(SeekArchiveMember(s, 3, 0), 0);
    EXPECT_EQ(IsArchiveMemberAtEnd(s), 0);
    EXPECT_EQ(ReadArchiveMember(s, buf, 2), 2);
    EXPECT_EQ(std::string(buf, 2), "34");
    // Origins 0, 1 and 2 act as start, current position and end, and seeks clamp to the member:
    // -100 from 3 gives 0, 100 from the start gives 10, and -4 from the end gives 6.
    SeekArchiveMember(s, -100, 1);
    EXPECT_EQ(TellArchiveMember(s), 0);
    SeekArchiveMember(s, 100, 0);
    EXPECT_EQ(TellArchiveMember(s), 10);
    SeekArchiveMember(s, -4, 2);
    EXPECT_EQ(TellArchiveMember(s), 6);
    // Two members read interleaved.
    ASSERT_EQ(OpenArchiveMember(t, ctx, "big"), 0);
    const std::string big = text(20000);
    SeekArchiveMember(s, 0, 0);
    std::string got_s, got_t;
    // Five rounds of 2 bytes from s and 7 from t give 10 and 35 bytes, showing that each stream
    // keeps its own position over the same context.
    for (int i = 0; i < 5; ++i) {
      int64_t n = ReadArchiveMember(s, buf, 2);
      got_s.append(buf, n > 0 ? static_cast<size_t>(n) : 0);
      n = ReadArchiveMember(t, buf, 7);
      got_t.append(buf, n > 0 ? static_cast<size_t>(n) : 0);
    }
    EXPECT_EQ(got_s, "0123456789");
    EXPECT_EQ(got_t, big.substr(0, 35));
    CloseArchiveMember(s);
    CloseArchiveMember(t);
    CloseArchive(ctx);
  }
}

TEST(KitArchive, NamesAndPaths) {
  const std::string dir = testsupport::make_temp_dir("kit");
  // "\x82\x60" is a full-width A, "\x82\x81" a full-width a.
  const std::string path = write_archive(
      dir, {{"abcd", "four"}, {"DIR\\file.ogg", "f"}, {"\x82\x60.txt", "wide"}, {"\x83\x5C\\in.txt", "so"}}, {});
  ArchiveContext ctx;
  ASSERT_EQ(OpenArchiveFile(ctx, path), 0);
  ArchiveNameKey key;
  ASSERT_TRUE(BuildArchiveNameKey(ctx, "ABCD", key));
  EXPECT_EQ(key.units, 2);  // four bytes take two units
  // The name bytes are followed by zeros up to the end of the last unit, giving 8 bytes.
  EXPECT_EQ(key.bytes, std::string("ABCD\0\0\0\0", 8));
  struct Case { const char* path; bool found; };
  // Single-byte letters match in any case, but the lower-case two-byte form is not found. A folder
  // alone, or a member used as a folder, is not a member, while "." and ".." resolve.
  const Case cases[] = {
      {"abcd", true},          {"ABCD", true},           {"dir\\FILE.OGG", true}, {"DIR/file.ogg", true},
      {"\\DIR\\file.ogg", true}, {"DIR", false},         {"DIR\\", false},        {"nothing", false},
      {"\x82\x60.TXT", true},  {"\x82\x81.txt", false},  {"DIR\\file.ogg\\x", false},
      {"\x83\x5C\\IN.TXT", true},  // a trail byte equal to "\" does not split the name
      {"DIR\\..\\abcd", true}, {".\\abcd", true},
  };
  for (const Case& c : cases) {
    ArchiveFileEntry e;
    EXPECT_EQ(FindArchiveFileEntry64(ctx, c.path, e), c.found) << c.path;
    // Every lookup, hit or miss, leaves the context's current directory at the root.
    EXPECT_EQ(ctx.current_dir, 0u) << c.path;
  }
  ArchiveFileEntry e;
  EXPECT_FALSE(FindArchiveFileEntry(ctx, "abcd", e));  // 32-bit lookup on a 64-bit archive
  EXPECT_EQ(ChangeArchiveDirectory(ctx, ".."), -1);      // no parent of the root
  CloseArchive(ctx);
}

TEST(KitArchive, MalformedArchivesAreRefused) {
  const std::string dir = testsupport::make_temp_dir("kit");
  KitArchiveOptions o;
  o.version = 5;
  std::string good;
  ASSERT_TRUE(vtool::write_kit_archive(sample_members(), o, good));
  uint8_t key[kArchiveKeySize];
  build_archive_key(key);
  // Writes v little-endian at offset at, each byte XORed with the key byte at the same offset
  // modulo kArchiveKeySize, so the header decodes to v.
  auto with_header_field = [&](size_t at, uint32_t v) {
    std::string s = good;
    for (int i = 0; i < 4; ++i) {
      s[at + i] = static_cast<char>(((v >> (8 * i)) & 0xFF) ^ key[(at + i) % kArchiveKeySize]);
    }
    return s;
  };
  struct Case { const char* what; std::string bytes; };
  const Case cases[] = {
      {"version 7", with_header_field(0, 'D' | ('X' << 8) | (7u << 16))},
      {"bad magic under both keys", "ZZZZ" + good.substr(4)},
      {"truncated header block", good.substr(0, good.size() - 10)},
      {"header block size huge", with_header_field(4, 0xFFFFFF00u)},
      {"file table beyond the block", with_header_field(16, 0x7FFFFFFFu)},
      {"empty file", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(testsupport::write_file(dir + "/bad.vro", c.bytes));
    ArchiveContext ctx;
    EXPECT_EQ(OpenArchiveFile(ctx, dir + "/bad.vro"), -1);
    // A refused open leaves the context unused.
    EXPECT_FALSE(ctx.in_use);
  }
  // Corrupt table contents: lookups fail or find the member, never read out of bounds.
  std::mt19937 rng(9);
  // Each round flips four random bytes within the last 300, where the header block lies by
  // default. The results of read_member are ignored; the rounds only require that reads of damaged
  // tables stay within bounds.
  for (int round = 0; round < 200; ++round) {
    std::string s = good;
    for (int k = 0; k < 4; ++k) s[s.size() - 1 - rng() % 300] ^= static_cast<char>(1 + rng() % 255);
    ASSERT_TRUE(testsupport::write_file(dir + "/bad.vro", s));
    ArchiveContext ctx;
    if (OpenArchiveFile(ctx, dir + "/bad.vro") != 0) continue;
    for (const auto& m : sample_members()) {
      bool ok;
      read_member(ctx, m.path, &ok);
    }
    CloseArchive(ctx);
  }
}

// An archive cut short: the open counts the members that lie past the end of the file (or finds
// its header block cut, and refuses it); the whole members still read, the others open as -2.
TEST(KitArchive, AnArchiveCutShortKeepsItsWholeMembers) {
  const std::string dir = testsupport::make_temp_dir("kit");
  const std::vector<KitArchiveMember> members = sample_members();
  // The data area holds, in this order: A01.OGG (5000), E.bin (1000), bg\Room.png (3000),
  // se/one.wav (10), bg\night\empty.txt (0), bg\night\sky.png (70000).
  KitArchiveOptions first;  // header, header block, data: a cut loses members first
  first.header_block_first = true;
  KitArchiveOptions first_v4 = first;
  first_v4.version = 4;
  first_v4.compress = true;
  const struct Case {
    const char* what;
    KitArchiveOptions options;
    int64_t cut_by;  // bytes taken off the end; -1: cut to 30 bytes
    std::vector<std::string> out;  // members past the end (the others read whole)
    bool table_cut;
  } cases[] = {
      {"through the last member", first, 100, {"bg\\night\\sky.png"}, false},
      {"through the third member", first, 70000 + 10 + 1500,
       {"bg\\Room.png", "se/one.wav", "bg\\night\\empty.txt", "bg\\night\\sky.png"}, false},
      {"compressed, version 4, through the last member", first_v4, 10, {"bg\\night\\sky.png"}, false},
      {"header block at the end, cut", KitArchiveOptions(), 10, {}, true},
      {"cut through the header", first, -1, {}, true},
      {"whole", first, 0, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes;
    ASSERT_TRUE(vtool::write_kit_archive(members, c.options, bytes));
    const uint64_t full = bytes.size();
    // A negative cut_by leaves only the first 30 bytes.
    bytes.resize(c.cut_by < 0 ? 30 : bytes.size() - static_cast<size_t>(c.cut_by));
    ASSERT_TRUE(testsupport::write_file(dir + "/cut.vro", bytes));
    ArchiveContext ctx;
    ArchiveCut cut;
    const int opened = OpenArchiveFile(ctx, dir + "/cut.vro", &cut);
    EXPECT_EQ(cut.table_cut, c.table_cut);
    EXPECT_EQ(cut.file_size, bytes.size());
    if (c.table_cut) {
      EXPECT_EQ(opened, -1);
      // A cut table records the full size as needed, except when cut to 30 bytes, where the open
      // asks for 48.
      EXPECT_EQ(cut.needed, c.cut_by < 0 ? 48u : full);
      EXPECT_EQ(DescribeArchiveCut("vr_se.vro", cut),
                "vr_se.vro is cut short (the file has " + std::to_string(bytes.size()) + " of at least " +
                    std::to_string(cut.needed) + " bytes): its member table is cut, so none of its members can be read");
      continue;
    }
    ASSERT_EQ(opened, 0);
    // All 6 members are counted even when some lie past the end.
    EXPECT_EQ(cut.members, 6);
    EXPECT_EQ(cut.members_out, static_cast<int64_t>(c.out.size()));
    EXPECT_EQ(ctx.cut.members_out, cut.members_out);
    if (!c.out.empty()) {
      EXPECT_EQ(cut.needed, full);
      EXPECT_EQ(DescribeArchiveCut("vr_se.vro", cut),
                "vr_se.vro is cut short (the file has " + std::to_string(bytes.size()) + " of its " +
                    std::to_string(full) + " bytes): " + std::to_string(c.out.size()) + " of its 6 members " +
                    (c.out.size() == 1 ? "lies" : "lie") + " past its end");
    }
    for (const KitArchiveMember& m : members) {
      const bool is_out = std::find(c.out.begin(), c.out.end(), m.path) != c.out.end();
      ArchiveMemberStream s;
      // A member past the end opens as -2, which is kept apart from the -1 of a failed open; every
      // other member must read back whole.
      EXPECT_EQ(OpenArchiveMember(s, ctx, m.path), is_out ? -2 : 0) << m.path;
      CloseArchiveMember(s);
      bool ok = false;
      if (!is_out) EXPECT_EQ(read_member(ctx, m.path, &ok), m.data) << m.path;
    }
    CloseArchive(ctx);
  }
}

namespace {

// Peak resident memory of the process so far, in KiB.
long peak_rss_kib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

}  // namespace

TEST(KitArchive, RunRecordDecodesToTheRun) {
  // Run lengths from 0 to 100,000 must all decode to exactly n copies of 7.
  for (uint64_t n : {0ull, 1ull, 3ull, 4ull, 8194ull, 8199ull, 100000ull}) {
    SCOPED_TRACE(n);
    const std::string r = vtool::kit_lz_encode_run(7, n);
    std::vector<uint8_t> out(n);
    ASSERT_EQ(DecodeArchiveLz(reinterpret_cast<const uint8_t*>(r.data()), r.size(), out.data(), out.size()),
              static_cast<int64_t>(n));
    EXPECT_EQ(std::count(out.begin(), out.end(), 7), static_cast<long>(n));
  }
}

// A compressed member is decoded whole at open, so its declared size is checked against the
// cap, the caller's limit and what its record can decode to before anything is allocated.
TEST(KitArchive, DeclaredSizesAreCheckedBeforeAllocating) {
  const std::string dir = testsupport::make_temp_dir("kit");
  const std::string mib = vtool::kit_lz_encode_run(0, 1 << 20);
  std::string padded = vtool::kit_lz_encode_run(0, 100000);
  // The record decodes to 100,000 zeros, while zero padding brings the stored bytes to 11,000,064.
  padded.resize(11000064, '\0');  // stored bytes past the record are never read
  std::string wrong_field = mib;
  wrong_field[0] = 1;  // the record's own decoded size disagrees with the entry
  std::string claims_more = vtool::kit_lz_encode_run(0, 1000);
  // The record's decoded-size field is rewritten to 10,000,000 while its tokens decode to only
  // 1000.
  for (int i = 0; i < 4; ++i) claims_more[i] = static_cast<char>(10000000 >> (8 * i));
  std::string long_record = mib;
  long_record.resize(long_record.size() + 16, '\0');
  // The record-size field is set 100 bytes beyond the stored bytes, after 16 padding bytes.
  for (int i = 0; i < 4; ++i) long_record[4 + i] = static_cast<char>((long_record.size() + 100) >> (8 * i));
  struct Case {
    const char* what;
    KitArchiveMember member;
    uint64_t limit;
    bool opens;
  };
  const Case cases[] = {
      // 293 KB of tokens that decode to 800,000,000 zeros: over the 256 MiB cap.
      {"800 MB of zeros", vtool::kit_lz_member("A", vtool::kit_lz_encode_run(0, 800000000), 800000000), kArchiveMemberMax, false},
      // A 30 GB claim whose stored bytes would pass the ratio.
      {"30 GB declared", vtool::kit_lz_member("A", padded, 30000000000ull), kArchiveMemberMax, false},
      {"one MiB at the caller's limit", vtool::kit_lz_member("A", mib, 1 << 20), 1 << 20, true},
      {"one MiB over the caller's limit", vtool::kit_lz_member("A", mib, 1 << 20), (1 << 20) - 1, false},
      {"claim beyond what the record decodes to", vtool::kit_lz_member("A", claims_more, 10000000), kArchiveMemberMax, false},
      {"record field disagrees", vtool::kit_lz_member("A", wrong_field, 1 << 20), kArchiveMemberMax, false},
      {"record longer than the stored bytes", vtool::kit_lz_member("A", long_record, 1 << 20), kArchiveMemberMax, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KitArchiveOptions o;
    o.version = 6;
    const std::string path = write_archive(dir, {c.member}, o);
    ArchiveContext ctx;
    ASSERT_EQ(OpenArchiveFile(ctx, path), 0);
    // Taken after the archive opens, so only the member open is measured.
    const long before = peak_rss_kib();
    ArchiveMemberStream s;
    // The fourth argument is the caller's limit, checked along with the 256 MiB cap.
    EXPECT_EQ(OpenArchiveMember(s, ctx, "A", c.limit), c.opens ? 0 : -1);
    if (!c.opens) {
      EXPECT_LT(peak_rss_kib() - before, 64 * 1024);  // KiB: nothing was sized by the claim
    }
    if (c.opens) {
      std::vector<uint8_t> all;
      ASSERT_TRUE(TakeArchiveMemberData(s, all));
      EXPECT_EQ(all.size(), 1u << 20);
      EXPECT_EQ(std::count(all.begin(), all.end(), 0), 1 << 20);
      char b;
      // Once the data has been taken, the stream gives no more bytes.
      EXPECT_EQ(ReadArchiveMember(s, &b, 1), 0);
    }
    CloseArchiveMember(s);
    CloseArchive(ctx);
  }
}
