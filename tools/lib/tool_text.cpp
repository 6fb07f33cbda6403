#include "tool_text.h"

#include "platform/sjis.h"

namespace vtool {

bool utf8_to_cp932(const std::string& utf8, std::string& out) { return utf8_to_sjis_strict(utf8, out); }

std::string cp932_to_utf8(const std::string& sjis) { return sjis_to_utf8(sjis); }

}  // namespace vtool
