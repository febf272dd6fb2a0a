/*
 * Runs the authoring tool's three buttons over the FileAccess given at construction.
 * Fingerprinting opens Text1 by handle and closes it again, while encrypting and decrypting copy
 * Text1 into another file only when Text1 exists.
 */
#include "app/authoring_tool.h"

#include "core/file_helpers.h"
#include "remedy/quarantine_store.h"
#include "signatures/fingerprint.h"

namespace zefo {

void AuthoringTool::ClickGetChecksum() {
  // A zero handle means the open failed, so Text2 is cleared and no close is attempted.
  const int32_t h = OpenFileForRead(*files_, view_.text1);
  view_.text2 = h ? SampleFingerprint(*files_, h) : std::string();
  if (h) CloseFile(*files_, h);
}

void AuthoringTool::ClickEncrypt() {
  if (FileExists(*files_->fs(), view_.text1)) EncodeFileCopy(*files_, view_.text1, view_.text3);
}

void AuthoringTool::ClickDecrypt() {
  if (FileExists(*files_->fs(), view_.text1)) DecodeFileCopy(*files_, view_.text1, view_.text4);
}

}  // namespace zefo
