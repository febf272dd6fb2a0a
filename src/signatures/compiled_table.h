// A compiled copy of the signature database in a cache folder, so that a start reads one
// small checked file instead of decoding the container and splitting its text. The copy is
// keyed by the database's identity (its path and the file's device, inode, size and times)
// and checked before use: magic, version, length, checksum, then every record's bounds. A
// copy that is missing, stale, damaged or foreign is made again from the database; one that
// cannot be written only costs the next start the full load. The copy is outside input like
// any file in the cache: nothing it says is used before it has been checked.
#pragma once

#include <string>
#include <string_view>

#include "core/file_access.h"
#include "signatures/signature_table.h"

namespace zefo {

// The compiled form of a table, for a database of that source identity.
std::string CompileSignatureTable(const SignatureTable& table, uint64_t source_identity);
// The table a compiled form holds; false when the bytes are not a complete, intact compiled
// form made for that source identity.
bool ReadCompiledSignatureTable(std::string_view bytes, uint64_t source_identity, SignatureTable* table);

// The checksum a compiled form must carry, computed over its bytes (0 when too short to
// hold one).
uint64_t CompiledTableChecksum(std::string_view bytes);

// Where the compiled copy of the database at a host path lives in a cache folder.
std::string CompiledTablePath(const std::string& cache_folder, const std::string& database_host_path);

// LoadSignatureDatabase through the compiled copy at cache_path (a host path): the copy when
// it is intact and made from the database as it is now, else the database itself, whose
// compiled form then replaces the copy. The database's identity must be one the kernel keeps
// (FileIdentity::trusted_times), else the copy is neither read nor written. An empty
// cache_path is LoadSignatureDatabase.
bool LoadSignatureDatabaseCached(FileAccess& fa, const std::string& path, const std::string& cache_path,
                                 SignatureTable* table);

}  // namespace zefo
