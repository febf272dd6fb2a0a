#!/usr/bin/env python3
"""The signature stage against real clamscan on the same databases and files: every row of
the table is a signature and a harmless sample; both programs scan every sample with all the
signatures (all-match) and must name the same signatures for each file."""
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

CLI = os.path.abspath(sys.argv[1])
SOURCE = os.path.abspath(sys.argv[2])
del sys.argv[1:3]
sys.path.insert(0, os.path.join(SOURCE, "tests", "fixtures"))
import make_signature_samples as samples  # noqa: E402

CLAMSCAN = shutil.which("clamscan")

PE = samples.pe32()
ELF = samples.elf64()
MACHO = samples.macho64()
TEXT = b"Hello World\tAGAIN\n\n  zefo   Text Sample  \nEnd of lines.\n"
BIN = b"\x00\x01\x02BINARY-ZEFO\x00\xff" + bytes(range(256)) + b"tail-of-binary-zefo"
MARK = b"\x00\x10" + b"zefo-offset-mark" + b"\x00" * 40 + b"zefo-tail-mark\x00\x00"
h = lambda data: data.hex()


def md5(d):
    return hashlib.md5(d).hexdigest()


def sha1(d):
    return hashlib.sha1(d).hexdigest()


def sha256(d):
    return hashlib.sha256(d).hexdigest()


MACRO = b"Attribute VB_Name = \"Module1\"\r\nSub AutoOpen()\r\n  MsgBox \"ZEFO-MACRO-SIGN\"\r\nEnd Sub\r\n"
DOC = samples.word_with_macro(b"ZEFO-OLE2-STREAM", MACRO)
ZIPPED_DOC = samples.zipped({"inner.doc": samples.word_with_macro(b"ZEFO-ZIPPED-OLE2", MACRO)})
SPLIT = samples.compound_split_stream(b"ZEFO-SPLIT-STREAM-MARK")
PAGE = samples.web_page()
PAGE_NOTAGS = b" zefo page zefo body-text here "  # the page's text without tags, as clamscan hashes it
PAGE_NOCOMMENT = (b"<html><head><title>zefo page</title></head><body><p>zefo body-text here</p>"
                  b"<script>vars=\"zefo-script-mark\";</script></body></html>")
MAIL = samples.mail()
MBOX = samples.mail(mbox=True)
FORWARD = samples.mail_forwarding(b"From: In <in@example.com>\nTo: Out <out@example.com>\n"
                                  b"Subject: Inner ZEFO-INNER-MAIL\n\nInner body.\n")
BYTES = b"xxMARK\x00\x01zz....MARK\x12\x34zz....NUM:1234;HEX:1aF0;AUT:0x1F;"
SEC1 = samples.pe_section(PE, 1)
IMPORTS = b"kernel32.exitprocess,kernel32.gettickcount,user32.messageboxa"

# (row, database extension, line with NAME for the signature's name, sample bytes, found)
TABLE = [
    # Hashes of the whole object: the three kinds, sizes and '*'.
    ("hash_md5", "hdb", md5(BIN) + ":%d:NAME" % len(BIN), BIN, True),
    ("hash_sha1", "hdb", sha1(BIN) + ":%d:NAME" % len(BIN), BIN, True),
    ("hash_sha256", "hsb", sha256(BIN) + ":%d:NAME" % len(BIN), BIN, True),
    ("hash_md5_in_hsb", "hsb", md5(TEXT) + ":%d:NAME" % len(TEXT), TEXT, True),
    ("hash_wrong_size", "hdb", md5(MARK) + ":%d:NAME" % (len(MARK) + 1), MARK, False),
    ("hash_any_size", "hdb", md5(MARK) + ":*:NAME:73", MARK, True),
    ("hash_upper", "hdb", md5(ELF).upper() + ":%d:NAME" % len(ELF), ELF, True),
    ("hash_level_above", "hdb", sha1(ELF) + ":%d:NAME:217" % len(ELF), ELF, False),
    ("hash_level_range", "hdb", sha256(ELF) + ":%d:NAME:1:216" % len(ELF), ELF, True),
    # PE sections and imports.
    ("section_md5", "mdb", "%d:%s:NAME" % (len(SEC1), md5(SEC1)), PE, True),
    ("section_sha256", "msb", "%d:%s:NAME" % (len(SEC1), sha256(SEC1)), PE, True),
    ("section_any_size", "mdb", "*:%s:NAME:73" % md5(samples.pe_section(PE, 2)), PE, True),
    ("import_hash", "imp", "%s:%d:NAME" % (md5(IMPORTS), len(IMPORTS)), PE, True),
    # Body signatures: wildcards.
    ("body_plain", "ndb", "NAME:0:*:" + h(b"BINARY-ZEFO"), BIN, True),
    ("body_any_byte", "ndb", "NAME:0:*:" + h(b"BINARY") + "??" + h(b"ZEFO"), BIN, True),
    ("body_high_nibble", "ndb", "NAME:0:*:" + h(b"BINAR") + "5?" + h(b"-ZEFO"), BIN, True),
    ("body_low_nibble", "ndb", "NAME:0:*:" + h(b"BINAR") + "?9" + h(b"-ZEFO"), BIN, True),
    ("body_nibble_miss", "ndb", "NAME:0:*:" + h(b"BINAR") + "?8" + h(b"-ZEFO"), BIN, False),
    ("body_star", "ndb", "NAME:0:*:" + h(b"BINARY") + "*" + h(b"tail-of"), BIN, True),
    ("body_star_order", "ndb", "NAME:0:*:" + h(b"tail-of") + "*" + h(b"BINARY"), BIN, False),
    ("body_gap_exact", "ndb", "NAME:0:*:" + h(b"zefo-offset") + "{1}" + h(b"mark"), MARK, True),
    ("body_gap_exact_miss", "ndb", "NAME:0:*:" + h(b"zefo-offset") + "{2}" + h(b"mark"), MARK, False),
    ("body_gap_upto", "ndb", "NAME:0:*:" + h(b"zefo-offset") + "{-3}" + h(b"mark"), MARK, True),
    ("body_gap_from", "ndb", "NAME:0:*:" + h(b"zefo-offset") + "{50-}" + h(b"tail"), MARK, True),
    ("body_gap_from_miss", "ndb", "NAME:0:*:" + h(b"zefo-offset") + "{51-}" + h(b"tail"), MARK, False),
    ("body_gap_range", "ndb", "NAME:0:*:" + h(b"zefo-offset-mark") + "{40-45}" + h(b"zefo-tail"), MARK, True),
    ("body_gap_long", "ndb", "NAME:0:*:" + h(b"zefo-offset-mark") + "{40}" + h(b"zefo-tail"), MARK, True),
    ("body_bracket", "ndb", "NAME:0:*:" + h(b"zefo-offset") + "[1-2]" + h(b"m"), MARK, True),
    ("body_alternate", "ndb", "NAME:0:*:" + h(b"BINARY-") + "(5a|58)" + h(b"EFO"), BIN, True),
    ("body_alternate_miss", "ndb", "NAME:0:*:" + h(b"BINARY-") + "(58|59)" + h(b"EFO"), BIN, False),
    ("body_negated", "ndb", "NAME:0:*:" + h(b"BINARY-") + "!(58|59)" + h(b"EFO"), BIN, True),
    ("body_negated_miss", "ndb", "NAME:0:*:" + h(b"BINARY-") + "!(5a|59)" + h(b"EFO"), BIN, False),
    ("body_alternate_multi", "ndb", "NAME:0:*:" + h(b"BINARY-") + "(5a45|4142)" + h(b"FO"), BIN, True),
    ("body_alternate_generic", "ndb", "NAME:0:*:" + h(b"BINARY-") + "(5a|4142??)" + h(b"EFO"), BIN, True),
    ("body_boundary", "ndb", "NAME:0:*:(B)" + h(b"zefo") + "(B)", TEXT, True),
    ("body_boundary_miss", "ndb", "NAME:0:*:(B)" + h(b"ample"), TEXT, False),
    ("body_line", "ndb", "NAME:0:*:(L)" + h(b"End of lines.") + "(L)", TEXT, True),
    ("body_word", "ndb", "NAME:0:*:(W)" + h(b"Text") + "(W)", TEXT, True),
    ("body_word_miss", "ndb", "NAME:0:*:(W)" + h(b"ext") + "(W)", TEXT, False),
    # Offsets.
    ("off_absolute", "ndb", "NAME:0:2:" + h(b"zefo-offset"), MARK, True),
    ("off_absolute_miss", "ndb", "NAME:0:3:" + h(b"zefo-offset"), MARK, False),
    ("off_float", "ndb", "NAME:0:0,2:" + h(b"zefo-offset"), MARK, True),
    ("off_float_miss", "ndb", "NAME:0:0,1:" + h(b"zefo-offset"), MARK, False),
    ("off_eof", "ndb", "NAME:0:EOF-16:" + h(b"zefo-tail-mark"), MARK, True),
    ("off_eof_miss", "ndb", "NAME:0:EOF-17:" + h(b"zefo-tail-mark"), MARK, False),
    ("off_eof_float", "ndb", "NAME:0:EOF-18,2:" + h(b"zefo-tail-mark"), MARK, True),
    ("off_ep", "ndb", "NAME:1:EP+0:" + h(b"ZEFO-EP-MARK"), PE, True),
    ("off_ep_minus", "ndb", "NAME:1:EP-16:" + "90909090", PE, True),
    ("off_ep_float", "ndb", "NAME:1:EP-2,4:" + h(b"ZEFO-EP"), PE, True),
    ("off_ep_miss", "ndb", "NAME:1:EP+1:" + h(b"ZEFO-EP-MARK"), PE, False),
    ("off_section", "ndb", "NAME:1:S2+0:" + h(b"ZEFO-DATA"), PE, True),
    ("off_section_plus", "ndb", "NAME:1:S0+16:" + h(b"ZEFO-EP"), PE, True),
    ("off_section_missing", "ndb", "NAME:1:S5+0:" + h(b"ZEFO-DATA"), PE, False),
    ("off_whole_section", "ndb", "NAME:1:SE2:" + h(b"DATA-SECTION"), PE, True),
    ("off_whole_section_miss", "ndb", "NAME:1:SE0:" + h(b"DATA-SECTION"), PE, False),
    ("off_last_section", "ndb", "NAME:1:SL+5:" + h(b"DATA-SECTION"), PE, True),
    # Target types.
    ("target_pe", "ndb", "NAME:1:*:" + h(b"ZEFO-DATA"), PE, True),
    ("target_pe_on_elf", "ndb", "NAME:1:*:" + h(b"ZEFO-ELF"), ELF, False),
    ("target_elf", "ndb", "NAME:6:*:" + h(b"ZEFO-ELF"), ELF, True),
    ("target_elf_ep", "ndb", "NAME:6:EP+8:" + h(b"ZEFO-ELF-EP"), ELF, True),
    ("target_macho", "ndb", "NAME:9:*:" + h(b"ZEFO-MACHO"), MACHO, True),
    ("target_macho_on_pe", "ndb", "NAME:9:*:" + h(b"ZEFO-DATA"), PE, False),
    ("target_pdf", "ndb", "NAME:10:*:" + h(b"ZEFO-PDF-MARK"), samples.pdf(), True),
    ("target_text_normalised", "ndb", "NAME:7:*:" + h(b"hello world again zefo text sample end"), TEXT, True),
    ("target_text_raw_case", "ndb", "NAME:7:*:" + h(b"Hello World"), TEXT, False),
    ("target_any_normalised", "ndb", "NAME:0:*:" + h(b"world again zefo"), TEXT, True),
    ("target_other", "ndb", "NAME:14:*:" + h(b"tail-of-binary"), BIN, True),
    ("target_other_on_text", "ndb", "NAME:14:*:" + h(b"End of lines"), TEXT, False),
    ("target_unused", "ndb", "NAME:8:*:" + h(b"tail-of-binary"), BIN, False),
    ("body_level_above", "ndb", "NAME:0:*:" + h(b"tail-of-binary") + ":217", BIN, False),
    ("body_level_empty_max", "ndb", "NAME:0:*:" + h(b"tail-of-binary") + ":1:", BIN, False),
    # Logical signatures: one per expression form.
    ("ldb_and", "ldb", "NAME;Target:0;0&1;%s;%s" % (h(b"BINARY"), h(b"tail-of")), BIN, True),
    ("ldb_and_miss", "ldb", "NAME;Target:0;0&1;%s;%s" % (h(b"BINARY"), h(b"absent")), BIN, False),
    ("ldb_or", "ldb", "NAME;Target:0;0|1;%s;%s" % (h(b"absent"), h(b"tail-of")), BIN, True),
    ("ldb_count_eq", "ldb", "NAME;Target:0;0=2;%s" % h(b"zefo"), TEXT, False),
    ("ldb_count_eq_mark", "ldb", "NAME;Target:0;0=2;%s" % h(b"-mark"), MARK, True),
    ("ldb_count_gt", "ldb", "NAME;Target:0;0>1;%s" % h(b"-mark"), MARK, True),
    ("ldb_count_lt", "ldb", "NAME;Target:0;0<2;%s" % h(b"-mark"), MARK, False),
    ("ldb_count_distinct", "ldb", "NAME;Target:0;(0|1|2)>1,2;%s;%s;%s" % (h(b"-mark"), h(b"zefo-t"), h(b"absent")),
     MARK, True),
    ("ldb_count_distinct_miss", "ldb",
     "NAME;Target:0;(0|1|2)>1,3;%s;%s;%s" % (h(b"-mark"), h(b"zefo-t"), h(b"absent")), MARK, False),
    ("ldb_grouping", "ldb", "NAME;Target:0;2&1|0;%s;%s;%s" % (h(b"-mark"), h(b"zefo-t"), h(b"absent")), MARK, False),
    ("ldb_block_and_false", "ldb", "NAME;Target:0;(0&2)<1;%s;%s;%s" % (h(b"-mark"), h(b"zefo-t"), h(b"absent")),
     MARK, True),
    ("ldb_not_matched", "ldb", "NAME;Target:0;0&1=0;%s;%s" % (h(b"-mark"), h(b"absent")), MARK, True),
    ("ldb_subsig_offset", "ldb", "NAME;Target:0;0;EOF-16:%s" % h(b"zefo-tail"), MARK, True),
    ("ldb_subsig_offset_miss", "ldb", "NAME;Target:0;0;EOF-15:%s" % h(b"zefo-tail"), MARK, False),
    ("ldb_pe_ep", "ldb", "NAME;Engine:51-255,Target:1;0;EP+0:%s" % h(b"ZEFO-EP"), PE, True),
    ("ldb_nocase", "ldb", "NAME;Engine:81-255,Target:0;0;%s::i" % h(b"Binary-Zefo"), BIN, True),
    ("ldb_case_miss", "ldb", "NAME;Engine:81-255,Target:0;0;%s" % h(b"Binary-Zefo"), BIN, False),
    ("ldb_wide", "ldb", "NAME;Engine:81-255,Target:0;0;%s::w" % h(b"WIDE"), b"\x00\x01W\x00I\x00D\x00E\x00\x00\x01", True),
    ("ldb_wide_ascii", "ldb", "NAME;Engine:81-255,Target:0;0;%s::wa" % h(b"BINARY-ZEFO"), BIN, True),
    ("ldb_fullword", "ldb", "NAME;Engine:81-255,Target:0;0;%s::f" % h(b"BINARY"), BIN, True),
    ("ldb_fullword_miss", "ldb", "NAME;Engine:81-255,Target:0;0;%s::f" % h(b"INARY"), BIN, False),
    ("ldb_filesize", "ldb", "NAME;Engine:51-255,Target:0,FileSize:1-100;0;%s" % h(b"zefo-tail"), MARK, True),
    ("ldb_filesize_miss", "ldb", "NAME;Engine:51-255,Target:0,FileSize:1-10;0;%s" % h(b"zefo-tail"), MARK, False),
    ("ldb_sections", "ldb", "NAME;Engine:51-255,Target:1,NumberOfSections:3-3;0;%s" % h(b"ZEFO-DATA"), PE, True),
    ("ldb_level_above", "ldb", "NAME;Engine:217-255,Target:0;0;%s" % h(b"zefo-tail"), MARK, False),
    # PCRE sub-signatures.
    ("pcre_plain", "ldb", "NAME;Engine:81-255,Target:0;0&1;%s;0/zefo-[a-z]+-mark/" % h(b"zefo"), MARK, True),
    ("pcre_miss", "ldb", "NAME;Engine:81-255,Target:0;0&1;%s;0/zefo-[0-9]+-mark/" % h(b"zefo"), MARK, False),
    ("pcre_global", "ldb", "NAME;Engine:81-255,Target:0;0&1>1;%s;0/-mark/g" % h(b"zefo"), MARK, True),
    ("pcre_not_global", "ldb", "NAME;Engine:81-255,Target:0;0&1>1;%s;0/-mark/" % h(b"zefo"), MARK, False),
    ("pcre_caseless", "ldb", "NAME;Engine:81-255,Target:0;0&1;%s;0/ZEFO-OFFSET/i" % h(b"zefo"), MARK, True),
    ("pcre_offset", "ldb", "NAME;Engine:81-255,Target:0;0&1;%s;2:0/zefo-offset/" % h(b"zefo"), MARK, True),
    ("pcre_offset_miss", "ldb", "NAME;Engine:81-255,Target:0;0&1;%s;1:0/zefo-offset/" % h(b"zefo"), MARK, False),
    ("pcre_rolling", "ldb", "NAME;Engine:81-255,Target:0;0&1;%s;1:0/zefo-offset/r" % h(b"zefo"), MARK, True),
    ("pcre_anchored", "ldb", "NAME;Engine:81-255,Target:0;0&1;%s;0/zefo-offset/A" % h(b"zefo"), MARK, False),
    ("pcre_trigger_false", "ldb", "NAME;Engine:81-255,Target:0;0|1;%s;0/zefo/" % h(b"absent"), MARK, False),
    # Byte compares: read from the trigger's last match, counted once.
    ("bcmp_last_match", "ldb", "NAME;Engine:100-255,Target:0;0&1;%s;0(>>4#ib2#=0x1234)" % h(b"MARK"), BYTES, True),
    ("bcmp_first_match", "ldb", "NAME;Engine:100-255,Target:0;0&1;%s;0(>>4#ib2#=1)" % h(b"MARK"), BYTES, False),
    ("bcmp_counted_once", "ldb", "NAME;Engine:100-255,Target:0;0&1>1;%s;0(>>4#ib2#>0)" % h(b"MARK"), BYTES, False),
    ("bcmp_little", "ldb", "NAME;Engine:100-255,Target:0;0&1;%s;0(>>4#il2#=0x3412)" % h(b"MARK"), BYTES, True),
    ("bcmp_two", "ldb", "NAME;Engine:100-255,Target:0;0&1;%s;0(>>4#ib2#>0x1000,<0x1235)" % h(b"MARK"), BYTES, True),
    ("bcmp_back", "ldb", "NAME;Engine:100-255,Target:0;0&1;%s;0(<<2#ib2#=0x1234)" % h(b"zz...."), BYTES, True),
    ("bcmp_decimal", "ldb", "NAME;Engine:100-255,Target:0;0&1;%s;0(>>4#de4#=1234)" % h(b"NUM:"), BYTES, True),
    ("bcmp_decimal_exact", "ldb", "NAME;Engine:100-255,Target:0;0&1;%s;0(>>4#de5#=1234)" % h(b"NUM:"), BYTES, False),
    ("bcmp_hex_little", "ldb", "NAME;Engine:100-255,Target:0;0&1;%s;0(>>4#hl4#=0xf01a)" % h(b"HEX:"), BYTES, True),
    ("bcmp_hex_no_order", "ldb", "NAME;Engine:100-255,Target:0;0&1;%s;0(>>4#h4#=0x1af0)" % h(b"HEX:"), BYTES, False),
    ("bcmp_auto", "ldb", "NAME;Engine:100-255,Target:0;0&1;%s;0(>>4#ab4#=31)" % h(b"AUT:"), BYTES, True),
    ("bcmp_past_end", "ldb", "NAME;Target:0;0&1;%s;0(>>4#ib8#>0)" % h(b"AUT:"), BYTES, False),
    # Compound files: target 2 is the file itself; its streams and macros are objects of their own.
    ("ole2_whole", "ndb", "NAME:2:0:d0cf11e0a1b11ae1", DOC, True),
    ("ole2_stream_in_file", "ndb", "NAME:2:*:" + h(b"ZEFO-OLE2-STREAM"), DOC, True),
    ("ole2_ldb", "ldb", "NAME;Engine:51-255,Target:2;0&1;0:d0cf11e0;%s" % h(b"ZEFO-OLE2-STREAM"), DOC, True),
    ("ole2_split_any", "ndb", "NAME:0:*:" + h(b"ZEFO-SPLIT-STREAM-MARK"), SPLIT, True),
    ("ole2_split_stream", "ndb", "NAME:2:*:" + h(b"ZEFO-SPLIT-STREAM-MARK"), SPLIT, False),
    ("ole2_macro_any", "ndb", "NAME:0:*:" + h(b"ZEFO-MACRO-SIGN"), DOC, True),
    ("ole2_macro", "ndb", "NAME:2:*:" + h(b"ZEFO-MACRO-SIGN"), DOC, False),
    ("vba_lower_case", "ndb", "NAME:0:*:" + h(b"sub autoopen()"), DOC, True),
    ("vba_raw_case", "ndb", "NAME:0:*:" + h(b"Sub AutoOpen()"), DOC, False),
    ("vba_blanks", "ndb", "NAME:0:*:" + h(b"\r\n msgbox \"ZEFO"), DOC, True),
    ("ole2_in_zip", "ndb", "NAME:2:*:" + h(b"ZEFO-ZIPPED-OLE2"), ZIPPED_DOC, True),
    ("ole2_on_binary", "ndb", "NAME:2:*:" + h(b"tail-of-binary"), BIN, False),
    # Web pages: normalised only, by targets 0 and 3.
    ("html_raw", "ndb", "NAME:0:*:" + h(b"<p>Zefo   Body"), PAGE, False),
    ("html_any_normalised", "ndb", "NAME:0:*:" + h(b"zefo body-text here"), PAGE, True),
    ("html_tags", "ndb", "NAME:3:*:" + h(b"<p>zefo body-text here</p>"), PAGE, True),
    ("html_script", "ndb", "NAME:3:*:" + h(b"\"zefo-script-mark\""), PAGE, True),
    ("html_comment", "ndb", "NAME:3:*:" + h(b"zefo-comment-mark"), PAGE, False),
    ("html_not_text", "ndb", "NAME:7:*:" + h(b"zefo body-text here"), PAGE, False),
    ("html_on_text", "ndb", "NAME:3:*:" + h(b"hello world"), TEXT, False),
    ("html_ldb", "ldb", "NAME;Engine:51-255,Target:3;0&1;%s;%s" % (h(b"<title>zefo page</title>"), h(b"body-text")),
     PAGE, True),
    ("html_raw_hash", "hdb", md5(PAGE) + ":%d:NAME" % len(PAGE), PAGE, False),
    ("html_notags_hash", "hdb", md5(PAGE_NOTAGS) + ":%d:NAME" % len(PAGE_NOTAGS), PAGE, True),
    ("html_nocomment_hash", "hdb", md5(PAGE_NOCOMMENT) + ":%d:NAME" % len(PAGE_NOCOMMENT), PAGE, True),
    ("html_tags_squeezed", "ndb", "NAME:3:*:" + h(b"</title></head><body><p>"), PAGE, True),
    # Mail: target 4 is the message as it is, not normalised; its parts are objects of their own.
    ("mail_raw", "ndb", "NAME:4:*:" + h(b"Subject: Zefo mail"), MAIL, True),
    ("mail_any_raw", "ndb", "NAME:0:*:" + h(b"Subject: Zefo mail"), MAIL, True),
    ("mail_not_normalised", "ndb", "NAME:0:*:" + h(b"subject: zefo mail"), MAIL, False),
    ("mail_encoded", "ndb", "NAME:4:*:" + h(b"WkVGTy1BVFRBQ0gtTUFSSw"), MAIL, True),
    ("mail_part_decoded", "ndb", "NAME:4:*:" + h(b"ZEFO-ATTACH-MARK"), MAIL, False),
    ("mail_part_any", "ndb", "NAME:0:*:" + h(b"ZEFO-ATTACH-MARK"), MAIL, True),
    ("mail_mbox", "ndb", "NAME:4:0:" + h(b"From someone@example.com"), MBOX, True),
    ("mail_ldb", "ldb", "NAME;Engine:51-255,Target:4;0&1;%s;%s" % (h(b"To: Other"), h(b"ZEFO-PREAMBLE")), MAIL, True),
    ("mail_attached_mail", "ndb", "NAME:4:*:" + h(b"Subject: Inner ZEFO-INNER"), FORWARD, True),
    ("mail_on_text", "ndb", "NAME:4:*:" + h(b"Hello World"), TEXT, False),
]

# Allow list and ignore list rows: (row, line, sample) handled beside the table.
FP_SAMPLE = b"zefo-allowed-sample with BINARY-ZEFO inside\x00"
IGN_SAMPLE = b"zefo-ignored-sample\x00\x01\x02"


def parse_found(text):
    """{path: set(names)} of 'PATH: NAME FOUND' lines; an object inside a file ('FILE|> NAME')
    counts for the file, as clamscan names only the file."""
    out = {}
    for line in text.splitlines():
        if line.endswith(" FOUND"):
            path, _, name = line[:-len(" FOUND")].rpartition(": ")
            out.setdefault(path.split("|> ")[0], set()).add(name)
    return out


class ClamscanPeerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="zefo-clamscan-peer-")
        cls.env = dict(os.environ, XDG_CACHE_HOME=os.path.join(cls.tmp, "cache"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def folder(self, name, files):
        d = os.path.join(self.tmp, name)
        os.makedirs(d, exist_ok=True)
        for fname, body in files.items():
            with open(os.path.join(d, fname), "wb") as f:
                f.write(body)
        return d

    def clamscan(self, db, paths, *extra):
        return subprocess.run([CLAMSCAN, "-d", db, "--no-summary", *extra, *paths], capture_output=True, text=True,
                              timeout=120)

    def zefo(self, db, paths, *extra):
        return subprocess.run([CLI, "--machine=" + os.path.join(self.tmp, "machine"), "--app-folder=" + os.path.dirname(CLI),
                               "scan", "--no-heuristics", "--archives",
                               "--no-cache", "--database=" + db, *extra, *paths], capture_output=True, text=True,
                              timeout=120, env=self.env)

    @unittest.skipUnless(CLAMSCAN, "clamscan is not installed")
    def test_table_names_what_clamscan_names(self):
        by_ext = {}
        sample_files = {}
        for row, ext, line, data, _ in TABLE:
            by_ext.setdefault(ext, []).append(line.replace("NAME", "Z." + row))
            sample_files[row + ".bin"] = data
        by_ext.setdefault("ndb", []).append("Z.fp_cleared:0:*:" + h(b"BINARY-ZEFO"))
        by_ext["ndb"].append("Z.ign_dropped:0:*:" + h(b"zefo-ignored-sample"))
        by_ext["ndb"].append("Z.ign_kept:0:*:" + h(b"ignored-sample"))
        sample_files["fp_sample.bin"] = FP_SAMPLE
        sample_files["ign_sample.bin"] = IGN_SAMPLE
        dbfiles = {"t." + ext: ("\n".join(lines) + "\n").encode() for ext, lines in by_ext.items()}
        dbfiles["t.fp"] = ("%s:%d:AnyName\n" % (md5(FP_SAMPLE), len(FP_SAMPLE))).encode()
        dbfiles["t.ign2"] = b"Z.ign_dropped\n"
        db = self.folder("table-db", dbfiles)
        files = self.folder("table-files", sample_files)
        paths = sorted(os.path.join(files, f) for f in sample_files)
        clam = self.clamscan(db, paths, "--allmatch")
        self.assertIn(clam.returncode, (0, 1), clam.stderr)
        zefo = self.zefo(db, paths, "--all-match")
        self.assertIn(zefo.returncode, (0, 1), zefo.stderr)
        want, got = parse_found(clam.stdout), parse_found(zefo.stdout)
        disagree = []
        for path in paths:
            w = sorted(n for n in want.get(path, set()))
            g = sorted(n for n in got.get(path, set()))
            if w != g:
                disagree.append("%s: only clamscan %s, only zefo %s" % (os.path.basename(path), sorted(set(w) - set(g)),
                                                                        sorted(set(g) - set(w))))
        self.maxDiff = None
        self.assertEqual(disagree, [])
        # The table means what it says: clamscan itself finds exactly the rows marked found.
        for row, _, _, _, found in TABLE:
            path = os.path.join(files, row + ".bin")
            self.assertEqual("Z.%s.UNOFFICIAL" % row in want.get(path, set()), found, row)
        fp_path = os.path.join(files, "fp_sample.bin")
        self.assertNotIn(fp_path, got)
        ign = got.get(os.path.join(files, "ign_sample.bin"), set())
        self.assertIn("Z.ign_kept.UNOFFICIAL", ign)
        self.assertNotIn("Z.ign_dropped.UNOFFICIAL", ign)
        self.assertIn("Z.ign_dropped.UNOFFICIAL", self.clamscan(self.folder("no-ign-db", {
            k: v for k, v in dbfiles.items() if k != "t.ign2"}), [os.path.join(files, "ign_sample.bin")]).stdout)

    @unittest.skipUnless(CLAMSCAN, "clamscan is not installed")
    def test_first_match_without_all_match(self):
        db = self.folder("first-db", {"a.ndb": ("One:0:*:%s\n" % h(b"BINARY-ZEFO")).encode()})
        files = self.folder("first-files", {"b.bin": BIN, "clean.bin": b"nothing to see here\x00"})
        paths = sorted(os.path.join(files, f) for f in ("b.bin", "clean.bin"))
        clam, zefo = self.clamscan(db, paths), self.zefo(db, paths)
        self.assertEqual(parse_found(clam.stdout), parse_found(zefo.stdout))
        self.assertEqual((clam.returncode, zefo.returncode), (1, 1))

    @unittest.skipUnless(CLAMSCAN, "clamscan is not installed")
    def test_containers_like_sigtools(self):
        members = {"probe.ndb": ("Cud.Body:0:*:%s\n" % h(b"BINARY-ZEFO")).encode(),
                   "probe.hdb": ("%s:%d:Cud.Hash\n" % (md5(MARK), len(MARK))).encode()}
        cases = [
            ("good", samples.cud(members), True),
            ("raw_tar", samples.cud(members, raw_tar=True), True),
            ("bad_checksum", samples.cud(members, mutate=lambda l: [l[0]] + [x[:-1] + ("0" if x[-1] != "0" else "1")
                                                                           for x in l[1:]]), False),
            ("unlisted", samples.cud(members, mutate=lambda l: l[:2]), False),
            ("extra_line", samples.cud(members, mutate=lambda l: l + ["DSIG:abc"]), False),
            ("header_differs", samples.cud(members, mutate=lambda l: [l[0].replace(":7:", ":8:")] + l[1:]), False),
        ]
        files = self.folder("cud-files", {"b.bin": BIN, "m.bin": MARK})
        paths = sorted(os.path.join(files, f) for f in ("b.bin", "m.bin"))
        for label, body, loads in cases:
            with self.subTest(container=label):
                db = self.folder("cud-" + label, {"probe.cud": body})
                clam, zefo = self.clamscan(db, paths), self.zefo(db, paths)
                self.assertEqual(clam.returncode != 2, loads, clam.stderr)
                self.assertEqual(zefo.returncode != 2, loads, zefo.stderr)
                self.assertEqual(parse_found(clam.stdout), parse_found(zefo.stdout))
                if loads:
                    self.assertEqual(parse_found(zefo.stdout)[os.path.join(files, "b.bin")], {"Cud.Body.UNOFFICIAL"})

    @unittest.skipUnless(CLAMSCAN, "clamscan is not installed")
    def test_pua_variants_only_when_asked(self):
        db = self.folder("pua-db", {"p.ndu": ("PUA.Test:0:*:%s\n" % h(b"BINARY-ZEFO")).encode()})
        files = self.folder("pua-files", {"b.bin": BIN})
        path = [os.path.join(files, "b.bin")]
        self.assertEqual(parse_found(self.clamscan(db, path).stdout), parse_found(self.zefo(db, path).stdout))
        self.assertEqual(parse_found(self.clamscan(db, path, "--detect-pua").stdout),
                         parse_found(self.zefo(db, path, "--detect-pua").stdout))
        self.assertIn(path[0], parse_found(self.zefo(db, path, "--detect-pua").stdout))

    @unittest.skipUnless(CLAMSCAN, "clamscan is not installed")
    def test_malformed_databases_are_refused_naming_file_and_line(self):
        cases = [
            ("blank_line", "ndb", "A:0:*:414243\n\nB:0:*:444546\n", 2),
            ("bad_hex", "ndb", "A:0:*:41424z\n", 1),
            ("odd_hex", "ndb", "A:0:*:4142434\n", 1),
            ("comment_after", "ndb", "A:0:*:414243 # no\n", 1),
            ("star_size_low_level", "hdb", md5(b"x") + ":*:A:72\n", 1),
            ("bad_hash_length", "hdb", "abcd:1:A\n", 1),
            ("ep_on_target_0", "ndb", "A:0:EP+0:414243\n", 1),
            ("ldb_no_target", "ldb", "A;Engine:51-255;0;414243\n", 1),
            ("ldb_trailing_semicolon", "ldb", "A;Target:0;0;414243;\n", 1),
            ("ldb_bad_modifier", "ldb", "A;Target:0;0;414243::z\n", 1),
            ("empty_file", "ndb", "", 0),
            ("empty_name", "hdb", md5(b"x") + ":1:\n", 1),
        ]
        files = self.folder("bad-files", {"b.bin": BIN})
        path = [os.path.join(files, "b.bin")]
        for label, ext, text, line in cases:
            with self.subTest(case=label):
                db = self.folder("bad-" + label, {"x." + ext: text.encode()})
                clam, zefo = self.clamscan(db, path), self.zefo(db, path)
                self.assertEqual(clam.returncode, 2, clam.stdout)
                self.assertEqual(zefo.returncode, 2, zefo.stdout)
                where = os.path.join(db, "x." + ext) + (":%d:" % line if line else ":")
                self.assertIn(where, zefo.stderr)
                self.assertEqual(zefo.stdout.strip(), "")

    def test_db_status_and_check(self):
        db = self.folder("status-db", {"s.ndb": ("S:0:*:%s\n" % h(b"BINARY-ZEFO")).encode(),
                                       "s.cbc": b"bytecode\n", "s.pdb": b"H:example.com\n",
                                       "probe.cud": samples.cud({"probe.hdb": ("%s:1:H\n" % md5(b"x")).encode()})})
        p = subprocess.run([CLI, "--machine=" + os.path.join(self.tmp, "machine"), "db", "status", "--json",
                            "--database=" + db], capture_output=True, text=True, env=self.env, timeout=60)
        self.assertEqual(p.returncode, 0, p.stderr)
        import json
        status = json.loads(p.stdout)
        kinds = {os.path.basename(d["path"]): d for d in status["databases"]}
        self.assertEqual(kinds["s.ndb"]["counts"], {"body": 1})
        self.assertEqual(kinds["s.cbc"]["not_loaded"], {"cbc (not run)": 1})
        self.assertEqual(kinds["s.pdb"]["not_loaded"], {"pdb (not run)": 1})
        self.assertEqual(kinds["probe.cud"]["version"], "7")
        self.assertEqual(kinds["probe.cud"]["counts"], {"hash md5": 1})
        self.assertGreater(status["index"]["size"], 0)
        p = subprocess.run([CLI, "--machine=" + os.path.join(self.tmp, "machine"), "db", "check", db],
                           capture_output=True, text=True, env=self.env, timeout=60)
        self.assertEqual(p.returncode, 0, p.stderr)
        bad = self.folder("status-bad", {"b.ldb": b"B;Target:0;0&1;414243\n"})
        p = subprocess.run([CLI, "--machine=" + os.path.join(self.tmp, "machine"), "db", "check", bad],
                           capture_output=True, text=True, env=self.env, timeout=60)
        self.assertEqual(p.returncode, 2)
        self.assertIn(os.path.join(bad, "b.ldb") + ":1:", p.stderr)


if __name__ == "__main__":
    unittest.main()
