// Web pages as body signatures of target type 3 (HTML) see them, and the objects a page
// carries: its script blocks and the files in its data: URIs.
//
// NormaliseHtml gives the three normalised texts of a page. Every one is lower-case (ASCII
// letters), and every run of blanks (space, tab, CR, LF, form feed) in it is one space,
// except where a text drops it:
// - nocomment: the page without its comments ("<!--" to "-->"), tags kept; blanks dropped
//   after a tag and at both ends; in a tag none around '=' or before '>'; none at all in
//   script and style blocks; the character references (&amp; &lt; &gt; &quot; &apos;
//   &nbsp; &#N; &#xH;) decoded;
// - notags: the text outside tags, comments, script and style blocks, each tag, comment
//   and character reference one blank (so a page that starts with a tag starts with one),
//   a link's href as written (case kept) between blanks;
// - scripts: the contents of the script blocks, one after another, each ended by a line end.
// A text is empty when the page is larger than its limit (the defaults are the service's:
// 40 MiB for the page, 8 MiB for tag-stripping, 20 MiB for scripts). The signature stage
// asks for these texts of an object it types as HTML and matches target-3 signatures (and
// target-0 ones) on them instead of the raw bytes, and whole-object hashes on each of them.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace zefo {

struct HtmlLimits {
  size_t max_normalise = 40u << 20;
  size_t max_notags = 8u << 20;
  size_t max_scripts = 20u << 20;
};

struct NormalisedHtml {
  std::string nocomment;
  std::string notags;
  std::string scripts;
};

NormalisedHtml NormaliseHtml(std::string_view page, const HtmlLimits& limits = HtmlLimits());

// Each script block of the page: its language as the tag names it (lower-case "vbscript",
// "javascript", ... from language= or type=; empty when it names none) and its text, raw.
// The callback returns false to stop.
using HtmlScriptFn = std::function<bool(const std::string& language, std::string_view text)>;
void ForEachScript(std::string_view page, const HtmlScriptFn& script);

// Each data: URI of the page (in an attribute or a style's url()): its media type and its
// bytes decoded (base64 or %XX), at most max of them. The callback returns false to stop;
// the return says whether some URI could not be decoded whole.
using HtmlDataFn = std::function<bool(const std::string& media_type, std::string_view bytes)>;
bool ForEachDataUri(std::string_view page, size_t max, const HtmlDataFn& data);

}  // namespace zefo
