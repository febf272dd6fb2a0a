// Arbitrary bytes as the signature database file, loaded through the file class.
#include "core/file_helpers.h"
#include "platform/fake/fake_file_system.h"
#include "signatures/signature_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zefo::FakeFileSystem fs;
  fs.PutFile("C:\\db1.dbC", std::string(reinterpret_cast<const char*>(data), size));
  zefo::FileAccess fa(&fs);
  zefo::SignatureTable table;
  zefo::LoadSignatureDatabase(fa, "C:\\db1.dbC", &table);
  for (int i = 0; i < table.count() && i < 4; ++i) table.Lookup(table.fingerprints()[i]);
  table.Lookup("0");
  return 0;
}
