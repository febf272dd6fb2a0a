// The maintainer's authoring tool (the frIcon window): the sample fingerprint of a file, and
// the quarantine transformation of a file in either direction into another file.
#pragma once

#include <string>

#include "core/file_access.h"

namespace zefo {

struct AuthoringToolView {
  std::string text1 = "Note : ini Untuk Lokasi Folder Dimana mau di Hast cheksum atau mau di Enprypt";
  std::string text2 = "Note : Ini Hast Untuk Checksum";
  std::string text3 = "Note : Ini Untuk File Output Enprypt";
  std::string text4 = "Note : Untuk Output Decripty";
};

constexpr char kGetChecksum[] = "Get Cheksum";
constexpr char kEncrypt[] = "Enpryp";
constexpr char kDecrypt[] = "Descripty";

// The boxes hold machine paths; resolve maps what the user typed (a host path, say) to one.
class AuthoringTool {
 public:
  explicit AuthoringTool(FileAccess* files) : files_(files) {}

  AuthoringToolView& view() { return view_; }

  // Command1: the sample fingerprint of the file in Text1 into Text2 (empty when it cannot
  // be opened).
  void ClickGetChecksum();
  // Command2 / Command3: Text1 transformed into the file named by Text3 / Text4; nothing
  // when the input does not exist.
  void ClickEncrypt();
  void ClickDecrypt();

 private:
  FileAccess* files_;
  AuthoringToolView view_;
};

}  // namespace zefo
