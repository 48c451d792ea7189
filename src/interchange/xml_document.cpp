/*
 * Parses UTF-8 XML text in one forward pass into a tree of XmlElement values that hold names,
 * attributes in file order, children and start-tag lines. Character data is checked for valid
 * references but not kept. ParseXml builds a Parser over a view of the caller's text, so that text
 * must outlive the call. Document then drives Element and Content, which recurse through each
 * other. The position and the line count only ever advance, and any malformed construct throws
 * XmlError carrying the line reached.
 */
#include "interchange/xml_document.h"

#include <unordered_set>

#include "model/str_util.h"
#include "model/utf8.h"

namespace interchange {

namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Every byte from 0x80 up is accepted, so a non-ASCII UTF-8 sequence can appear in a name without
// decoding; CheckUtf8 has already validated those bytes.
bool IsNameStart(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || u >= 0x80;
}

bool IsNameChar(char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  // The byte-order mark is skipped before the UTF-8 check so it is not treated as content.
  XmlElement Document() {
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
    CheckUtf8();
    // The declaration is recognised only when "<?xml" is followed by a blank, so
    // "<?xml-stylesheet" is left to Misc as a processing instruction.
    if (Ahead("<?xml") && pos_ + 5 < text_.size() && IsSpace(text_[pos_ + 5])) {
      Skip("?>", "the XML declaration");
    }
    Misc();
    if (Ahead("<!DOCTYPE")) Fail("document type declarations are not read");
    // The root must be "<" followed by a name start; a stray "</" or leading text fails here.
    if (!Ahead("<") || pos_ + 1 >= text_.size() || !IsNameStart(text_[pos_ + 1])) {
      Fail(pos_ >= text_.size() ? "the document has no root element"
                                : "the document does not start with an element");
    }
    XmlElement root = Element(1);
    Misc();
    // After the root, only blanks, comments and processing instructions may remain.
    if (pos_ < text_.size()) Fail("something other than a comment follows the root element");
    return root;
  }

 private:
  // The line is computed at the moment of failure, so pos_ must already mark the offending place;
  // CheckUtf8 and Content set it first for that reason.
  [[noreturn]] void Fail(const std::string& what) { throw XmlError(Line(), what); }

  // Line of the current position; positions only move forward, so counting goes on from the
  // last answer.
  int Line() {
    const size_t to = std::min(pos_, text_.size());
    // XML ends lines with LF, CR LF or a CR alone.
    for (; counted_ < to; ++counted_) {
      const char c = text_[counted_];
      if (c == '\n' || (c == '\r' && (counted_ + 1 == text_.size() || text_[counted_ + 1] != '\n')))
        ++line_;
    }
    return line_;
  }

  // The whole rest of the text is validated before any parsing, and pos_ is set to the first bad
  // byte so the error reports its line.
  void CheckUtf8() {
    for (size_t i = pos_; i < text_.size();) {
      char32_t cp;
      size_t len;
      if (!model::utf8::DecodeAt(text_, i, cp, len)) {
        pos_ = i;
        Fail("the text is not UTF-8");
      }
      i += len;
    }
  }

  bool Ahead(std::string_view s) const { return text_.substr(pos_, s.size()) == s; }

  void SkipSpace() {
    while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
  }

  // Moves past the next `end`; what is the construct being closed, for the message.
  void Skip(std::string_view end, const char* what) {
    // The search starts at pos_, the construct's opening, and on success pos_ lands just after
    // end.
    const size_t at = text_.find(end, pos_);
    if (at == std::string_view::npos) Fail(std::string(what) + " is not closed");
    pos_ = at + end.size();
  }

  // Comments, processing instructions and blanks outside the root element.
  void Misc() {
    for (;;) {
      SkipSpace();
      if (Ahead("<!--")) {
        Skip("-->", "a comment");
      } else if (Ahead("<?")) {
        Skip("?>", "a processing instruction");
      } else {
        return;
      }
    }
  }

  std::string Name() {
    // Fails at the end of the text or on a non-name-start character, so a returned name always has
    // at least one character.
    if (pos_ >= text_.size() || !IsNameStart(text_[pos_])) Fail("a name is expected here");
    const size_t start = pos_;
    while (pos_ < text_.size() && IsNameChar(text_[pos_])) ++pos_;
    return std::string(text_.substr(start, pos_ - start));
  }

  // A reference after "&" up to its ";", appended to out as UTF-8.
  void Reference(std::string& out) {
    // pos_ is on the "&". The ";" must be at most 12 characters after it, so longer references
    // fail; on success pos_ moves just past the ";".
    const size_t semi = text_.find(';', pos_);
    if (semi == std::string_view::npos || semi - pos_ > 12) Fail("a \"&\" starts no reference");
    const std::string_view name = text_.substr(pos_ + 1, semi - pos_ - 1);
    if (name == "lt") {
      out += '<';
    } else if (name == "gt") {
      out += '>';
    } else if (name == "amp") {
      out += '&';
    } else if (name == "quot") {
      out += '"';
    } else if (name == "apos") {
      out += '\'';
    } else if (name.size() > 1 && name[0] == '#') {
      const bool hex = name[1] == 'x';
      const std::string_view digits = name.substr(hex ? 2 : 1);
      char32_t cp = 0;
      bool ok = !digits.empty();
      for (char c : digits) {
        int d = c >= '0' && c <= '9'          ? c - '0'
                : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                              : -1;
        // Accumulation stops once the value passes 0x10FFFF, so a long digit string cannot
        // overflow. "&#x110000;" reaches 0x110000 and then fails the allowed test below.
        if (d < 0 || cp > 0x10FFFF) {
          ok = false;
          break;
        }
        cp = cp * (hex ? 16 : 10) + static_cast<char32_t>(d);
      }
      // Only tab, LF, CR and characters from 0x20 up are allowed, excluding surrogates, FFFE and
      // FFFF; "&#0;" fails here.
      const bool allowed = cp == 0x9 || cp == 0xA || cp == 0xD ||
                           (cp >= 0x20 && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF) &&
                            cp != 0xFFFE && cp != 0xFFFF);
      if (!ok || !allowed) Fail("\"&" + std::string(name) + ";\" is no character");
      model::utf8::Append(out, cp);
    } else {
      Fail("unknown entity \"&" + std::string(name) + ";\"");
    }
    pos_ = semi + 1;
  }

  // A literal tab, CR or LF in a value becomes a blank, while a reference such as "&#10;" keeps
  // its character, because Reference appends directly to value.
  std::string AttributeValue() {
    if (pos_ >= text_.size() || (text_[pos_] != '"' && text_[pos_] != '\'')) {
      Fail("an attribute value in quotes is expected here");
    }
    const char quote = text_[pos_++];
    std::string value;
    for (;;) {
      if (pos_ >= text_.size()) Fail("an attribute value is not closed");
      const char c = text_[pos_];
      if (c == quote) {
        ++pos_;
        return value;
      }
      if (c == '<') Fail("\"<\" inside an attribute value");
      if (c == '&') {
        Reference(value);
        continue;
      }
      // Line ends and tabs in a value read as blanks.
      value += IsSpace(c) ? ' ' : c;
      ++pos_;
    }
  }

  // Whether the element already has an attribute of this name. A few are compared in turn;
  // an element with many gets a hashed set of its names, so the check stays constant.
  bool IsRepeated(const XmlElement& element, const std::string& name) {
    // Called before the new attribute is stored. Below 8 attributes the vector is searched and
    // seen_ is cleared, dropping any set left by an earlier element. From 8 on, the set is filled
    // once from the vector, and each insert also records the new name for the next check.
    constexpr size_t kCompared = 8;
    const auto& attributes = element.attributes;
    if (attributes.size() < kCompared) {
      seen_.clear();
      return element.Attribute(name) != nullptr;
    }
    if (seen_.empty()) {
      for (const auto& attribute : attributes) seen_.insert(attribute.first);
    }
    return !seen_.insert(name).second;
  }

  // The element whose "<" is at the current position, at nesting depth `depth`.
  XmlElement Element(int depth) {
    // The root is depth 1, so at most 64 levels are read; a start tag ending in "/>" returns with
    // no children.
    if (depth > kMaxXmlDepth) Fail("elements nest deeper than " + std::to_string(kMaxXmlDepth));
    XmlElement element;
    // The line is taken at the "<" so that a mismatched end tag can cite where the element opened.
    element.line = Line();
    ++pos_;  // "<"
    element.name = Name();
    for (;;) {
      // spaced is read before SkipSpace, so an attribute that directly follows the previous
      // value's closing quote fails.
      const bool spaced = pos_ < text_.size() && IsSpace(text_[pos_]);
      SkipSpace();
      if (Ahead("/>")) {
        pos_ += 2;
        return element;
      }
      if (Ahead(">")) {
        ++pos_;
        break;
      }
      if (pos_ >= text_.size()) Fail("the start tag of <" + element.name + "> is not closed");
      if (!spaced) Fail("a blank is expected between attributes of <" + element.name + ">");
      std::string name = Name();
      SkipSpace();
      if (!Ahead("=")) Fail("\"=\" is expected after attribute " + name);
      ++pos_;
      SkipSpace();
      std::string value = AttributeValue();
      // The repeat is checked after the value is read, so a bad value is reported before a
      // repeated name.
      if (IsRepeated(element, name)) Fail("attribute " + name + " is given twice");
      element.attributes.emplace_back(std::move(name), std::move(value));
    }
    element.attributes.shrink_to_fit();  // a file of many small elements holds them all
    Content(element, depth);
    return element;
  }

  // Everything up to and including the element's end tag.
  void Content(XmlElement& element, int depth) {
    // Text between tags is only scanned for references, which are checked and then discarded; each
    // child element is read one level deeper.
    for (;;) {
      const size_t lt = text_.find('<', pos_);
      if (lt == std::string_view::npos) {
        pos_ = text_.size();
        Fail("<" + element.name + "> is not closed");
      }
      for (; pos_ < lt; ++pos_) {
        if (text_[pos_] == '&') {
          std::string ignored;
          Reference(ignored);
          // Reference leaves pos_ just past the ";", and the loop's ++pos_ would skip one more
          // character, so pos_ steps back once.
          --pos_;
        }
      }
      if (Ahead("</")) {
        pos_ += 2;
        const std::string name = Name();
        SkipSpace();
        if (!Ahead(">")) Fail("the end tag of <" + name + "> is not closed");
        ++pos_;
        if (name != element.name) {
          Fail("</" + name + "> closes <" + element.name + "> opened on line " +
               std::to_string(element.line));
        }
        element.children.shrink_to_fit();
        return;
      }
      if (Ahead("<!--")) {
        Skip("-->", "a comment");
      } else if (Ahead("<![CDATA[")) {
        Skip("]]>", "a CDATA section");
      } else if (Ahead("<?")) {
        Skip("?>", "a processing instruction");
      } else if (Ahead("<!")) {
        Fail("declarations are not read inside elements");
      } else {
        element.children.push_back(Element(depth + 1));
      }
    }
  }

  std::string_view text_;
  size_t pos_ = 0;
  size_t counted_ = 0;
  int line_ = 1;
  // Attribute names of the start tag being read, once it has many (see IsRepeated).
  std::unordered_set<std::string> seen_;
};

}  // namespace

// A linear search in file order; repeated names are refused during parsing, so the first match is
// the only one.
const std::string* XmlElement::Attribute(std::string_view attributeName) const {
  for (const auto& [name, value] : attributes) {
    if (name == attributeName) return &value;
  }
  return nullptr;
}

XmlElement ParseXml(std::string_view text) {
  return Parser(text).Document();
}

std::string XmlEscape(std::string_view text) {
  return model::MarkupEscape(text);
}

}  // namespace interchange
