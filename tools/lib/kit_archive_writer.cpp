// Packer of the kit-format folder archives.
//
// Layout written: header | data area | header block (name table, file table, directory
// table). The file table starts with an entry for the root folder; each folder's entries are
// consecutive, sub-folders first, then files, each group sorted by folded name. Directory and
// entry positions are byte offsets into their tables. Time stamps are zero, so the same
// folder always gives the same bytes.
#include "kit_archive_writer.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "core/kit_archive.h"
#include "core/kit_archive_key.h"
#include "tool_common.h"
#include "platform/sjis.h"

namespace vtool {
namespace {

// Appends v low byte first, keeping only the lowest bytes. Example: put_le(s, 0x1234, 2) appends
// 0x34 then 0x12.
void put_le(std::string& s, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
// Overwrites bytes in place and never grows s, so at + bytes must already be within s. It is used
// to fill in a record size once the record is complete.
void set_le(std::string& s, size_t at, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

bool is_sep(char c) { return c == '\\' || c == '/'; }
bool is_lead(uint8_t c) { return sjis_is_lead(c); }

// Splits a Shift-JIS path at "\" and "/" (never at a trail byte).
std::vector<std::string> split_path(const std::string& path, bool& trailing) {
  // A lead byte is copied together with the byte after it, so a trail byte equal to "\" never
  // splits the path. Empty parts from doubled or leading separators are dropped. Example:
  // "A\\\\B\\" gives {"A", "B"} with trailing set.
  std::vector<std::string> parts;
  std::string cur;
  trailing = false;
  for (size_t i = 0; i < path.size(); ++i) {
    const uint8_t c = static_cast<uint8_t>(path[i]);
    if (is_lead(c) && i + 1 < path.size()) {
      cur.push_back(path[i]);
      cur.push_back(path[++i]);
    } else if (is_sep(path[i])) {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(path[i]);
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  // A path ending in a separator names only folders, with no file part.
  trailing = !path.empty() && is_sep(path.back());
  return parts;
}

// Only ASCII a..z are upper-cased, and double-byte pairs are copied unchanged. The folded form is
// the key for duplicate checks and for sort order, and it is what the name record stores first.
std::string fold(const std::string& name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    const uint8_t c = static_cast<uint8_t>(name[i]);
    if (is_lead(c) && i + 1 < name.size()) {
      out.push_back(name[i]);
      out.push_back(name[++i]);
    } else {
      out.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : name[i]);
    }
  }
  return out;
}

// Each map is keyed by the folded name, so iterating it gives entries in folded order. The three
// positions are byte offsets filled in during layout.
struct Dir {
  std::map<std::string, std::string> subdirs;  // folded -> stored name
  std::map<std::string, std::string> files;    // folded -> stored name
  std::map<std::string, const std::string*> data;  // folded -> contents
  std::map<std::string, const KitArchiveMember*> member;  // folded -> member
  uint64_t record_pos = 0;   // in the directory table
  uint64_t entry_pos = 0;    // own entry in the file table
  uint64_t parent_pos = 0;
  std::string path;          // folded path, "" for the root
};

// Name record: U, checksum, folded name with 1..4 zero bytes, stored name with a zero.
uint64_t add_name(std::string& table, const std::string& stored) {
  // units is (size + 4) / 4, which always leaves at least one zero after the folded name. A 3-byte
  // name takes 1 unit (one zero), and a 4-byte name takes 2 units (four zeros). The checksum is
  // the byte sum of the folded name, cut to 16 bits. The return value is the record's offset in
  // the name table.
  const uint64_t at = table.size();
  const std::string folded = fold(stored);
  uint32_t sum = 0;
  for (unsigned char c : folded) sum += c;
  const size_t units = (folded.size() + 4) / 4;
  put_le(table, units, 2);
  put_le(table, sum & 0xFFFF, 2);
  std::string padded = folded;
  padded.resize(units * 4, '\0');
  table += padded;
  table += stored;
  table.push_back('\0');
  return at;
}

// Greedy LZ over hash chains of four-byte keys.
class KitLz {
 public:
  // head_ has one bucket for each 16-bit value of hash4. prev_ chains each position to the
  // previous one with the same hash, and -1 ends a chain.
  KitLz(const uint8_t* d, size_t n) : d_(d), n_(n), head_(1 << 16, -1), prev_(n, -1) {}

  std::string run() {
    std::array<size_t, 256> freq{};
    for (size_t i = 0; i < n_; ++i) ++freq[d_[i]];
    // The least frequent byte becomes the escape, because every literal equal to it costs two
    // bytes. On a tie, std::min_element takes the lowest byte value.
    e_ = static_cast<uint8_t>(std::min_element(freq.begin(), freq.end()) - freq.begin());
    std::string out;
    // This is the 9-byte header: decoded size, a record size filled in at the end of run, and the
    // escape byte.
    put_le(out, n_, 4);
    put_le(out, 0, 4);
    out.push_back(static_cast<char>(e_));
    size_t pos = 0;
    while (pos < n_) {
      size_t len = 0, dist = 0;
      find(pos, len, dist);
      int cost = 0;
      if (len >= 4) cost = token_cost(len, dist);
      // A literal is used when no match reaches 4 bytes, or when the token would be no shorter
      // than the bytes it covers. Example: length 4 at distance 300 is code 1, costing 2 + 2 = 4,
      // which is not below 4, so the byte is a literal.
      if (len < 4 || static_cast<int>(len) <= cost) {
        literal(out, d_[pos]);
        insert(pos);
        ++pos;
        continue;
      }
      emit(out, len, dist);
      // Every position a match covers is inserted, so later searches can reach it.
      for (size_t k = 0; k < len; ++k) insert(pos + k);
      pos += len;
    }
    set_le(out, 4, out.size(), 4);
    return out;
  }

 private:
  static constexpr size_t kWindow = 1 << 20;
  static constexpr size_t kMaxLen = 8195;
  static constexpr int kDepth = 32;

  static uint32_t hash4(const uint8_t* p) {
    const uint32_t v = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
    // The 32-bit product shifted right by 16 leaves a 16-bit index into head_.
    return (v * 2654435761u) >> 16;
  }
  void insert(size_t pos) {
    // The last three positions have no four bytes to hash, so they are never chained, and find
    // reports no match there.
    if (pos + 4 > n_) return;
    const uint32_t h = hash4(d_ + pos);
    prev_[pos] = head_[h];
    head_[h] = static_cast<int64_t>(pos);
  }
  void find(size_t pos, size_t& best_len, size_t& best_dist) const {
    best_len = 0;
    best_dist = 0;
    if (pos + 4 > n_) return;
    // cap keeps a match within kMaxLen and the end of the data. The candidate may overlap the
    // current position, so a short distance can copy a long run.
    const size_t cap = std::min(kMaxLen, n_ - pos);
    int64_t cand = head_[hash4(d_ + pos)];
    int depth = 0;
    // The search follows at most kDepth candidates and stops once one is farther than kWindow.
    // Chains run from newest to oldest, so distances only grow along a chain.
    while (cand >= 0 && depth++ < kDepth) {
      const size_t dist = pos - static_cast<size_t>(cand);
      if (dist > kWindow) break;
      size_t len = 0;
      while (len < cap && d_[cand + len] == d_[pos + len]) ++len;
      if (len > best_len) {
        best_len = len;
        best_dist = dist;
        if (len == cap) break;
      }
      cand = prev_[static_cast<size_t>(cand)];
    }
  }
  // Code 3 means the distance is one more than the last emitted distance and writes no distance
  // bytes. Codes 0, 1 and 2 store dist - 1 in 1, 2 or 3 bytes. This depends on prev_dist_, which
  // only emit updates, so run's cost check sees the same code that emit writes.
  int dist_code(size_t dist) const {
    if (dist == prev_dist_ + 1) return 3;
    if (dist - 1 <= 0xFF) return 0;
    if (dist - 1 <= 0xFFFF) return 1;
    return 2;
  }
  int token_cost(size_t len, size_t dist) const {
    const int code = dist_code(dist);
    const size_t q = len - 4;
    int cost = 2 + (q > 31 ? 1 : 0);
    // Here the token is counted with explicit distance bytes rather than code 3, following the
    // fallback in emit.
    if (code == 3 && q > 31 && (q & 31) == 31) return cost + 1;  // code 3 not usable there
    return cost + (code == 3 ? 0 : code + 1);
  }
  void literal(std::string& out, uint8_t b) {
    out.push_back(static_cast<char>(b));
    // A literal equal to the escape is written twice, which tells it apart from a token.
    if (b == e_) out.push_back(static_cast<char>(b));
  }
  void emit(std::string& out, size_t len, size_t dist) {
    const size_t q = len - 4;
    int code = dist_code(dist);
    // The code byte holds the low five bits of len - 4 in bits 3..7, a flag in bit 2 when len - 4
    // exceeds 31, and the distance code in bits 0..1. kMaxLen 8195 gives len - 4 = 8191, whose
    // high part 8191 >> 5 = 255 fits the extra byte.
    unsigned c = static_cast<unsigned>((q & 31) << 3);
    if (q > 31) c |= 4;
    if (code == 3 && c == (31u << 3 | 4)) code = dist - 1 <= 0xFF ? 0 : dist - 1 <= 0xFFFF ? 1 : 2;
    c |= static_cast<unsigned>(code);
    // Code values at or above the escape are raised by one, so the byte after an escape equals the
    // escape only for a doubled literal. Example: len 40, code 0, and escape 10 give c = 36,
    // written as 37, then an extra byte of 1.
    const unsigned b = c >= e_ ? c + 1 : c;
    out.push_back(static_cast<char>(e_));
    out.push_back(static_cast<char>(b));
    if (q > 31) out.push_back(static_cast<char>(q >> 5));
    if (code != 3) put_le(out, dist - 1, code + 1);
    prev_dist_ = dist;
  }

  const uint8_t* d_;
  size_t n_;
  std::vector<int64_t> head_;
  std::vector<int64_t> prev_;
  uint8_t e_ = 0;
  size_t prev_dist_ = 0;
};

}  // namespace

std::string kit_lz_encode(const uint8_t* data, size_t n) {
  KitLz lz(data, n);
  return lz.run();
}

std::string kit_lz_encode_run(uint8_t byte, uint64_t n) {
  // The escape is byte + 1, so it never equals the run's byte and the literal never needs
  // doubling.
  const uint8_t e = static_cast<uint8_t>(byte + 1);  // never a literal here
  std::string out;
  put_le(out, n, 4);
  put_le(out, 0, 4);
  out.push_back(static_cast<char>(e));
  // Each token's code byte is built as in KitLz::emit. Code 0 writes one zero byte, which is
  // distance 1.
  auto token = [&](uint64_t len, int code) {  // code 0: distance 1; code 3: previous + 1
    const uint64_t q = len - 4;
    unsigned c = static_cast<unsigned>((q & 31) << 3) | static_cast<unsigned>(code);
    if (q > 31) c |= 4;
    out.push_back(static_cast<char>(e));
    out.push_back(static_cast<char>(c >= e ? c + 1 : c));
    if (q > 31) out.push_back(static_cast<char>(q >> 5));
    if (code == 0) out.push_back('\0');
  };
  uint64_t done = 0;
  if (n > 0) {
    // The single literal gives the matches that follow a byte to copy from.
    out.push_back(static_cast<char>(byte));
    done = 1;
  }
  // The longest match whose code byte can take distance code 3 (the previous distance + 1).
  constexpr uint64_t kLongest = 30 + 255 * 32 + 4;
  // The loop is entered only when one code-0 token plus at least 4 more bytes remain. Each
  // following code-3 token reaches one byte farther back than the last, and any distance within
  // the bytes already done still copies the same byte.
  if (n - done >= kLongest + 4) {
    token(kLongest, 0);
    done += kLongest;
    while (n - done >= kLongest) {
      token(kLongest, 3);
      done += kLongest;
    }
  }
  // What remains is covered by code-0 tokens of at most kLongest bytes. Example: n = 10 gives one
  // literal and then one token of length 9.
  while (n - done >= 4) {
    const uint64_t len = std::min<uint64_t>(n - done, kLongest);
    token(len, 0);
    done += len;
  }
  // Fewer than 4 remaining bytes are written as literals. For n = 0 the record is only its header.
  for (; done < n; ++done) out.push_back(static_cast<char>(byte));
  set_le(out, 4, out.size(), 4);
  return out;
}

KitArchiveMember kit_lz_member(std::string path, std::string lz_record, uint64_t declared_size) {
  // data stays empty, and write_kit_archive stores lz_record unchanged in its place.
  KitArchiveMember m(std::move(path), std::string());
  m.lz_record = std::move(lz_record);
  m.declared_size = declared_size;
  return m;
}

bool write_kit_archive(const std::vector<KitArchiveMember>& members, const KitArchiveOptions& o,
                       std::string& out, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (o.version < 0 || o.version > 6) return fail("version must be 0..6");
  // Version 6 widens every offset and size field to 8 bytes. The sizes follow from the fields
  // written below: an entry is 40 bytes (versions 0..1), 44 bytes (2..5) or 64 bytes (6), and a
  // header is 24, 28 or 48 bytes.
  const bool wide = o.version == 6;
  const int w = wide ? 8 : 4;
  const size_t header_size = wide ? 48 : (o.version >= 4 ? 28 : 24);
  const size_t esize = wide ? 64 : (o.version <= 1 ? 40 : 44);
  const size_t dsize = wide ? 32 : 16;
  const bool can_compress = o.compress && o.version >= 2;

  // Folder tree keyed by folded paths.
  std::map<std::string, Dir> dirs;
  // The root always exists, so an empty member list still gives a root folder.
  dirs[""];
  for (const KitArchiveMember& m : members) {
    bool trailing = false;
    const std::vector<std::string> parts = split_path(m.path, trailing);
    if (parts.empty()) return fail("empty member name");
    std::string path;
    const size_t ndirs = trailing ? parts.size() : parts.size() - 1;
    for (size_t i = 0; i < ndirs; ++i) {
      const std::string child = path.empty() ? fold(parts[i]) : path + "\\" + fold(parts[i]);
      Dir& parent = dirs[path];
      // A folder cannot take a name that is already a file here. The reverse case is caught at the
      // duplicate check below. emplace keeps the first stored spelling of a folder name.
      if (parent.files.count(fold(parts[i]))) return fail("a name is both a file and a folder: " + parts[i]);
      parent.subdirs.emplace(fold(parts[i]), parts[i]);
      dirs[child].path = child;
      path = child;
    }
    if (trailing) continue;
    Dir& d = dirs[path];
    const std::string f = fold(parts.back());
    if (d.files.count(f) || d.subdirs.count(f)) return fail("duplicate name: " + m.path);
    d.files.emplace(f, parts.back());
    // These pointers refer into the caller's vector, which outlives this call.
    d.data.emplace(f, &m.data);
    d.member.emplace(f, &m);
  }

  // Folders in breadth-first order, so each one's record follows its parent's.
  std::vector<std::string> order{""};
  // order grows while it is walked, so indexing is used instead of iterators, which would be
  // invalidated.
  for (size_t i = 0; i < order.size(); ++i) {
    const Dir& d = dirs[order[i]];
    for (const auto& [folded, stored] : d.subdirs) order.push_back(order[i].empty() ? folded : order[i] + "\\" + folded);
  }
  // Folder records are laid out in breadth-first order, so a record's offset is its index times
  // dsize.
  for (size_t i = 0; i < order.size(); ++i) dirs[order[i]].record_pos = i * dsize;

  std::string names, files, dirtab, data;
  // Root entry.
  auto add_entry = [&](uint64_t name_off, uint64_t attr, uint64_t data_off, uint64_t size, uint64_t stored) {
    // The return value is the entry's byte offset in the file table. A stored size is written only
    // from version 2 on.
    const uint64_t at = files.size();
    put_le(files, name_off, w);
    put_le(files, attr, w);
    files.append(24, '\0');  // creation, last access, last write
    put_le(files, data_off, w);
    put_le(files, size, w);
    if (o.version >= 2) put_le(files, stored, w);
    return at;
  };
  // All ones in the field width means "no value". It marks the root's parent, the stored size of
  // folder entries, and uncompressed files.
  const uint64_t none = wide ? ~0ull : 0xFFFFFFFFull;
  // The root's entry comes first, at offset 0 of the file table. Its name record is 4 zero bytes
  // followed by a single zero.
  dirs[""].entry_pos = add_entry(add_name(names, ""), kArchiveAttrDirectory, 0, 0, none);
  dirs[""].parent_pos = none;
  // Each folder's entries; remember where each folder's list starts and its size.
  std::vector<std::pair<uint64_t, uint64_t>> lists(order.size());
  // Member data is scrambled with the member phase; keep the pieces to do so after layout.
  struct Piece { uint64_t data_off; uint64_t size; uint64_t data_size; };
  std::vector<Piece> pieces;
  for (size_t i = 0; i < order.size(); ++i) {
    Dir& d = dirs[order[i]];
    lists[i].first = files.size();
    for (const auto& [folded, stored] : d.subdirs) {
      Dir& sub = dirs[order[i].empty() ? folded : order[i] + "\\" + folded];
      // A sub-folder's parent is this folder's directory record, and its entry points at the
      // sub-folder's own record.
      sub.parent_pos = d.record_pos;
      sub.entry_pos = add_entry(add_name(names, stored), kArchiveAttrDirectory, sub.record_pos, 0, none);
    }
    for (const auto& [folded, stored] : d.files) {
      const std::string& bytes = *d.data.at(folded);
      const KitArchiveMember& member = *d.member.at(folded);
      if (!member.lz_record.empty()) {
        if (o.version < 2) return fail("an LZ record needs version 2 or later");
        const uint64_t off = data.size();
        // The declared size is written as the data size, and the record's real length as the
        // stored size.
        add_entry(add_name(names, stored), 0x20, off, member.declared_size, member.lz_record.size());
        data += member.lz_record;
        pieces.push_back({off, member.lz_record.size(), member.declared_size});
        continue;
      }
      std::string packed;
      if (can_compress && !bytes.empty()) {
        packed = kit_lz_encode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        // Compressed bytes are kept only when strictly smaller than the originals. Otherwise the
        // member is stored raw with stored size "none".
        if (packed.size() >= bytes.size()) packed.clear();
      }
      const uint64_t off = data.size();
      if (!packed.empty()) {
        add_entry(add_name(names, stored), 0x20, off, bytes.size(), packed.size());
        data += packed;
        pieces.push_back({off, packed.size(), bytes.size()});
      } else {
        add_entry(add_name(names, stored), 0x20, off, bytes.size(), none);
        data += bytes;
        pieces.push_back({off, bytes.size(), bytes.size()});
      }
    }
    lists[i].second = (files.size() - lists[i].first) / esize;
  }
  for (size_t i = 0; i < order.size(); ++i) {
    const Dir& d = dirs[order[i]];
    // Each directory record holds the folder's own entry, its parent's record, its entry count,
    // and the offset of its first entry.
    put_le(dirtab, d.entry_pos, w);
    put_le(dirtab, d.parent_pos, w);
    put_le(dirtab, lists[i].second, w);
    put_le(dirtab, lists[i].first, w);
  }
  // Every offset must fit 32 bits unless the archive is wide.
  if (!wide && (names.size() + files.size() + dirtab.size() + data.size() + header_size) > 0xFFFFFFFFull)
    return fail("too large for a 32-bit archive");

  const uint64_t ft = names.size();
  const uint64_t dt = ft + files.size();
  const std::string block = names + files + dirtab;
  // da is where the data area starts and ho where the header block starts. Example (version 6,
  // default layout): da = 48 and ho = 48 + data size.
  const uint64_t da = o.header_block_first ? header_size + block.size() : header_size;
  const uint64_t ho = o.header_block_first ? header_size : da + data.size();

  std::string head;
  put_le(head, 'D' | ('X' << 8), 2);
  put_le(head, static_cast<uint64_t>(o.version), 2);
  // The block size is written in 4 bytes even when the archive is wide.
  put_le(head, block.size(), 4);
  put_le(head, da, w);
  put_le(head, ho, w);
  put_le(head, ft, w);
  put_le(head, dt, w);
  if (o.version >= 4) put_le(head, o.code_page, w);

  uint8_t key[kArchiveKeySize];
  if (o.alt_key)
    build_archive_alt_key(key);
  else
    build_archive_key(key);
  out = o.header_block_first ? head + block + data : head + data + block;
  auto* bytes = reinterpret_cast<uint8_t*>(out.data());
  // Scrambling runs only after the whole layout is known, because the phases depend on da and ho.
  ScrambleArchiveBytes(bytes, head.size(), key, 0);
  for (const Piece& p : pieces) {
    // From version 5 on, a member's phase is its decoded size. Before that, it is the member's
    // offset in the file.
    const uint64_t phase = o.version >= 5 ? p.data_size : da + p.data_off;
    ScrambleArchiveBytes(bytes + da + p.data_off, p.size, key, phase);
  }
  ScrambleArchiveBytes(bytes + ho, block.size(), key, o.version >= 5 ? 0 : ho);
  return true;
}

bool collect_kit_archive_folder(const std::string& dir, std::vector<KitArchiveMember>& members, std::string* error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    if (error) *error = "not a folder: " + dir;
    return false;
  }
  std::vector<std::string> paths;
  std::set<std::string> folders;
  // Any error from the iterator, or from the calls inside the loop, ends the walk and is reported
  // after it.
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const fs::path rel = fs::relative(it->path(), dir, ec);
    if (it->is_directory(ec)) {
      folders.insert(rel.generic_string());
      continue;
    }
    if (!it->is_regular_file(ec)) continue;
    paths.push_back(rel.generic_string());
  }
  if (ec) {
    if (error) *error = "cannot read " + dir + ": " + ec.message();
    return false;
  }
  // Sorting fixes the member order across runs and file systems.
  std::sort(paths.begin(), paths.end());
  for (const std::string& p : paths) {
    std::ifstream f(fs::path(dir) / p, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    // If the file could not be opened, f is left failed.
    if (!f) {
      if (error) *error = "cannot read " + p;
      return false;
    }
    std::string name;
    if (!utf8_to_sjis_strict(p, name)) {
      if (error) *error = NoShiftJisNameProblem((fs::path(dir) / p).string(), p);
      return false;
    }
    // Trail bytes start at 0x40, so every "/" left after conversion is a separator.
    std::replace(name.begin(), name.end(), '/', '\\');
    members.push_back({name, ss.str()});
    // Folders that hold files need no entry of their own.
    for (auto f2 = folders.begin(); f2 != folders.end();) {
      if (p.rfind(*f2 + "/", 0) == 0)
        f2 = folders.erase(f2);
      else
        ++f2;
    }
  }
  for (const std::string& f : folders) {
    std::string name;
    if (!utf8_to_sjis_strict(f, name)) {
      if (error) *error = NoShiftJisNameProblem((fs::path(dir) / f).string(), f);
      return false;
    }
    // The final "\" marks the member as a folder only, so write_kit_archive makes it a folder with
    // no file entry.
    name += "\\";
    std::replace(name.begin(), name.end(), '/', '\\');
    members.push_back({name, std::string()});
  }
  return true;
}

}  // namespace vtool
