/*
 * Parses one s-expression text into an SNode tree with a recursive reader that tracks the byte
 * position, the line, the nesting depth and the path of list heads from the top down. Once a
 * list's first atom is read, the caller's keep callback decides whether the rest is built or only
 * balance-checked by Skip. A built list may be handed to take instead of being stored in its
 * parent. The SNode lookups then find child lists by their head atom, and every error names the
 * file and the line where the trouble began.
 */
#include "interchange/sexpr.h"

#include "interchange/import_error.h"

namespace interchange {

const std::string& SNode::Head() const {
  static const std::string none;
  // Head returns a reference, so one static empty string serves atoms, empty lists and lists whose
  // first item is itself a list.
  return isList && !items.empty() && !items[0].isList ? items[0].atom : none;
}

const SNode* SNode::Child(std::string_view head) const {
  for (const SNode& item : items) {
    // Only list items can match; an atom whose text equals head is passed over.
    if (item.isList && item.Head() == head) return &item;
  }
  return nullptr;
}

std::vector<const SNode*> SNode::Children(std::string_view head) const {
  std::vector<const SNode*> out;
  for (const SNode& item : items) {
    if (item.isList && item.Head() == head) out.push_back(&item);
  }
  return out;
}

const SNode* SNode::Value(std::string_view head) const {
  const SNode* child = Child(head);
  // Example: for (layer "F.Cu") Value("layer") gives the "F.Cu" atom; (layer) and (layer (x)) both
  // give null.
  if (!child || child->items.size() < 2 || child->items[1].isList) return nullptr;
  return &child->items[1];
}

namespace {

class Reader {
 public:
  Reader(std::string_view text, const std::string& fileName,
         const std::function<bool(const std::vector<std::string>&)>& keep, const SListTaker& take)
      : text_(text), file_(fileName), keep_(keep), take_(take) {}

  SNode Top() {
    SkipBlanks();
    if (pos_ >= text_.size() || text_[pos_] != '(') {
      throw ImportError(file_, static_cast<size_t>(line_),
                        "not an s-expression: the file must start with \"(\"");
    }
    SNode top = List();
    SkipBlanks();
    // Only blanks may follow the top list's closing parenthesis; a stray ")" gets its own message.
    if (pos_ < text_.size()) {
      throw ImportError(file_, static_cast<size_t>(line_),
                        text_[pos_] == ')' ? "unbalanced parentheses: \")\" without \"(\""
                                           : "text after the end of the top-level list");
    }
    return top;
  }

 private:
  // A line ends at LF, at CR LF and at a CR alone (files of old Macintosh programs).
  bool EndsLine(size_t i) const {
    // A CR followed by LF is not a line end itself, so CR LF is counted once, at the LF.
    return text_[i] == '\n' ||
           (text_[i] == '\r' && (i + 1 == text_.size() || text_[i + 1] != '\n'));
  }

  void SkipBlanks() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (EndsLine(pos_)) {
        ++line_;
      } else if (c != ' ' && c != '\t' && c != '\r') {
        break;
      }
      ++pos_;
    }
  }

  // At "(": reads the list, building it when the path is kept. Built lists recurse, so their
  // depth is limited (a board nests about ten deep); skipped ones are only counted.
  SNode List() {
    // Only List raises depth_; Skip walks its lists with a local counter, so skipped text never
    // reaches this limit.
    if (++depth_ > kMaxSExpressionDepth) {
      throw ImportError(file_, static_cast<size_t>(line_),
                        "lists nest deeper than " + std::to_string(kMaxSExpressionDepth));
    }
    SNode node;
    node.isList = true;
    node.line = line_;
    node.begin = pos_;
    // Kept so that an unclosed list is reported at the line of its "(", not at the end of the
    // text.
    const int opened = line_;
    ++pos_;
    bool build = true;
    bool headSeen = false;
    while (true) {
      SkipBlanks();
      if (pos_ >= text_.size()) {
        throw ImportError(file_, static_cast<size_t>(opened),
                          "unbalanced parentheses: \"(\" here is never closed");
      }
      const char c = text_[pos_];
      if (c == ')') {
        ++pos_;
        node.end = pos_;
        break;
      }
      if (c == '(') {
        // build starts true, so child lists that come before the head atom are always built.
        if (build) {
          SNode child = List();
          // A child accepted by take_ is not stored; taken_ is reset so the next sibling starts
          // fresh.
          if (!taken_) node.items.push_back(std::move(child));
          taken_ = false;
        } else {
          Skip();
        }
        continue;
      }
      SNode atom = Atom();
      // Only the first atom is the head and is pushed on path_; a list with no atom keeps build
      // true and leaves path_ unchanged.
      if (!headSeen) {
        headSeen = true;
        path_.push_back(atom.atom);
        // The top list is always built; below it the caller decides.
        build = path_.size() == 1 || keep_(path_);
      }
      if (build) node.items.push_back(std::move(atom));
    }
    if (!build) {
      // A refused list still returns with its line, begin and end, and its parent stores it empty;
      // lists built before its head was seen are cleared here.
      node.items.clear();
    } else {
      node.items.shrink_to_fit();  // large boards hold many small lists
      // take_ sees only built lists below the top that have a head; its answer reaches the parent
      // through taken_.
      taken_ = take_ && headSeen && path_.size() > 1 && take_(path_, node);
    }
    if (headSeen) path_.pop_back();
    --depth_;
    return node;
  }

  // At "(": checks the list for balance without keeping anything.
  void Skip() {
    // Called at "(": the first character raises depth to 1, and the matching ")" brings it back to
    // 0.
    const int opened = line_;
    int depth = 0;
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '"') {
        // Quoted atoms are read by Atom, so parentheses inside quotes are not counted, and line
        // ends inside them are still counted.
        Atom();
        continue;
      }
      if (EndsLine(pos_)) ++line_;
      ++pos_;
      if (c == '(') {
        ++depth;
      } else if (c == ')') {
        if (--depth == 0) return;
      }
    }
    throw ImportError(file_, static_cast<size_t>(opened),
                      "unbalanced parentheses: \"(\" here is never closed");
  }

  SNode Atom() {
    SNode node;
    node.line = line_;
    node.begin = pos_;
    if (text_[pos_] == '"') {
      node.quoted = true;
      ++pos_;
      while (true) {
        if (pos_ >= text_.size()) {
          throw ImportError(file_, static_cast<size_t>(node.line),
                            "a quoted text here is never closed");
        }
        if (EndsLine(pos_)) ++line_;
        char c = text_[pos_++];
        if (c == '"') break;
        if (c == '\\' && pos_ < text_.size()) {
          if (EndsLine(pos_)) ++line_;
          c = text_[pos_++];
          if (c == 'n') c = '\n';
        }
        node.atom += c;
      }
      node.end = pos_;
      return node;
    }
    const size_t start = pos_;
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      // A quote right after unquoted text ends the atom and starts the next one.
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '(' || c == ')' || c == '"')
        break;
      ++pos_;
    }
    node.atom = std::string(text_.substr(start, pos_ - start));
    node.end = pos_;
    return node;
  }

  std::string_view text_;
  // file_, keep_ and take_ refer to ParseSExpression's arguments and are valid only during that
  // call.
  const std::string& file_;
  const std::function<bool(const std::vector<std::string>&)>& keep_;
  const SListTaker& take_;
  bool taken_ = false;  // the list just read was handed to take_
  size_t pos_ = 0;
  int line_ = 1;
  int depth_ = 0;
  std::vector<std::string> path_;
};

}  // namespace

SNode ParseSExpression(std::string_view text, const std::string& fileName,
                       const std::function<bool(const std::vector<std::string>&)>& keep,
                       const SListTaker& take) {
  // The Reader is a temporary, so its references to the arguments outlive it.
  return Reader(text, fileName, keep, take).Top();
}

}  // namespace interchange
