#include "tool_pict_commands.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/kit_archive.h"
#include "kit_archive_writer.h"
#include "platform/sjis.h"
#include <filesystem>
#include "platform/image_decode.h"
#include "tool_common.h"
#include "vro_image_encoder.h"

namespace vtool {

int RunKitArchiveCommand(int argc, char** argv) {
  KitArchiveOptions o;
  std::string out, dir;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--version" && i + 1 < argc) {
      const std::string v = argv[++i];
      if (v.size() != 1 || v[0] < '0' || v[0] > '6') {
        std::fprintf(stderr, "kit-archive: --version takes 0..6\n");
        return 2;
      }
      o.version = v[0] - '0';
    } else if (a == "--compress") {
      o.compress = true;
    } else if (a == "-o" && i + 1 < argc) {
      out = argv[++i];
    } else if (!a.empty() && a[0] != '-' && dir.empty()) {
      dir = a;
    } else {
      std::fprintf(stderr, "kit-archive: unexpected argument '%s'\n", a.c_str());
      return 2;
    }
  }
  if (out.empty() || dir.empty()) {
    std::fprintf(stderr, "usage: varo-tool kit-archive [--version 0..6] [--compress] -o OUT.vro DIR\n");
    return 2;
  }
  std::vector<KitArchiveMember> members;
  std::string err, bytes;
  if (!collect_kit_archive_folder(dir, members, &err) || !write_kit_archive(members, o, bytes, &err)) {
    std::fprintf(stderr, "kit-archive: %s\n", err.c_str());
    return 1;
  }
  if (!write_output_file(out, bytes, err)) {
    std::fprintf(stderr, "kit-archive: %s\n", err.c_str());
    return 1;
  }
  return 0;
}

int RunImageCommand(int argc, char** argv) {
  std::string in, out;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-o" && i + 1 < argc) {
      out = argv[++i];
    } else if (!a.empty() && a[0] != '-' && in.empty()) {
      in = a;
    } else {
      std::fprintf(stderr, "image: unexpected argument '%s'\n", a.c_str());
      return 2;
    }
  }
  if (in.empty() || out.empty()) {
    std::fprintf(stderr, "usage: varo-tool image IN.png -o OUT\n");
    return 2;
  }
  std::string bytes;
  if (!read_whole_file(in, bytes)) {
    std::fprintf(stderr, "image: cannot read %s\n", in.c_str());
    return 1;
  }
  DecodedImage img;
  if (!decode_image(bytes.data(), bytes.size(), &img)) {
    std::fprintf(stderr, "image: %s is not a picture this tool reads\n", in.c_str());
    return 1;
  }
  const std::string encoded = encode_vro_image_best(img.bgra.data(), img.width, img.height);
  if (encoded.empty()) {
    std::fprintf(stderr, "image: %s is too large\n", in.c_str());
    return 1;
  }
  std::string error;
  if (!write_output_file(out, encoded, error)) {
    std::fprintf(stderr, "image: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

int UnpackKitArchive(const std::string& archive, const std::string& dir) {
  ArchiveContext ctx;
  if (OpenArchiveFile(ctx, archive) != 0) return -1;
  std::vector<std::string> paths;
  ListArchiveFiles(ctx, paths);
  int failed = 0;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "varo-tool: cannot make the folder %s: %s\n", dir.c_str(), ec.message().c_str());
    CloseArchive(ctx);
    return 1;
  }
  for (const std::string& path : paths) {
    // Components become folders; names that would leave the folder are skipped.
    std::string rel;
    bool usable = true;
    size_t start = 0;
    for (size_t i = 0; i <= path.size(); i = i < path.size() ? sjis_next(path, i) : i + 1) {
      if (i == path.size() || (path[i] == '\\' && sjis_char_len(path, i) == 1)) {
        const std::string comp = sjis_to_utf8(path.substr(start, i - start));
        if (comp.empty() || comp == "." || comp == ".." || comp.find('/') != std::string::npos) usable = false;
        rel += (rel.empty() ? "" : "/") + comp;
        start = i + 1;
      }
    }
    if (!usable) {
      std::fprintf(stderr, "varo-tool: member %s has an unusable name, skipped\n", sjis_to_utf8(path).c_str());
      failed = 1;
      continue;
    }
    ArchiveMemberStream s;
    std::string data;
    if (OpenArchiveMember(s, ctx, path) == 0) {
      char buf[65536];
      int64_t n;
      while ((n = ReadArchiveMember(s, buf, sizeof buf)) > 0) data.append(buf, static_cast<size_t>(n));
      CloseArchiveMember(s);
    } else {
      std::fprintf(stderr, "varo-tool: member %s cannot be read, skipped\n", rel.c_str());
      failed = 1;
      continue;
    }
    const std::filesystem::path out = std::filesystem::path(dir) / rel;
    std::filesystem::create_directories(out.parent_path(), ec);
    std::string error;
    if (!write_output_file(out.string(), data, error)) {
      std::fprintf(stderr, "varo-tool: %s\n", error.c_str());
      failed = 1;
    }
  }
  CloseArchive(ctx);
  return failed;
}

int ListKitArchive(const std::string& archive) {
  ArchiveContext ctx;
  if (OpenArchiveFile(ctx, archive) != 0) return -1;
  std::vector<std::string> paths;
  ListArchiveFiles(ctx, paths);
  std::printf("kit-format archive, version %d, %zu members\n", ctx.version, paths.size());
  int failed = 0;
  for (const std::string& path : paths) {
    ArchiveFileEntry e;
    if (!(ctx.layout64 ? FindArchiveFileEntry64(ctx, path, e) : FindArchiveFileEntry(ctx, path, e))) {
      std::fprintf(stderr, "varo-tool: member %s cannot be read\n", sjis_to_utf8(path).c_str());
      failed = 1;
      continue;
    }
    std::string shown = sjis_to_utf8(path);
    for (char& c : shown)
      if (c == '\\') c = '/';
    if (e.compressed())
      std::printf("%-24s size %llu stored %llu (compressed)\n", shown.c_str(),
                  static_cast<unsigned long long>(e.data_size), static_cast<unsigned long long>(e.stored_size));
    else
      std::printf("%-24s size %llu\n", shown.c_str(), static_cast<unsigned long long>(e.data_size));
  }
  CloseArchive(ctx);
  return failed;
}

}  // namespace vtool
