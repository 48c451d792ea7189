// A small s-expression reader: atoms, quoted strings and nested lists, each with its line and
// its place in the text.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace interchange {

struct SNode {
  bool isList = false;
  bool quoted = false;  // an atom written between double quotes
  std::string atom;     // the text of an atom; empty for a list
  int line = 0;         // 1-based line where the node starts
  // Where the node is in the text read: from begin to one past its last byte (the closing
  // parenthesis of a list, the closing quote of a quoted atom), so a caller can splice.
  size_t begin = 0;
  size_t end = 0;
  std::vector<SNode> items;

  // The first item's atom of a list ("layer" in (layer "F.Cu" ...)); empty otherwise.
  const std::string& Head() const;
  // The first child list with this head, or null.
  const SNode* Child(std::string_view head) const;
  // Every child list with this head, in order.
  std::vector<const SNode*> Children(std::string_view head) const;
  // The atom after the head of the first child list with this head, or null.
  const SNode* Value(std::string_view head) const;
};

// Lists that are built nest at most this deep; deeper text is refused with its line.
inline constexpr int kMaxSExpressionDepth = 1000;

// Reads one top-level list. keep(path) decides which lists below the top are built: the path
// holds the heads from the top down, the list's own head last; a list it refuses is checked
// for balance and skipped, so a large file costs only what is kept. Throws ImportError (file
// and line) for text that is not a balanced s-expression. Lines end at LF, CR LF or a lone CR.
// take(path, list), when given, sees each kept list below the top once it is complete; a list
// it returns true for is handed over and not kept in its parent, so a caller that reads the
// items one by one never holds the whole tree.
using SListTaker = std::function<bool(const std::vector<std::string>&, SNode&)>;
SNode ParseSExpression(std::string_view text, const std::string& fileName,
                       const std::function<bool(const std::vector<std::string>&)>& keep,
                       const SListTaker& take = nullptr);

}  // namespace interchange
