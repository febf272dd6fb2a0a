#include "unpack/html_normalise.h"

#include <cstdlib>

#include "unpack/mime_codecs.h"

namespace zefo {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }
char LowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Whether text at i starts with word, ASCII letters without case.
bool AtWord(std::string_view text, size_t i, std::string_view word) {
  if (text.size() - std::min(i, text.size()) < word.size()) return false;
  for (size_t k = 0; k < word.size(); ++k) {
    if (LowerChar(text[i + k]) != word[k]) return false;
  }
  return true;
}

// The first place at or after from where word starts, without case; npos when none.
size_t FindWord(std::string_view text, size_t from, std::string_view word) {
  while (from < text.size()) {
    const size_t lt = text.find(word[0], from);
    const size_t up = word[0] >= 'a' && word[0] <= 'z' ? text.find(static_cast<char>(word[0] - 32), from)
                                                        : std::string_view::npos;
    const size_t at = std::min(lt, up);
    if (at == std::string_view::npos) return at;
    if (AtWord(text, at, word)) return at;
    from = at + 1;
  }
  return std::string_view::npos;
}

// Appends lower-case text with every run of blanks as one space.
class Squeezed {
 public:
  explicit Squeezed(std::string* out) : out_(out) {}
  void Put(char c) {
    if (IsBlank(c)) {
      if (!blank_ && !out_->empty()) out_->push_back(' ');
      blank_ = true;
      return;
    }
    blank_ = false;
    out_->push_back(LowerChar(c));
  }
  void Put(std::string_view s) {
    for (char c : s) Put(c);
  }
  void Utf8(uint32_t u) {
    if (u == 0xA0) u = ' ';
    if (u < 0x80) {
      Put(static_cast<char>(u));
      return;
    }
    blank_ = false;
    if (u < 0x800) {
      out_->push_back(static_cast<char>(0xC0 | u >> 6));
      out_->push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else if (u < 0x10000) {
      out_->push_back(static_cast<char>(0xE0 | u >> 12));
      out_->push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
      out_->push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else if (u < 0x110000) {
      out_->push_back(static_cast<char>(0xF0 | u >> 18));
      out_->push_back(static_cast<char>(0x80 | ((u >> 12) & 0x3F)));
      out_->push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
      out_->push_back(static_cast<char>(0x80 | (u & 0x3F)));
    }
  }

 private:
  std::string* out_;
  bool blank_ = false;
};

// A character reference at text[i] ('&'): its code point and length; false when there is none.
bool Reference(std::string_view text, size_t i, uint32_t* code, size_t* length) {
  const size_t semi = text.find(';', i + 1);
  if (semi == std::string_view::npos || semi - i > 12) return false;
  const std::string_view body = text.substr(i + 1, semi - i - 1);
  *length = semi - i + 1;
  if (body.size() >= 2 && body[0] == '#') {
    const bool hex = body[1] == 'x' || body[1] == 'X';
    const std::string digits(body.substr(hex ? 2 : 1));
    if (digits.empty()) return false;
    char* end = nullptr;
    const unsigned long v = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
    if (*end != '\0' || v > 0x10FFFF) return false;
    *code = static_cast<uint32_t>(v);
    return true;
  }
  static constexpr std::pair<std::string_view, uint32_t> kNamed[] = {
      {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", 0xA0}};
  for (const auto& [name, value] : kNamed) {
    if (body.size() == name.size() && AtWord(body, 0, name)) {
      *code = value;
      return true;
    }
  }
  return false;
}

// The end of the tag that starts at i ('<'): the index after its '>', quotes respected.
size_t TagEnd(std::string_view text, size_t i) {
  char quote = 0;
  for (size_t k = i + 1; k < text.size(); ++k) {
    const char c = text[k];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      // A quote opens only as an attribute's value.
      if (k > 0 && (text[k - 1] == '=' || IsBlank(text[k - 1]))) quote = c;
    } else if (c == '>') {
      return k + 1;
    }
  }
  return text.size();
}

// A tag's attribute value (lower-case name), quoted or plain; lower-cased unless keep_case.
std::string Attribute(std::string_view tag, std::string_view name, bool keep_case = false) {
  for (size_t at = FindWord(tag, 1, name); at != std::string_view::npos; at = FindWord(tag, at + 1, name)) {
    if (!IsBlank(tag[at - 1])) continue;
    size_t k = at + name.size();
    while (k < tag.size() && IsBlank(tag[k])) ++k;
    if (k >= tag.size() || tag[k] != '=') continue;
    ++k;
    while (k < tag.size() && IsBlank(tag[k])) ++k;
    std::string value;
    if (k < tag.size() && (tag[k] == '"' || tag[k] == '\'')) {
      const char q = tag[k++];
      for (; k < tag.size() && tag[k] != q; ++k) value.push_back(keep_case ? tag[k] : LowerChar(tag[k]));
    } else {
      for (; k < tag.size() && !IsBlank(tag[k]) && tag[k] != '>'; ++k) {
        value.push_back(keep_case ? tag[k] : LowerChar(tag[k]));
      }
    }
    return value;
  }
  return std::string();
}

// A script or style block's tag at i: its name's length when the tag opens one.
bool OpensBlock(std::string_view text, size_t i, std::string_view name) {
  return AtWord(text, i + 1, name) && i + 1 + name.size() < text.size() &&
         (IsBlank(text[i + 1 + name.size()]) || text[i + 1 + name.size()] == '>');
}

int Percent(std::string_view s, size_t i) {
  const auto hex = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  if (i + 2 >= s.size()) return -1;
  const int a = hex(s[i + 1]), b = hex(s[i + 2]);
  return a < 0 || b < 0 ? -1 : a * 16 + b;
}

}  // namespace

namespace {

// The page without its comments as body signatures see it: blanks squeezed, dropped after a
// tag and at the ends; tags lower-case with no blanks around '=' or before '>'; script and
// style blocks without any blank; character references decoded.
class TagText {
 public:
  explicit TagText(std::string* out) : out_(out) {}
  void Blank() { blank_ = true; }
  void Text(char c) {
    Separate();
    out_->push_back(LowerChar(c));
    after_tag_ = false;
  }
  void Code(uint32_t u) {
    if (u < 0x100) {
      Text(static_cast<char>(u));
      return;
    }
    Separate();
    Squeezed(out_).Utf8(u);
    after_tag_ = false;
  }
  void Tag(std::string_view tag) {
    Separate();
    char quote = 0;
    bool blank = false, after_equals = false;
    for (char c : tag) {
      if (quote) {
        if (c == quote) quote = 0;
        out_->push_back(LowerChar(c));
        continue;
      }
      if (IsBlank(c)) {
        blank = true;
        continue;
      }
      if (blank && !after_equals && c != '=' && c != '>') out_->push_back(' ');
      blank = false;
      after_equals = c == '=';
      if (c == '"' || c == '\'') quote = c;
      out_->push_back(LowerChar(c));
    }
    after_tag_ = true;
  }
  void Block(std::string_view body) {
    for (char c : body) {
      if (!IsBlank(c)) out_->push_back(LowerChar(c));
    }
  }

 private:
  void Separate() {
    if (blank_ && !after_tag_ && !out_->empty()) out_->push_back(' ');
    blank_ = false;
  }
  std::string* out_;
  bool blank_ = false;
  bool after_tag_ = false;
};

// The length of something shaped like a character reference at text[i] ('&'): a name or
// number and ';'; 0 when there is none.
size_t ReferenceShape(std::string_view text, size_t i) {
  size_t k = i + 1;
  while (k < text.size() && k - i <= 12 && (IsLetter(text[k]) || (text[k] >= '0' && text[k] <= '9') || text[k] == '#')) {
    ++k;
  }
  return k > i + 1 && k < text.size() && text[k] == ';' ? k - i + 1 : 0;
}

}  // namespace

NormalisedHtml NormaliseHtml(std::string_view page, const HtmlLimits& limits) {
  NormalisedHtml out;
  if (page.size() > limits.max_normalise) return out;
  const bool tags_too = page.size() <= limits.max_notags;
  const bool scripts_too = page.size() <= limits.max_scripts;
  TagText nocomment(&out.nocomment);
  std::string notags_text;
  Squeezed notags(&notags_text);
  bool notags_blank = false;  // a blank owed to the tag-stripped text (it keeps a leading one)
  // Puts c in the tag-stripped text, lower-cased unless keep_case.
  const auto notags_put = [&](char c, bool keep_case = false) {
    if (IsBlank(c)) {
      notags_blank = true;
      return;
    }
    if (notags_blank) notags_text.push_back(' ');
    notags_blank = false;
    if (keep_case) notags_text.push_back(c);
    else notags.Put(c);
  };
  size_t i = 0;
  while (i < page.size()) {
    const char c = page[i];
    if (c == '<' && page.compare(i, 4, "<!--") == 0) {
      const size_t end = page.find("-->", i + 4);
      i = end == std::string_view::npos ? page.size() : end + 3;
      if (tags_too) notags_put(' ');
      continue;
    }
    if (c == '<' && i + 1 < page.size() && (IsLetter(page[i + 1]) || page[i + 1] == '/' || page[i + 1] == '!' ||
                                            page[i + 1] == '?')) {
      const size_t end = TagEnd(page, i);
      nocomment.Tag(page.substr(i, end - i));
      if (tags_too) {
        notags_put(' ');
        // A link's target shows in the text as written.
        if (OpensBlock(page, i, "a")) {
          for (char h : Attribute(page.substr(i, end - i), "href", true)) notags_put(h, true);
          notags_put(' ');
        }
      }
      const bool script = OpensBlock(page, i, "script");
      const bool style = !script && OpensBlock(page, i, "style");
      i = end;
      if (script || style) {
        // The block's text, to its closing tag.
        size_t close = FindWord(page, i, script ? "</script" : "</style");
        if (close == std::string_view::npos) close = page.size();
        const std::string_view body = page.substr(i, close - i);
        nocomment.Block(body);
        if (script && scripts_too) {
          Squeezed s(&out.scripts);
          s.Put(body);
          out.scripts.push_back('\n');
        }
        i = close;
      }
      continue;
    }
    uint32_t code;
    size_t length;
    if (c == '&' && Reference(page, i, &code, &length)) {
      nocomment.Code(code);
      if (tags_too) notags_put(' ');
      i += length;
      continue;
    }
    if (IsBlank(c)) {
      nocomment.Blank();
    } else {
      nocomment.Text(c);
    }
    if (tags_too) {
      if (c == '&' && (length = ReferenceShape(page, i)) != 0) {
        notags_put(' ');
        for (size_t k = 1; k < length; ++k) nocomment.Text(page[i + k]);
        i += length;
        continue;
      }
      notags_put(c);
    }
    ++i;
  }
  if (notags_blank) notags_text.push_back(' ');
  out.notags = std::move(notags_text);
  return out;
}

void ForEachScript(std::string_view page, const HtmlScriptFn& script) {
  size_t pos = 0;
  while ((pos = FindWord(page, pos, "<script")) != std::string_view::npos) {
    if (!OpensBlock(page, pos, "script")) {
      pos += 7;
      continue;
    }
    const size_t end = TagEnd(page, pos);
    const std::string_view tag = page.substr(pos, end - pos);
    std::string language = Attribute(tag, "language");
    if (language.empty()) {
      language = Attribute(tag, "type");
      if (const size_t slash = language.find('/'); slash != std::string::npos) language = language.substr(slash + 1);
    }
    size_t close = FindWord(page, end, "</script");
    if (close == std::string_view::npos) close = page.size();
    if (close > end && !script(language, page.substr(end, close - end))) return;
    pos = close;
  }
}

bool ForEachDataUri(std::string_view page, size_t max, const HtmlDataFn& data) {
  bool whole = true;
  size_t pos = 0;
  while ((pos = FindWord(page, pos, "data:")) != std::string_view::npos) {
    const size_t at = pos;
    pos += 5;
    // A URI starts an attribute's value or a url(): a quote, '=', '(' or a blank before it.
    const char before = at > 0 ? page[at - 1] : ' ';
    if (before != '"' && before != '\'' && before != '=' && before != '(' && !IsBlank(before)) continue;
    constexpr size_t kMaxHeader = 256;  // a media type and its parameters
    size_t comma = page.substr(pos, kMaxHeader + 1).find(',');
    if (comma == std::string_view::npos) continue;
    comma += pos;
    const std::string_view header = page.substr(pos, comma - pos);
    if (header.find_first_of("\"'<> \t\r\n") != std::string_view::npos) continue;
    // The data runs to the quote that opened it, else to a blank, '>' or ')'.
    size_t end = comma + 1;
    const bool quoted = before == '"' || before == '\'';
    while (end < page.size()) {
      const char c = page[end];
      if (quoted ? c == before : (IsBlank(c) || c == '>' || c == ')' || c == '"' || c == '\'')) break;
      ++end;
    }
    if (quoted && end == page.size()) whole = false;  // the page ends inside the URI
    const std::string_view body = page.substr(comma + 1, end - comma - 1);
    pos = end;
    std::string media;
    for (char c : header.substr(0, header.find(';'))) media.push_back(LowerChar(c));
    const bool base64 = FindWord(header, 0, ";base64") != std::string_view::npos;
    std::string bytes;
    // %XX escapes first (a base64 body may carry them too), then base64.
    std::string unescaped;
    for (size_t k = 0; k < body.size(); ++k) {
      const int v = body[k] == '%' ? Percent(body, k) : -1;
      if (v >= 0) {
        unescaped.push_back(static_cast<char>(v));
        k += 2;
      } else {
        unescaped.push_back(body[k]);
      }
      if (!base64 && unescaped.size() > max) break;
    }
    if (base64) {
      if (DecodeBase64(unescaped, max, &bytes) != Decoded::kWhole) whole = false;
    } else {
      bytes.swap(unescaped);
    }
    if (bytes.empty()) continue;
    if (!data(media, bytes)) break;
  }
  return whole;
}

}  // namespace zefo
