// A dialog's line edits bound to described number fields of the entry it edits: each edit shows
// its field's value and gives it back typed, and an error names the field as the description
// does. The dialogs list which edit holds which field; everything else comes from the
// description.
#pragma once

#include <QLineEdit>
#include <QString>
#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "model/entry_fields.h"
#include "model/stak_edits.h"
#include "model/str_util.h"
#include "ui/dialogs/dialog_layout.h"

namespace ui {

template <typename Entry>
class FieldEdits {
 public:
  explicit FieldEdits(const model::EntryFields<Entry>& fields) : fields_(fields) {}

  // Binds the edit to the field holding the member (a number field of the description).
  template <typename Member>
  void Bind(QLineEdit* edit, Member member) {
    const model::EntryField<Entry>* field = model::FindField(fields_, member);
    if (!field || std::holds_alternative<std::string Entry::*>(field->member)) {
      throw std::logic_error("a dialog binds an undescribed or text field");
    }
    bound_.push_back({edit, field});
  }

  void Load(const Entry& entry) const {
    for (const Binding& b : bound_) {
      model::VisitField(*b.field, entry, [&](const auto& value) {
        if constexpr (std::is_arithmetic_v<std::remove_cvref_t<decltype(value)>>) {
          b.edit->setText(b.field->kind == model::FieldKind::Conductivity
                              ? ConductivityFieldText(value)
                              : GeneralText(value));
        }
      });
    }
  }

  // Parses every bound edit into the entry; the first one that is no number gives the error
  // ("thickness: Cannot convert ..."), then a thickness no entry can have when it counts (a
  // via's counts for a wall only). On an error the entry may hold some values: give a copy.
  std::optional<QString> Store(Entry& entry, bool thicknessCounts = true) const {
    std::vector<double> values;
    for (const Binding& b : bound_) {
      try {
        values.push_back(ParseField(b.edit));
      } catch (const std::exception& e) {
        return QString::fromUtf8(b.field->name) + QStringLiteral(": ") +
               QString::fromUtf8(e.what());
      }
    }
    for (size_t i = 0; i < bound_.size(); ++i) {
      model::VisitField(*bound_[i].field, entry, [&](auto& value) {
        using Value = std::remove_cvref_t<decltype(value)>;
        if constexpr (std::is_arithmetic_v<Value>) value = static_cast<Value>(values[i]);
      });
    }
    if (const std::string problem = model::ThicknessProblem(entry.thickness);
        thicknessCounts && !problem.empty()) {
      return QString::fromStdString(problem);
    }
    return std::nullopt;
  }

 private:
  struct Binding {
    QLineEdit* edit;
    const model::EntryField<Entry>* field;
  };
  const model::EntryFields<Entry>& fields_;
  std::vector<Binding> bound_;
};

}  // namespace ui
