// One kind of container the unpacker opens: an archive, a compressed stream, a mail, a
// document. A container is told by its bytes, never by its name alone, and hands out every
// object it holds through the stage context, which puts each through the stages for inner
// objects (where a container inside is opened again) and keeps the file's limits.
//
// Containers are shared by every thread of a scan: their methods are const and keep their
// state in the call.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "core/scan_stage.h"

namespace zefo {

// How many leading bytes a container is recognised from.
constexpr size_t kRecogniseBytes = 4096;

class Container {
 public:
  virtual ~Container() = default;
  // A short name of the kind ("tar", "gzip", "mime", "ole2", ...).
  virtual const char* name() const = 0;
  // Archives and compressors are opened only while archives are scanned (the "scan archives"
  // setting); mail and documents always.
  virtual bool is_archive() const = 0;
  // Whether the object is of this kind. head: its first bytes (up to kRecogniseBytes); the
  // object's name and kind may settle what the bytes leave open.
  virtual bool Recognise(std::string_view head, const ScanObject& object) const = 0;
  // Hands out what the object holds; marks it not fully scanned with a reason where a part
  // cannot be read (Encrypted, Damaged, Unsupported, a limit).
  virtual void Open(const ScanObject& object, StageContext& context) const = 0;
};

using ContainerList = std::vector<std::unique_ptr<const Container>>;

// The archives and compressors (archive_containers.cc).
ContainerList ArchiveContainers();
// Mail, documents and web pages (document_containers.cc).
ContainerList DocumentContainers();

}  // namespace zefo
