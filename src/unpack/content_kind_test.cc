/*
 * Checks that KindOfContent names a kind from an object's leading bytes, or gives an empty kind
 * when nothing matches, and that NameForKind turns a stem and a kind into a file name.
 */
#include "unpack/content_kind.h"

#include <gtest/gtest.h>

namespace zefo {
namespace {

TEST(ContentKindTest, KindsFromTheFirstBytes) {
  // The length is given explicitly because the bytes hold NULs, which would end a C-string
  // constructor early.
  const std::string lnk("\x4C\0\0\0\x01\x14\x02\0\0\0\0\0\xC0\0\0\0\0\0\0\x46rest", 24);
  struct Case {
    std::string head, kind;
  } cases[] = {
      {lnk, "LNK"},
      {"MZ\x90\0", "EXE"},
      {"; a comment\r\n[AutoRun]\r\nopen=setup.exe\r\n", "INF"},
      {"\n  <!DOCTYPE html><html><body>", "HTM"},
      {"<a href=\"data:x\">t</a>", "HTM"},
      {"#!/bin/sh\necho hi\n", "SH"},
      {"#!/usr/bin/env python3\nprint(1)\n", "PY"},
      {"Set s = CreateObject(\"WScript.Shell\")\r\ns.RegWrite \"k\", 1\r\n", "VBS"},
      {"Execute(Chr(40)&Chr(41))", "VBS"},
      {"var s = new ActiveXObject(\"WScript.Shell\");\nfunction f() {};\n", "JS"},
      {"@echo off\r\nformat c: /q\r\n", "BAT"},
      {"#@~^DgAAAA==\\ko$K6,JCV^GJqAQAAA==^#~@", "VBE"},
      {"From: a@example.com\nTo: b@example.com\n\nhi", "EML"},
      {"%PDF-1.4\n", "PDF"},
      {"{\\rtf1\\ansi", "RTF"},
      {"plain words of a letter, nothing else", ""},
      {std::string("\0\1\2\3", 4), ""},
  };
  // Each head is streamed into the failure message, so a mismatch shows which input failed.
  for (const Case& c : cases) EXPECT_EQ(KindOfContent(c.head), c.kind) << c.head;
}

TEST(ContentKindTest, NamesForKinds) {
  EXPECT_EQ(NameForKind("stream", "LNK"), "stream.lnk");
  EXPECT_EQ(NameForKind("stream", "INF"), "autorun.inf");
  // An empty kind leaves the stem unchanged, while INF replaces the stem with a fixed name.
  EXPECT_EQ(NameForKind("part-2", ""), "part-2");
}

}  // namespace
}  // namespace zefo
