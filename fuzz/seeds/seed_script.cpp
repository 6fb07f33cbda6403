// Seeds of the script targets: the demo game's scripts and the script tests' samples, as source
// text (converted to Shift-JIS) and compiled by our compiler; expressions as text and as tokens.
#include <dirent.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/seeds/seed_writers.h"
#include "graphics/effect_objects.h"
#include "platform/sjis.h"
#include "script/script_context.h"
#include "script/script_expr.h"
#include "script_compiler.h"
#include "tool_common.h"

namespace {

struct Source {
  std::string name;
  std::string text;  // Shift-JIS
};

std::vector<Source> script_sources() {
  std::vector<Source> out;
  for (const char* folder : {"/demo/scripts", "/tests/script/samples"}) {
    std::string dir = std::string(VARO_SOURCE_DIR) + folder;
    DIR* d = opendir(dir.c_str());
    if (!d) continue;
    std::vector<std::string> names;
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
      std::string text;
      if (vtool::read_whole_file(dir + "/" + n, text)) out.push_back({n, utf8_to_sjis(text)});
    }
  }
  return out;
}

std::string defs_text() {
  std::string text;
  vtool::read_whole_file(std::string(VARO_SOURCE_DIR) + "/demo/scripts/_DEF.s", text);
  return utf8_to_sjis(text);
}

}  // namespace

std::vector<Seed> make_script_image_seeds() {
  std::vector<Seed> seeds;
  vtool::ScriptCompiler compiler;
  compiler.SetGlobalDefinitions(defs_text());
  for (const Source& s : script_sources()) {
    vtool::CompileOutput out = compiler.CompileScriptSource(s.text);
    if (!out.failed()) seeds.push_back({s.name, out.image});
  }
  return seeds;
}

std::vector<Seed> make_script_compiler_seeds() {
  std::vector<Seed> seeds;
  for (const Source& s : script_sources()) seeds.push_back({s.name, s.text});
  // One seed with the global definitions after the marker line.
  std::vector<Source> all = script_sources();
  for (const Source& s : all)
    if (s.name == "s01_asa.s") seeds.push_back({"with-defs", s.text + "\n#--DEF--\n" + defs_text()});
  return seeds;
}

std::vector<Seed> make_expression_seeds() {
  std::vector<Seed> seeds;
  const char* const texts[] = {
      "V1=1+2*3",      "V2=V1/0",          "D5=$7FFFFFFF+1", "V10>=3 & V2<>4 | F12=1",
      "L99=Q20%7",     "S5=-32768-1",      "B12=[V1]",       "E999=1 && G99<=S999",
      "R3=2147483647*2", "V1=R999%0",
      // what the tokeniser skips or adds without an operator, and assignments that store nothing
      "V3=0x10",       "V1=1e5",           "V9=2>1",         "V5=3 4",
      "(V1=1) && (V2=2) @GO X", "#COL=1 ;note \x82\xa0", "V1=1&V2=2",
  };
  int n = 0;
  for (const char* t : texts) {
    std::string text = t;
    seeds.push_back({"text" + std::to_string(n), std::string(1, '\x01') + text});
    seeds.push_back({"cond" + std::to_string(n), std::string(1, '\x02') + text});
    std::vector<uint8_t> tokens;
    std::vector<std::string> errors;
    CompileExpression(text, tokens, &errors);
    seeds.push_back({"tokens" + std::to_string(n), std::string(1, '\x00') + std::string(tokens.begin(), tokens.end())});
    ++n;
  }
  return seeds;
}

namespace {

// The string table of a demo source compiled by our compiler.
std::vector<std::string> compiled_strings(const std::string& file) {
  std::vector<std::string> out;
  std::string text;
  if (!vtool::read_whole_file(std::string(VARO_SOURCE_DIR) + "/demo/scripts/" + file, text)) return out;
  vtool::ScriptCompiler compiler;
  compiler.SetGlobalDefinitions(defs_text());
  vtool::CompileOutput compiled = compiler.CompileScriptSource(utf8_to_sjis(text));
  ParsedCompiledImage parsed;
  if (compiled.failed() ||
      !ParseCompiledImage(reinterpret_cast<const uint8_t*>(compiled.image.data()), compiled.image.size(), parsed))
    return out;
  return parsed.strings;
}

std::string join(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

}  // namespace

std::vector<Seed> make_sprite_definitions_seeds() {
  return {{"sprset", std::string(1, '\x00') + join(compiled_strings("_sprset.s"))},
          {"bgset", std::string(1, '\x01') + join(compiled_strings("_bgset.s"))}};
}

// The demo's "_MAP" with the name of its map, and a definition of every map type.
std::vector<Seed> make_map_definition_seeds() {
  return {{"machi", "MACHI\n" + join(compiled_strings("_MAP.s"))},
          {"types", "B\n#RULE_MAP_OLD\n:A\nTYPE:0\nGRA:BASE,HOVER,2\nOBJ:V1=1,STAR,5,5\n*,10,10,60,50,0,0\n:B\nTYPE:1\n"
                    "GPARTS:BASE,P1,P2\n10,10,1,12,12,2\n:C\nTYPE:2\nGRA:BASE,HOVER,THIRD,F,0\n1,2,3,4\n:D\nTYPE:3\n"
                    "GRA:BASE,5\n10,10,N,H,D,X\n:E\nTYPE:4\n"}};
}

// The demo's "mapctrl" with the name of its enemy, and a definition with every key and lists
// that reach their limits.
std::vector<Seed> make_battle_definition_seeds() {
  std::string seq = "SEQ";
  for (int i = 0; i < 100; ++i) seq += i % 2 ? ",2" : ",5";
  return {{"suraimu", "SURAIMU\n" + join(compiled_strings("mapctrl.s"))},
          {"every-key", "E\n:VORLAN\nHP,50\nGUARD_TIME,200\nCHG_MAX,100\nCHG,20,10\nATK_POW,5,10,15,20,60\n"
                        "ATK_DAMAGE,A,B,C,D,E\nATK_DAM_TIME,66,66,66,66,66\nCOMBO_POS,10,10\nCOMBO,10,12,15,20,0\n"
                        ":E\nBG,BG\nCHR_L,L1,50,L2,20,L3,0\nCHR_R,R1,70,R2,30,R3,0\nHP,80\nPOW,10,40\nNAME,E\n"
                        "CHR_OFS,1,2,3\nFINISH,1\nATK_MULTI,10,15,20,25,30\nATK_REDUCE,5,5,5,5,5\n"
                        "ATK_DELAY,100,50,200,0,66\nATK_SP,1,1,5\nATK_SP,2,2,10\nATK_SP,3,3,3\n"
                        "ATK_COL,$FF0000,$00FF00,$0000FF,0,0\nATK_ANIM,A1,A2,A3,A4,A5\nATK_DAMAGE,P,Q,R,S,T\n"
                        "ATK_DAMAGE_R,U,V,W,X,Y\nATK_DAM_TIME,99,99,99,99,99\nDAM_L_SE,S1,,,,\nDAM_R_SE,,S2,,,\n"
                        "SEQ,1,2,3,4,5,0\n"},
          {"long-lists", "E\n:VORLAN\nHP,30\nCHG_MAX,0\nCHG,5,5\n:E\nHP,20\nPOW,10,10\nATK_DELAY,0,70,0,0,0\n" + seq +
                             "\nCHR_R,A,90,B,80,C,70,D,60,E,50,F,40,G,30,H,20,I,10,J,5,K,1\n"}};
}

std::vector<Seed> make_system_definitions_seeds() {
  return {{"sys_mes", std::string(1, '\x00') + join(compiled_strings("_sys_mes.s"))},
          {"system", std::string(1, '\x01') + join(compiled_strings("_system.s"))},
          {"system_slots", std::string(1, '\x03') + join(compiled_strings("_system.s"))}};
}

// The demo's effect object definitions ("_object"), with and without the skip variants, and the
// byte programs they compile to.
std::vector<Seed> make_effect_definitions_seeds() {
  const std::string lines = join(compiled_strings("_object.s"));
  return {{"object", std::string(1, '\x00') + lines},
          {"object-skip", std::string(1, '\x01') + lines},
          {"variants", std::string(1, '\x01') + ":A\nGRA_S:SHEET,4,2\nTYPE:ABS2,CONT\nP1,[3,X+1,],H\n:$A\nGRA:A1,A2\n"
                                                  "TABLE1RS:1,2,3\n#1,1,>1,?2,,2000,\n?3>1,RX+8,RY8,D500\n"}};
}

std::vector<Seed> make_effect_machine_seeds() {
  std::vector<Seed> seeds = make_effect_definitions_seeds();
  std::string raw(1, '\x06');  // raw programs, two frame skip ticks
  const std::vector<std::string> lines = compiled_strings("_object.s");
  for (const std::string& l : lines) {
    if (l.empty() || l[0] != ':') continue;
    const ManpuDefinition d = CompileManpuDefinition(lines, l.substr(1), false);
    raw.append(reinterpret_cast<const char*>(d.program.bytes), static_cast<size_t>(d.program.length));
  }
  seeds.push_back({"raw", raw});
  return seeds;
}

// The demo's extras definition file, once per page (the first byte picks the page).
std::vector<Seed> make_view_definitions_seeds() {
  std::string lines = join(compiled_strings("_view.s"));
  return {{"page1", std::string(1, '\x01') + lines}, {"page2", std::string(1, '\x02') + lines},
          {"page3", std::string(1, '\x03') + lines}, {"last", std::string(1, '\x00') + lines},
          {"chara", std::string(1, '\x01') +
                        ":VIEW_0\n{\n}\n:VIEW_1\n{\nTYPE:4\nSET:2\nGRA:ROOM,BG_A,TOWN,BG_B\nAXIS_BTN:0,40,80,200,30,30\n"
                        "CHARA:MINA,#MINA,HARU,#HARU\nSEL_Y:10,40,70,100,20\nSEL_X:0,30,200,20\nCHR_FIX:0,2,0,0\n"
                        "CHR_DARK:0,0,0,128\nTEXTWIN:1,2,3,4\nSCROLL:1\n}\n{\nBODY:A,1,B,2\nFACE:C,EMI\n}\n{\n"
                        "CONDITION:5\nBODY:A,1\n}\n"}};
}

// Message files as a player writes them: CR LF, LF and CR line ends, an empty speaker.
std::vector<Seed> make_message_file_seeds() {
  return {{"crlf", utf8_to_sjis("ミナ\r\nこんにちは。\r\nよろしくね。\r\n")},
          {"lf", utf8_to_sjis("ハル\nひとこと\n")},
          {"cr", utf8_to_sjis("\rだれでもない\r二行目\r三行目\r四行目")}};
}

// The demo's choice tree, read plainly and with FULL, at each level.
std::vector<Seed> make_seltree_seeds() {
  const std::string lines = join(compiled_strings("seltree.s"));
  return {{"level0", std::string("\x00\x00\x00\x00\x00", 5) + lines},
          {"level1_full", std::string("\x01\x01\x00\x00\x00", 5) + lines},
          {"level2", std::string("\x00\x02\x00\x00\x00", 5) + lines},
          {"pages", std::string("\x00\x01\x00\x00\x02", 5) + "PAGE:1,2,3,4\n" + lines + "\n" + lines}};
}

// Message lines of the demo scripts (their texts, with inline tags and names).
std::vector<Seed> make_message_layout_seeds() {
  std::vector<Seed> seeds;
  int n = 0;
  for (const char* file : {"s01_asa.s", "s02_iro.s"}) {
    for (const std::string& s : compiled_strings(file)) {
      if (s.size() < 6) continue;
      seeds.push_back({"line" + std::to_string(n), std::string("\x13\x03", 2) + s});
      if (++n >= 16) return seeds;
    }
  }
  return seeds;
}

// Expanded sprite and face definitions over the target's pictures A, B and C, behind the eight
// settings bytes (anchor, face placement, indent).
std::vector<Seed> make_scene_definitions_seeds() {
  const std::string lines = "#BODY\nA,3,4\nB,1,2\nB\n#WIDE\nC,-10,0\nB,60,40\n#LOST\nNOPE\nB,5,5\n#MIX\nA\nB, 7 ,x\n";
  return {{"anchor0", std::string("\x00\x00\x00\x00\x00\x10\xF0\x01", 8) + lines},
          {"anchor2", std::string("\x02\x32\x50\x01\x01\x20\x05\x00", 8) + lines},
          {"modes", std::string("\x01\xFF\xFF\x02\x02\x80\x7F\x01", 8) + lines}};
}
