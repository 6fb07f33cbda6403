/*
 * Tests how the engine finds and reads its ".vro" archives in the working folder. Each case runs
 * in a fresh temporary folder with the global archive tables reset, writes archives built by
 * vtool::BuildEngineArchive from member lists and an ArchiveLayout (type letter, kind character,
 * record size), and then calls LoadArchiveTables. That call fills ScriptArchiveTable,
 * GraphicArchiveTable, BgmWadyMode, KitArchivePresence and the folder-name tables. It returns 1
 * when "vr_scr.vro" is missing or refused. Further cases check that damaged tables are refused
 * with a message, that cut-short files keep their whole members, and that member lookup, script
 * reads and BGM playback work on the loaded tables.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/stat.h>

#include <functional>

#include "core/engine_archive.h"
#include "script/script_context.h"
#include "sound/sound.h"
#include "script/script_context.h"
#include "interpreter/script_interp.h"
#include "script/script_vars.h"
#include "engine_archive_writer.h"
#include "support/test_support.h"

namespace {

using vtool::ArchiveLayout;
using vtool::ArchiveMemberInput;

// Runs each case in a fresh temporary game folder.
class ArchiveTest : public ::testing::Test {
 protected:
  // The tables are globals, so they are reset after entering the folder to keep earlier tests from
  // leaking members.
  void SetUp() override {
    dir_ = testsupport::make_temp_dir("archive");
    ASSERT_FALSE(dir_.empty());
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    ResetArchiveTables();
  }
  // Builds the archive bytes in memory and writes them to name in the current folder. A build
  // failure stops the case with the builder's error text.
  void write_archive(const std::string& name, std::vector<ArchiveMemberInput> members,
                     ArchiveLayout layout = ArchiveLayout()) {
    std::string bytes, error;
    ASSERT_TRUE(vtool::BuildEngineArchive(members, layout, bytes, error)) << error;
    ASSERT_TRUE(testsupport::write_file(name, bytes));
  }
  std::string dir_;
};

ArchiveMemberInput member(const std::string& name, const std::string& data, int32_t tag = 0) {
  ArchiveMemberInput m;
  m.name = name;
  m.data = data;
  m.tag = tag;
  return m;
}

// Without "vr_scr.vro" the load returns 1 before it reads the picture archive, so that archive
// stays absent and empty although its file exists.
TEST_F(ArchiveTest, MissingScriptArchiveFailsAndLoadsNothingElse) {
  write_archive("vr_gra.vro", {member("BG01", "x")}, ArchiveLayout{'N', '1'});
  EXPECT_EQ(LoadArchiveTables(), 1);
  EXPECT_EQ(GraphicArchiveTable[0].present, 0);
  EXPECT_EQ(GraphicArchiveTable[0].count, 0);
}

TEST_F(ArchiveTest, ArchiveSetsTable) {
  struct Case {
    const char* what;
    // The rows show that the numbered script archives need type letter 'N'. A picture archive
    // whose kind character is not '1' is present but has no members. Any vr_bgm.vro sets
    // BgmWadyMode to 1 even with garbage layout letters. An existing vr_ogm.vro, even an empty
    // one, keeps the mode at 0.
    std::vector<std::pair<std::string, ArchiveLayout>> files;  // name, layout (kind '-' = empty file)
    int script1_count, gra_present, gra_count, bgm_mode;
  };
  const Case cases[] = {
      {"only the script archive", {{"vr_scr.vro", {'N', '0'}}}, 0, 0, 0, 0},
      {"script archive with type letter other than N is skipped",
       {{"vr_scr.vro", {'N', '0'}}, {"vr_scr2.vro", {'Z', '0'}}}, 0, 0, 0, 0},
      {"picture archive of the wrong kind is present without members",
       {{"vr_scr.vro", {'N', '0'}}, {"vr_gra.vro", {'N', '0'}}}, 0, 1, 0, 0},
      {"picture archive type letter is not checked",
       {{"vr_scr.vro", {'N', '0'}}, {"vr_gra.vro", {'Q', '1'}}}, 0, 1, 2, 0},
      {"bgm archive alone streams", {{"vr_scr.vro", {'N', '0'}}, {"vr_bgm.vro", {'X', 'X'}}}, 0, 0, 0, 1},
      {"ogg music wins over the bgm archive",
       {{"vr_scr.vro", {'N', '0'}}, {"vr_bgm.vro", {'N', '1'}}, {"vr_ogm.vro", {'-', '-'}}}, 0, 0, 0, 0},
      {"second script archive read",
       {{"vr_scr.vro", {'N', '0'}}, {"vr_scr2.vro", {'N', '0'}}}, 2, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own subfolder, named after its index in cases, so the files of one row
    // cannot be seen by the next.
    std::string sub = dir_ + "/" + std::to_string(&c - cases);
    ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
    ASSERT_EQ(chdir(sub.c_str()), 0);
    ResetArchiveTables();
    for (const auto& f : c.files) {
      if (f.second.type_letter == '-')
        ASSERT_TRUE(testsupport::write_file(f.first, ""));
      else
        write_archive(f.first, {member("A", "aa"), member("B", "bbb")}, f.second);
    }
    // Every file in a row is written with the same two members, so vr_scr.vro always counts 2 and
    // each counted archive shows 2.
    EXPECT_EQ(LoadArchiveTables(), 0);
    EXPECT_EQ(ScriptArchiveTable[0].count, 2);
    EXPECT_EQ(ScriptArchiveTable[1].count, c.script1_count);
    EXPECT_EQ(GraphicArchiveTable[0].present, c.gra_present);
    EXPECT_EQ(GraphicArchiveTable[0].count, c.gra_count);
    EXPECT_EQ(BgmWadyMode, c.bgm_mode);
  }
}

TEST_F(ArchiveTest, AForeignFirstScriptArchiveIsSkipped) {
  // Anything that opens but does not begin with "VRN0" is skipped; the numbered script archives
  // are still read. Only a "vr_scr.vro" that does not open (or whose table is broken, below)
  // counts as missing.
  std::string picture, other_type, error;
  // "VRN1" here is the picture archive's header, which is not the script archive's "VRN0".
  ASSERT_TRUE(vtool::BuildEngineArchive({member("A", "a")}, ArchiveLayout{'N', '1'}, picture, error));
  ASSERT_TRUE(vtool::BuildEngineArchive({member("A", "a")}, ArchiveLayout{'Z', '0'}, other_type, error));
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {{"picture archive header", picture}, {"other type letter", other_type},
               {"empty file", ""}, {"three bytes", "VRN"}, {"not an archive", std::string(64, 'x')}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ResetArchiveTables();
    ASSERT_TRUE(testsupport::write_file("vr_scr.vro", c.bytes));
    write_archive("vr_scr3.vro", {member("_START", "s"), member("B", "b")});
    EXPECT_EQ(LoadArchiveTables(), 0);
    EXPECT_EQ(ScriptArchiveTable[0].count, 0);
    // vr_scr3.vro fills slot 2 of the table. The lowercase lookup still finds "_START" at index 0,
    // because lookup ignores case.
    EXPECT_EQ(ScriptArchiveTable[2].count, 2);
    EXPECT_EQ(FindArchiveMember(ScriptArchiveTable[2], "_start"), 0);
  }
}

// What no writer of the format makes is refused as damaged, with what is wrong: the whole table
// (one impossible record makes the table untrustworthy), in the parser that the engine and
// varo-tool share. A refused "vr_scr.vro" counts as missing; a refused picture archive is present
// and empty.
TEST_F(ArchiveTest, MalformedTablesAreRefused) {
  // Three members of 10 bytes, R = 14: the table ends at 58, the members at 68, 78 and 88.
  const std::vector<ArchiveMemberInput> three = {member("A", std::string(10, 'a')), member("B", std::string(10, 'b')),
                                                 member("C", std::string(10, 'c'))};
  // Writes v as four little-endian bytes at at, so the lambdas below can overwrite an offset or
  // size inside a record.
  auto put32 = [](std::string& b, size_t at, int32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * k)) & 0xFF);
  };
  struct Case {
    const char* what;
    ArchiveLayout layout;
    std::vector<ArchiveMemberInput> members;
    std::function<void(std::string&)> hit;
    const char* said;
  };
  // The third field is the record size R. The name area is R - 12 bytes, so the allowed 13 to 268
  // gives 1 to 256 bytes of name and terminator.
  ArchiveLayout small_r{'N', '0', 12};
  ArchiveLayout large_r{'N', '0', 269};
  ArchiveLayout unterminated{'N', '0', 16};  // "LONGNAME" needs 8 + 1 bytes before R - 12 = 4
  ArchiveLayout huge_count{'N', '0'};
  // One real member but a claimed 65535 records: the table would end at 16 + 65535 * 14 = 917506,
  // so the member's true offset of 30 falls inside it.
  huge_count.force_record_count = 65535;
  ArchiveLayout no_member{'N', '0', 20};
  const auto none = [](std::string&) {};
  const Case cases[] = {
      {"record size below 13", small_r, {member("A", "x")}, none,
       "its header gives records of 12 bytes (an archive's records have 13 to 268)"},
      {"record size beyond the longest name", large_r, {member("A", "x")}, none,
       "its header gives records of 269 bytes (an archive's records have 13 to 268)"},
      {"no member, records of 20 bytes", no_member, {}, none, "its header gives no member, but records of 20 bytes"},
      {"name without terminator in its record", unterminated, {member("LONGNAME", "x")}, none,
       "record 1 of 1 in its member table has a name without its end"},
      {"a record count beyond the file (the header was hit)", huge_count, {member("A", "x")}, none,
       "record 1 of 65535 in its member table gives the offset 30, inside the header and member table (which end at byte "
       "917506)"},
      {"an empty name", {'N', '0'}, three, [](std::string& b) { b[16 + 14] = '\0'; },
       "record 2 of 3 in its member table has no name"},
      {"a negative offset", {'N', '0'}, three, [&](std::string& b) { put32(b, 16 + 14 * 3 - 4, -1); },
       "record 3 of 3 in its member table gives the offset -1"},
      {"an offset inside the table", {'N', '0'}, three, [&](std::string& b) { put32(b, 16 + 14 - 4, 40); },
       "record 1 of 3 in its member table gives the offset 40, inside the header and member table (which end at byte 58)"},
      {"a negative size", {'N', '0'}, three, [&](std::string& b) { put32(b, 16 + 14 * 2 - 8, -65419); },
       "record 2 of 3 in its member table gives the size -65419"},
      {"a member ending past 2 GiB", {'N', '0'}, three, [&](std::string& b) { put32(b, 16 + 14 - 8, 0x7FFFFFF0); },
       "record 1 of 3 in its member table gives a member that ends at byte 2147483690, past the 2 GiB an archive can hold"},
      {"a member past the end before one that lies whole (a size that was hit)", {'N', '0'}, three,
       [&](std::string& b) { put32(b, 16 + 14 - 8, 1000); },
       "record 1 of 3 in its member table gives a member that ends at byte 1058, past the end of the file, while the member "
       "of record 3, after it, lies in the file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes, error;
    ASSERT_TRUE(vtool::BuildEngineArchive(c.members, c.layout, bytes, error)) << error;
    c.hit(bytes);
    ArchiveSlot slot;
    // The parser gets exactly the file's bytes: any read outside is caught by the sanitizers.
    std::vector<uint8_t> exact(bytes.begin(), bytes.end());
    // A refusal must also leave count at 0 and set table_refused, so that no part of a broken
    // table is used.
    EXPECT_FALSE(ParseEngineArchiveTable(exact.data(), exact.size(), exact.size(), EngineArchiveScript, slot));
    EXPECT_EQ(slot.count, 0);
    EXPECT_EQ(slot.damage, c.said);
    EXPECT_TRUE(slot.table_refused);
    ResetArchiveTables();
    ASSERT_TRUE(testsupport::write_file("vr_scr.vro", bytes));
    // A refused "vr_scr.vro" counts as missing, and its damage text is kept in slot 0 for
    // reporting.
    EXPECT_EQ(LoadArchiveTables(), 1);
    EXPECT_EQ(ScriptArchiveTable[0].damage, c.said);
    // Changing byte 3 to '1' turns the same damaged bytes into a picture archive header. A good
    // script archive is then written so that the load itself succeeds.
    ASSERT_TRUE(testsupport::write_file("vr_gra.vro", std::string(bytes).replace(3, 1, "1")));
    write_archive("vr_scr.vro", {member("S", "s")});
    EXPECT_EQ(LoadArchiveTables(), 0);
    EXPECT_EQ(GraphicArchiveTable[0].present, 1);
    EXPECT_EQ(GraphicArchiveTable[0].count, 0);
    EXPECT_EQ(GraphicArchiveTable[0].damage, c.said);
  }
}

// An archive cut short: the open decides which members lie whole and which past the end (or
// that the table itself is cut), and says so; the whole members still read, the others do not.
TEST_F(ArchiveTest, AnArchiveCutShortKeepsItsWholeMembers) {
  // Three members of 10 bytes, R = 14: the table ends at 58, the members at 68, 78 and 88.
  const std::vector<ArchiveMemberInput> three = {member("A", std::string(10, 'a')), member("B", std::string(10, 'b')),
                                                 member("C", std::string(10, 'c'))};
  const struct Case {
    const char* what;
    ArchiveLayout layout;
    std::vector<ArchiveMemberInput> members;
    // The rows show that a cut in the member data still lists every member. Members that end past
    // the cut are marked past end. When the table is cut, the records read whole stay findable,
    // but none of the members are readable.
    size_t cut_to;  // SIZE_MAX: as built
    std::vector<std::string> whole, out;
    const char* said;
  } cases[] = {
      {"cut through the last member", {'N', '0'}, three, 84, {"A", "B"}, {"C"},
       "vr_scr.vro is cut short (the file has 84 of its 88 bytes): 1 of its 3 members lies past its end"},
      {"cut through the first member", {'N', '0'}, three, 60, {}, {"A", "B", "C"},
       "vr_scr.vro is cut short (the file has 60 of its 88 bytes): 3 of its 3 members lie past its end"},
      {"cut through the table", {'N', '0'}, three, 40, {}, {"A"},
       "vr_scr.vro is cut short (the file has 40 of at least 68 bytes): its member table is cut, so none of its 3 "
       "members can be read"},
      {"cut through the header", {'N', '0'}, three, 10, {}, {},
       "vr_scr.vro is cut short (the file has 10 of at least 58 bytes): its member table is cut, so none of its 3 "
       "members can be read"},
      {"cut before the record count", {'N', '0'}, three, 3, {}, {},
       "vr_scr.vro is cut short (the file has 3 of at least 16 bytes): its member table is cut, so none of its "
       "members can be read"},
      {"whole", {'N', '0'}, three, SIZE_MAX, {"A", "B", "C"}, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetArchiveTables();
    std::string bytes, error;
    ASSERT_TRUE(vtool::BuildEngineArchive(c.members, c.layout, bytes, error)) << error;
    if (c.cut_to != SIZE_MAX) bytes.resize(c.cut_to);
    ASSERT_TRUE(testsupport::write_file("vr_scr.vro", bytes));
    // A cut archive is not a missing one: the tables load, with the whole members.
    ASSERT_EQ(LoadArchiveTables(), 0);
    const ArchiveSlot& slot = ScriptArchiveTable[0];
    EXPECT_EQ(DescribeArchiveCut(slot.path, slot.cut), c.said);
    for (const std::string& name : c.whole) {
      const int i = FindArchiveMember(slot, name);
      std::string data;
      EXPECT_FALSE(ArchiveMemberPastEnd(slot, i)) << name;
      EXPECT_TRUE(ReadArchiveMember(slot, i, data)) << name;
      // Each member's data is ten copies of the lowercase form of its one-letter name.
      EXPECT_EQ(data, std::string(10, static_cast<char>(name[0] - 'A' + 'a')));
    }
    for (const std::string& name : c.out) {
      const int i = FindArchiveMember(slot, name);
      ASSERT_GE(i, 0) << name;
      std::string data;
      EXPECT_TRUE(ArchiveMemberPastEnd(slot, i)) << name;
      EXPECT_FALSE(ReadArchiveMember(slot, i, data)) << name;
    }
    // The parser gets exactly the file's bytes: any read outside is caught by the sanitizers.
    std::vector<uint8_t> exact(bytes.begin(), bytes.end());
    ArchiveSlot parsed;
    // Unlike a damaged table, a cut one parses successfully, and the cut is recorded in the slot.
    EXPECT_TRUE(ParseEngineArchiveTable(exact.data(), exact.size(), exact.size(), EngineArchiveScript, parsed));
  }
  // The words of a member: where it ends and what the file has.
  ResetArchiveTables();
  std::string bytes, error;
  ASSERT_TRUE(vtool::BuildEngineArchive(three, ArchiveLayout(), bytes, error)) << error;
  bytes.resize(84);
  ASSERT_TRUE(testsupport::write_file("vr_scr.vro", bytes));
  ASSERT_EQ(LoadArchiveTables(), 0);
  // Member index 2 is "C", which spans bytes 78 to 88. A member that lies whole gets an empty
  // description.
  EXPECT_EQ(DescribeArchiveMemberPastEnd(ScriptArchiveTable[0], 2),
            "lies past the end of its archive vr_scr.vro (it ends at byte 88 of the file, which has 84 bytes)");
  EXPECT_EQ(DescribeArchiveMemberPastEnd(ScriptArchiveTable[0], 1), "");
}

TEST_F(ArchiveTest, FolderPrefixesAndPresence) {
  write_archive("vr_scr.vro", {member("S", "s")});
  // The voice archives are looked up as vr_cv, then vr_cv2 to vr_cv10, in slots 0 to 9. The
  // picture archives vr_pg, vr_pg2 and on go in row 1, so vr_pg3 is slot 2.
  for (const char* f : {"vr_cv.vro", "vr_cv2.vro", "vr_cv10.vro", "vr_cv1.vro", "vr_pg3.vro"})
    ASSERT_TRUE(testsupport::write_file(f, ""));
  ASSERT_EQ(mkdir("vr_cv4", 0700), 0);  // a plain folder does not count
  ASSERT_EQ(LoadArchiveTables(), 0);
  EXPECT_EQ(KitArchivePresence[0][0], 1);
  EXPECT_EQ(KitArchivePresence[0][1], 1);
  EXPECT_EQ(KitArchivePresence[0][9], 1);
  EXPECT_EQ(KitArchivePresence[0][3], 0);
  EXPECT_EQ(KitArchivePresence[1][2], 1);
  EXPECT_EQ(KitArchivePresence[1][0], 0);
  int voices = 0;
  for (int i = 0; i < 10; ++i) voices += KitArchivePresence[0][i];
  EXPECT_EQ(voices, 3);  // "vr_cv1.vro" is never looked at
  // The folder names end in a backslash, and slot 0 carries no number.
  EXPECT_EQ(VoiceArchiveFolders[0], "vr_cv\\");
  EXPECT_EQ(VoiceArchiveFolders[1], "vr_cv2\\");
  EXPECT_EQ(VoiceArchiveFolders[9], "vr_cv10\\");
  EXPECT_EQ(SeArchiveFolders[4], "vr_se5\\");
  EXPECT_EQ(PictureArchiveFolders[0], "vr_pg\\");
}

TEST_F(ArchiveTest, ArchiveFileNamesResolveWithoutRegardToCase) {
  // The file name is upper case, yet it is still found as the script archive.
  write_archive("VR_SCR.VRO", {member("S", "s")});
  EXPECT_EQ(LoadArchiveTables(), 0);
  EXPECT_EQ(ScriptArchiveTable[0].count, 1);
}

TEST_F(ArchiveTest, LookupIgnoresCaseAndFirstDuplicateWins) {
  write_archive("vr_scr.vro", {member("main", "first"), member("MAIN", "second"), member("ep01", "e")});
  ASSERT_EQ(LoadArchiveTables(), 0);
  const ArchiveSlot& s = ScriptArchiveTable[0];
  // Names are stored in upper case. With two names that are equal apart from case, lookup returns
  // the first one, and its data is read.
  EXPECT_EQ(s.names[0], "MAIN");
  EXPECT_EQ(FindArchiveMember(s, "Main"), 0);
  EXPECT_EQ(FindArchiveMember(s, "EP01"), 2);
  EXPECT_EQ(FindArchiveMember(s, "nothing"), -1);
  std::string data;
  ASSERT_TRUE(ReadArchiveMember(s, 0, data));
  EXPECT_EQ(data, "first");
}

TEST_F(ArchiveTest, ScriptFromHighestArchiveAndReadTextBaseForContextZeroOnly) {
  // Body size is at byte 0, code size at byte 4, and the source-line count at byte 12. Together
  // these make a valid one-byte script.
  std::string img(17, '\0');  // a 16-byte header and one code byte
  img[0] = 1;                 // body size 1
  img[4] = 1;                 // code size 1
  write_archive("vr_scr.vro", {member("MAIN", img, 5)});
  std::string img3 = img;
  img3[12] = 3;  // another count of source lines
  // Both archives hold MAIN. The copy in vr_scr3.vro, with tag 40, is the one read.
  write_archive("vr_scr3.vro", {member("X", img, 0), member("MAIN", img3, 40)});
  ASSERT_EQ(LoadArchiveTables(), 0);
  // The sentinel -9 shows that context 1 leaves ReadTextBase alone, while context 0 copies the
  // member's tag into it. A missing script returns 1 and changes nothing.
  ReadTextBase = -9;
  EXPECT_EQ(ReadScriptFromArchives("main", 1), 0);
  EXPECT_EQ(ReadTextBase, -9);
  EXPECT_EQ(ReadScriptFromArchives("main", 0), 0);
  EXPECT_EQ(ReadTextBase, 40);
  EXPECT_EQ(ReadScriptFromArchives("missing", 0), 1);
  EXPECT_EQ(ReadTextBase, 40);
}

TEST_F(ArchiveTest, MemberOutsideItsFileIsAMissingScript) {
  std::string bytes, error;
  ASSERT_TRUE(vtool::BuildEngineArchive({member("MAIN", std::string(40, 'x'), 7)}, ArchiveLayout(), bytes, error));
  // The table still loads (0), but reading the member fails, so the script counts as missing and
  // ReadTextBase keeps 3.
  bytes.resize(bytes.size() - 10);  // the member's data runs past the end
  ASSERT_TRUE(testsupport::write_file("vr_scr.vro", bytes));
  ASSERT_EQ(LoadArchiveTables(), 0);
  ReadTextBase = 3;
  EXPECT_EQ(ReadScriptFromArchives("MAIN", 0), 1);
  EXPECT_EQ(ReadTextBase, 3);
}

TEST_F(ArchiveTest, ScriptArchiveTagsAndLayoutAsTheBuildWritesThem) {
  // Two compiled scripts: a one-letter name with 120 source lines and body 1000, then an
  // eight-letter name: R = 21, the table ends at 58, offsets 58 and 1074, tags 0 and 120.
  std::string a(1016, '\0'), b(20, '\0');
  a[0] = static_cast<char>(1000 & 0xFF);
  a[1] = static_cast<char>(1000 >> 8);
  a[12] = 120;
  b[0] = 4;
  // a plus "tail" is 1020 bytes, but the stored member is 1016. CompiledScriptBytes keeps only the
  // 16-byte header plus the body size given in bytes 0 and 1.
  std::vector<ArchiveMemberInput> ms = {member("A", vtool::CompiledScriptBytes(a + "tail")),
                                        member("ABCDEFGH", vtool::CompiledScriptBytes(b))};
  vtool::AssignScriptTags(ms, 0);
  write_archive("vr_scr.vro", ms);
  ASSERT_EQ(LoadArchiveTables(), 0);
  const ArchiveSlot& s = ScriptArchiveTable[0];
  ASSERT_EQ(s.count, 2);
  EXPECT_EQ(s.offsets[0], 58);
  EXPECT_EQ(s.sizes[0], 1016);
  EXPECT_EQ(s.tags[0], 0);
  EXPECT_EQ(s.offsets[1], 1074);
  EXPECT_EQ(s.tags[1], 120);
  // Each tag is base plus the source lines of the scripts before it, so with base 500 the second
  // script gets 500 + 120.
  vtool::AssignScriptTags(ms, 500);
  EXPECT_EQ(ms[1].tag, 620);
}

TEST_F(ArchiveTest, BgmMemberNames) {
  write_archive("vr_scr.vro", {member("S", "s")});
  // Member names are "M" followed by at least two digits, so 7 finds "M07" and 100 finds "M100".
  // Number 1 has no member and returns 1.
  write_archive("vr_bgm.vro", {member("M00", "z"), member("M07", "s"), member("M100", "h")}, {'N', '1'});
  ASSERT_EQ(LoadArchiveTables(), 0);
  EXPECT_EQ(PlayBgmFromArchive(0), 0);
  EXPECT_EQ(PlayBgmFromArchive(7), 0);
  EXPECT_EQ(PlayBgmFromArchive(100), 0);
  EXPECT_EQ(PlayBgmFromArchive(1), 1);
}

}  // namespace
