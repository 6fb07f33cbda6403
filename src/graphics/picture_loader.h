#pragma once
// Pictures by name: PNG files in the kit-format picture folders ("vr_pg\NAME.png", archive or
// plain folder, read through the kit-path file layer) first, then engine-format members of the
// picture archives ("vr_gra*.vro"), higher numbers first.
#include <cstdint>
#include <string>

struct ArchiveSlot;

// A new ARGB soft image of the picture, or -1 when no picture of that name exists (or the name
// would leave the game folder).
int LoadImageByName(const std::string& name);
int LoadImageByNameFlagged(const std::string& name);
// Reports a picture the engine looked for (quietly) and could not load, as LoadImageByName says it
// itself after the place of the command being run, unless a QuietFileReports lives
// (core/debug_log.h): "not found: picture NAME" for one that no archive can hold; as an error, a
// picture that is there but cannot be decoded ("picture vr_pg\NAME.png cannot be decoded (it is
// not a PNG picture, or it is damaged)", "picture NAME (vr_gra.vro) cannot be decoded (it is not a
// picture in the engine's format, or it is damaged)"), one that lies past the end of its archive
// ("picture NAME lies past the end of its archive vr_gra.vro (...)"), and one that an archive
// may hold though its member table cannot be read ("picture NAME: its archive vr_gra.vro is
// damaged", "... is cut short").
void ReportMissingPicture(const std::string& name);
// Loads a PNG (or JPEG/BMP) by kit path into a new ARGB soft image; -1 when it cannot be loaded.
int LoadPngAsSoftImage(const std::string& kit_path);
// 1 when a picture of that name can be shown: a defined "#NAME", any four-character name
// beginning with "S" (a colour), a PNG that loads, or an archive member. Else 0.
int ImageExists(const std::string& name);
// Writes a soft image as a 32-bit BMP (developer build). 0 or -1.
int SaveSoftImageAsBmp(const std::string& file, int image);
// Why DecodeVroImage gave no picture: its bytes were read but do not make a picture of the
// engine's format (a header it cannot take, or packed data that does not decode), or the file
// ended before the bytes its header asks for.
enum VroImageFault { VroImageNoFault = 0, VroImageUndecodable = 1, VroImagePastFileEnd = 2 };
// Decodes an engine-format picture from an open file (platform handle) positioned at its first
// byte, reading at most limit bytes. A new ARGB soft image, or -1 (fault, when given, then says
// why; VroImageNoFault when the soft image could not be made).
int DecodeVroImage(int file, int64_t limit, VroImageFault* fault = nullptr);
// Decodes member index of a picture archive as a picture is loaded by name: from its first byte,
// as far as its header asks, bounded by the end of the file (not by the size its table gives). A
// new ARGB soft image, or -1 as DecodeVroImage says (fault stays as it was when the file does not
// open or the member does not begin inside it).
int LoadPictureArchiveMember(const ArchiveSlot& slot, int index, VroImageFault* fault = nullptr);

// The picture-name hook: the name upper-cased and passed through the sprite variants; "" stays
// "". The kind (1 background, 2 sprites, 3 face) is not used.
std::string MapPictureName(int kind, const std::string& name);
