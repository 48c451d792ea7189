// A small XML reader for the few XML files the program reads: elements with their attributes
// and lines, no text kept. It reads well-formed UTF-8 documents and refuses document type
// declarations, so no entity can expand and nothing outside the file is ever looked at.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace interchange {

struct XmlElement {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;  // in the order of the file
  std::vector<XmlElement> children;
  int line = 0;  // line of the start tag, from 1

  // The attribute's value; nullptr when the element has none of that name.
  const std::string* Attribute(std::string_view attributeName) const;
};

// A document that is not well-formed XML; line counts from 1.
class XmlError : public std::runtime_error {
 public:
  XmlError(int line, const std::string& what) : std::runtime_error(what), line_(line) {}
  int line() const { return line_; }

 private:
  int line_;
};

// Elements nest at most this deep; deeper documents are refused rather than walked.
inline constexpr int kMaxXmlDepth = 64;

// The root element of a UTF-8 document (a byte-order mark is allowed). Throws XmlError.
XmlElement ParseXml(std::string_view text);

// The text with &, <, > and " replaced by their entities, for attribute values.
std::string XmlEscape(std::string_view text);

}  // namespace interchange
