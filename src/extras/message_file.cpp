// The message file of the character viewer (see message_file.h).
#include "extras/message_file.h"

#include "core/engine_config.h"
#include "graphics/message_layout.h"
#include "graphics/text_page.h"
#include "graphics/text_renderers.h"
#include "graphics/text_window.h"
#include "platform/files.h"
#include "platform/graph.h"
#include "platform/sjis.h"
#include "platform/soft_image.h"

// The one state shared by the poll, the name drawing and the character viewer's close. A stamp of
// 0 means no file is shown, and -1 in a handle means nothing is allocated.
MessageFileState MessageFile;

namespace {

// Built once on first use, in the Shift-JIS form that the file functions are given.
const std::string& file_name() {
  static const std::string s = utf8_to_sjis("メッセージ.txt");
  return s;
}
// A full-width space; it stands in as the speaker when the file's first line is empty, so the
// plate still gets a name.
const std::string& blank() {
  static const std::string s = utf8_to_sjis("　");
  return s;
}

// Shown when there is no message file: a title on the plate and two lines saying where to put the
// file. Setting stamp back to 0 lets the per-frame poll pick up any file that appears later, since
// any readable file time is then newer.
void show_explanation() {
  MessageFileState& m = MessageFile;
  const std::string title = utf8_to_sjis("メッセージ機能の説明");
  m.lines.clear();
  ShowNamePlate(title, -1);
  m.lines.push_back(utf8_to_sjis("インストールフォルダに以下のファイルを作成すると"));
  m.lines.push_back(utf8_to_sjis("『メッセージ．ＴＸＴ 』の内容が表示されます。"));
  ShowCharaViewName(title, -1);
  ShowTextPageInstant(-1, m.lines);
  m.stamp = 0;
}

}  // namespace

std::vector<std::string> SplitMessageFile(const std::string& bytes) {
  std::vector<std::string> out;
  std::string line;
  // Example: "a\r\nb\rc\n" gives a, b, c. An empty line between two breaks gives an empty string,
  // and a trailing break adds no extra line.
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r' || c == '\n') {
      out.push_back(line);
      line.clear();
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  // Only a last line without a break is added here, and only when it is not empty.
  if (!line.empty()) out.push_back(line);
  return out;
}

bool ParseMessageFile(const std::vector<std::string>& lines, std::string& speaker, std::vector<std::string>& message) {
  message.clear();
  speaker.clear();
  if (lines.empty()) return false;
  speaker = lines[0].empty() ? blank() : lines[0];
  for (size_t i = 1; i < lines.size() && i <= 2; ++i) message.push_back(lines[i]);
  return true;
}

void PollMessageFile(int mode) {
  MessageFileState& m = MessageFile;
  int64_t stamp = 0;
  // A file whose time cannot be read counts as missing. In mode 1 the file is read again only when
  // its time is strictly newer than the one shown; mode 0 always reads it.
  if (file_exists(file_name()) && get_file_time(file_name(), &stamp) == 0) {
    if (mode != 0 && m.stamp >= stamp) return;
    m.stamp = stamp;
    std::string bytes;
    // A failed read leaves bytes empty, which splits to no lines and ends in a blank name plate.
    if (read_whole_file(file_name(), bytes, PATH_ENGINE, kMessageFileMaxBytes) != 0) bytes.clear();
    // The file is the player's Shift-JIS text: its IBM-extension codes have no glyph cells, their
    // equals do.
    m.lines = SplitMessageFile(sjis_nec_forms(bytes));
    std::string speaker;
    std::vector<std::string> message;
    if (ParseMessageFile(m.lines, speaker, message)) {
      ShowCharaViewName(speaker, -1);
      // m.lines first holds the whole file, then only the message lines that go to the text page.
      m.lines = message;
      ShowTextPageInstant(-1, m.lines);
    } else {
      ShowNamePlate(blank(), -1);
    }
    return;
  }
  // Without a file, the explanation is shown when a page opens or when a file shown before has
  // gone. In mode 1 with stamp 0 nothing is redrawn, so it is not rebuilt every frame.
  if (mode == 0 || m.stamp != 0) show_explanation();
}

void ShowCharaViewName(const std::string& name, int colour) {
  MessageFileState& m = MessageFile;
  // The soft image is made once, sized from the text-window layout and the plate height with at
  // least 1 by 1, and it is reused for every name.
  if (m.name_image < 0) {
    int w = EngineConfig.TextWindowLayout[8], h = EngineConfig.NamePlateImageSize[1];
    m.name_image = make_soft_image_argb(w > 0 ? w : 1, h > 0 ? h : 1);
  }
  if (m.name_image < 0) return;
  fill_soft_image(m.name_image, 0, 0, 0, 0);
  // An empty name clears the image and turns the plate off; the previous name graph is left as it
  // is.
  if (name.empty()) {
    NamePlateState = 0;
    return;
  }
  const int p = EngineConfig.TextWindowLayout[0];
  int x = 0;
  if (EngineConfig.NamePlateCentred)
    x = EngineConfig.NamePlateImageSize[0] / 2 - static_cast<int>(name.size()) * p / 4 - p / 2;
  DrawColorTextToSoftImage(name, x, 0, p, m.name_image, colour == -1 ? 0xFFFFFFFFu : static_cast<uint32_t>(colour));
  NamePlateState = 1;
  // The graph is made again from the image after each drawing, and the previous graph is deleted
  // first.
  if (m.name_graph >= 0) delete_graph(m.name_graph);
  m.name_graph = make_graph_from_soft_image(m.name_image);
}

void ResetMessageFileState() {
  MessageFileState& m = MessageFile;
  if (m.name_graph >= 0) delete_graph(m.name_graph);
  if (m.name_image >= 0) delete_soft_image(m.name_image);
  // The handles are freed before the struct goes back to its defaults, so neither is lost.
  m = MessageFileState();
}
