// PDF documents as the unpacker reads them: every indirect object the file's bytes hold
// (found by its "N G obj" line, so that a broken cross-reference table loses nothing), the
// objects inside object streams, every stream through its filters, the names of embedded
// files from their file specifications, and whether the trailer names an encryption.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "unpack/pdf_filters.h"

namespace zefo {

bool LooksLikePdf(std::string_view head);

// A PDF value: null, boolean, number, string, name, array, dictionary, or reference.
struct PdfValue {
  enum Type { kNull, kBool, kNumber, kString, kName, kArray, kDict, kRef };
  Type type = kNull;
  double number = 0;
  std::string text;  // a string's bytes, a name without its slash
  int ref = 0;       // a reference's object number
  std::vector<PdfValue> items;     // an array's values, a dictionary's values
  std::vector<std::string> keys;   // a dictionary's keys, one for each of its values
  const PdfValue* Get(std::string_view key) const;
};

// Parses one value at *pos of text (moving *pos past it); nesting deeper than a bound ends
// the value where it is.
PdfValue ParsePdfValue(std::string_view text, size_t* pos);

// One stream of the document, decoded.
struct PdfStream {
  int number = 0;
  std::string name;  // the embedded file's name, else empty
  std::string bytes;
  PdfDecoded decoded = PdfDecoded::kWhole;
};

struct PdfOutcome {
  bool encrypted = false;
  bool damaged = false;  // a stream without its end, a filter that failed
  bool cut = false;
  bool stopped = false;
  int streams = 0;
};

// One decoded stream; returns false to stop.
using PdfStreamFn = std::function<bool(const PdfStream& stream)>;

// Reads the document: when it is encrypted nothing is decoded (outcome.encrypted); else every
// stream is given out decoded (at most max bytes each).
PdfOutcome ReadPdf(std::string_view bytes, size_t max, const PdfStreamFn& stream);

}  // namespace zefo
