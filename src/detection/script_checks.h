// Keyword rules for scripts, batch files and HTML pages with embedded VBScript.
#pragma once

#include <string>

#include "core/file_access.h"
#include "core/walk_memo.h"
#include "detection/detection_record.h"

namespace zefo {

struct ScriptCheckInput {
  FileAccess* files;
  std::string path;       // used for the extension and name tests only
  int32_t handle;         // the content is read through it
  int32_t size;
  bool is_executable_image;
  YieldHook yield;
  WalkMemo* walk = nullptr;  // the walk's answers about drive roots; none: asked per file
};

// A hit sets *name to "Malware Script", "Gen-ScriptVirut" or "Gen-ScriptVirut[VBS]".
bool CheckScript(const ScriptCheckInput& in, std::string* name);

enum class HtmlVerdict { kNoHit, kHit, kFailed };

// The embedded script is extracted in memory and the script rules are run with the path
// app_folder\tmp\tmp.vbs and the page's own content. kFailed: the end marker is missing or
// the script would be shorter than nothing; the file's checks end without a row.
HtmlVerdict CheckHtml(const ScriptCheckInput& page, const std::string& app_folder, std::string* script_text);

}  // namespace zefo
