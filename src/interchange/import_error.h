// A file that an import cannot read to its end: the message names the file and the line.
#pragma once

#include <cstddef>
#include <string>

#include "model/text_file.h"

namespace interchange {

class ImportError : public model::FileError {
 public:
  // `line` counts from 1.
  ImportError(const std::string& fileName, size_t line, const std::string& what);

  const std::string& fileName() const { return fileName_; }
  size_t line() const { return line_; }

 private:
  std::string fileName_;
  size_t line_;
};

}  // namespace interchange
