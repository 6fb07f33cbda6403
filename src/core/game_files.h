#pragma once
// The files of a game folder that the engine reads and writes, and the check every program makes
// before it writes an output: that the output is none of the files the program reads, nor one of
// the game's own where the program runs in a game folder.
#include <string>
#include <vector>

// A file a program reads, or one of the game's, and what it is to the program ("the description",
// "an archive of the game").
struct RoleFile {
  std::string path;  // OS path (UTF-8)
  std::string role;
};

// Whether output is one of files: the same file by device and inode, so through hard and
// symbolic links too (writing it would destroy what is read). "NAME is both ROLE and OUTPUT_ROLE"
// when both are named alike, else "OUTPUT, OUTPUT_ROLE, is the same file as FILE, ROLE"; empty
// when it is none of them (or is not there yet).
std::string SameFileAs(const std::string& output, const std::vector<RoleFile>& files, const std::string& output_role);

// The game's files that are there in folder (an OS path; "." the current folder), each path
// beginning with the folder unless it is ".": every archive the engine may open (the script
// archives vr_scr.vro .. vr_scr3.vro, the picture archives vr_gra.vro .. vr_gra10.vro, the music
// archive vr_bgm.vro, and the kit-format archives of voices vr_cv.vro .. vr_cv10.vro, effects
// vr_se.vro .. vr_se3.vro, PNG pictures vr_pg.vro .. vr_pg10.vro, frames vr_jpg.vro, music
// vr_ogm.vro and movies vr_anim.vro) and, where a kit-format archive is a plain folder of that
// name, every file in it; the settings file _CONFIG.VRO, the glyph file _FONTSET.VRO, every file
// of the save folder, the logs, the message file and PANIC.BMP. Names are matched as the engine
// matches them, without regard to ASCII letter case.
std::vector<RoleFile> ListGameFiles(const std::string& folder);

// The places in folder where the engine writes whether its file is there yet or not: the save
// folder, the glyph file and the logs. For an output that a write would put there (links followed
// as the writers follow them): "OUTPUT, OUTPUT_ROLE, is in the game's save folder, where the
// engine writes" or "OUTPUT, OUTPUT_ROLE, is where the engine writes ROLE"; else empty.
std::string WhereTheEngineWrites(const std::string& output, const std::string& folder,
                                 const std::string& output_role);
