#include "interchange/import_error.h"

#include "model/str_util.h"

namespace interchange {

ImportError::ImportError(const std::string& fileName, size_t line, const std::string& what)
    // The message shows texts from the file: nothing in them may start a line of its own.
    : model::FileError(model::ShownText("Cannot read file \"" + fileName + "\", line " +
                                        std::to_string(line) + ": " + what)),
      fileName_(fileName),
      line_(line) {}

}  // namespace interchange
