#include "interchange/import_error.h"

namespace interchange {

ImportError::ImportError(const std::string& fileName, size_t line, const std::string& what)
    : model::FileError("Cannot read file \"" + fileName + "\", line " + std::to_string(line) +
                       ": " + what),
      fileName_(fileName),
      line_(line) {}

}  // namespace interchange
