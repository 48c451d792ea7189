/*
 * Tests for the XML reader and XmlEscape. ParseXml turns text into a tree of XmlElement values,
 * each holding its name, its attributes, the line its tag opens on and its child elements.
 * Malformed input throws an XmlError that carries the line and a message. The tests check what the
 * reader keeps and skips, each way it refuses input, the nesting limit, and that escaped text
 * reads back unchanged.
 */
#include "interchange/xml_document.h"

#include <gtest/gtest.h>

#include <string>

using interchange::ParseXml;
using interchange::XmlElement;
using interchange::XmlError;

TEST(XmlDocument, ReadsElementsAttributesAndLinesAndSkipsTheRest) {
  // The declaration, comments, text, CDATA and the processing instruction are all skipped, so only
  // elements remain.
  const XmlElement root = ParseXml(
      "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!-- a comment -->\n"
      "<Root a=\"1\" b='two words'>\n"
      "  text &amp; more <![CDATA[ <not> an element ]]>\n"
      "  <Child name=\"&lt;&#x3A9;&#937;&gt;&quot;&apos;\" tab=\"x\ty\"/>\n"
      "  <?pi data?>\n"
      "  <Child><Grand\n   deep=\"yes\" /></Child>\n"
      "</Root>\n"
      "<!-- trailing -->\n");
  EXPECT_EQ(root.name, "Root");
  EXPECT_EQ(root.line, 3);
  ASSERT_EQ(root.attributes.size(), 2u);
  EXPECT_EQ(*root.Attribute("b"), "two words");
  EXPECT_EQ(root.Attribute("c"), nullptr);
  // Text and CDATA give no elements, so the two Child tags are the only children.
  ASSERT_EQ(root.children.size(), 2u);
  // Named entities and decimal and hexadecimal character references all decode, and both
  // references give the same character.
  EXPECT_EQ(*root.children[0].Attribute("name"), "<ΩΩ>\"'");
  EXPECT_EQ(*root.children[0].Attribute("tab"), "x y");  // a tab in a value reads as a blank
  EXPECT_EQ(root.children[0].line, 5);
  ASSERT_EQ(root.children[1].children.size(), 1u);
  // An element's line is where its tag opens, not where its attribute ends up.
  EXPECT_EQ(root.children[1].children[0].line, 7);
  EXPECT_EQ(*root.children[1].children[0].Attribute("deep"), "yes");
}

TEST(XmlDocument, RefusesWhatIsNotWellFormedWithTheLine) {
  struct Case {
    std::string text;
    int line;
    // A piece of the message that the error text must contain.
    std::string inMessage;
  } cases[] = {
      {"", 1, "no root element"},
      {"just text", 1, "does not start with an element"},
      {"<a>\n<b>\n</a>", 3, "</a> closes <b> opened on line 2"},
      {"<a>\n<b/>", 2, "<a> is not closed"},
      {"<a x=\"1\" x=\"2\"/>", 1, "attribute x is given twice"},
      {"<a x=1/>", 1, "attribute value in quotes"},
      {"<a x=\"1\"y=\"2\"/>", 1, "a blank is expected"},
      {"<a x=\"<\"/>", 1, "\"<\" inside an attribute value"},
      {"<a x=\"&nbsp;\"/>", 1, "unknown entity"},
      {"<a x=\"&#0;\"/>", 1, "is no character"},
      {"<a x=\"&#xD800;\"/>", 1, "is no character"},
      {"<a>&bogus;</a>", 1, "unknown entity"},
      {"<!DOCTYPE a [<!ENTITY e \"boom\">]>\n<a>&e;</a>", 1, "document type declarations"},
      {"<a/>\n<b/>", 2, "follows the root element"},
      {"<a>\n<!-- open", 2, "comment is not closed"},
      {"<a x=\"\xC3\x28\"/>", 1, "not UTF-8"},
      {"<a\n  x=\"1\"", 2, "is not closed"},
      // Lines ended by a CR alone, or by CR LF.
      {"<a>\r<b>\r</a>", 3, "</a> closes <b> opened on line 2"},
      {"<a>\r\n<b>\r\n</a>", 3, "</a> closes <b> opened on line 2"},
      {"<a>\r\r<b x=\"1\" x=\"2\"/></a>", 3, "attribute x is given twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      ParseXml(c.text);
      ADD_FAILURE() << "no error";
    } catch (const XmlError& e) {
      EXPECT_EQ(e.line(), c.line) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.inMessage), std::string::npos) << e.what();
    }
  }
}

TEST(XmlDocument, NestingDeeperThanTheLimitIsRefusedNotWalked) {
  std::string deep;
  // Nesting exactly kMaxXmlDepth deep is accepted, and one level more throws.
  for (int i = 0; i < interchange::kMaxXmlDepth; ++i) deep += "<e>";
  for (int i = 0; i < interchange::kMaxXmlDepth; ++i) deep += "</e>";
  EXPECT_NO_THROW(ParseXml(deep));
  EXPECT_THROW(ParseXml("<e>" + deep + "</e>"), XmlError);
  // A long flat document is no problem.
  std::string flat = "<r>";
  // The limit is on depth, so 20000 siblings parse.
  for (int i = 0; i < 20000; ++i) flat += "<x a=\"1\"/>";
  EXPECT_EQ(ParseXml(flat + "</r>").children.size(), 20000u);
}

TEST(XmlDocument, EscapeGivesTextTheReaderReadsBack) {
  const std::string name = "A&B <1> \"q\"";
  const XmlElement e = ParseXml("<a n=\"" + interchange::XmlEscape(name) + "\"/>");
  EXPECT_EQ(*e.Attribute("n"), name);
}
