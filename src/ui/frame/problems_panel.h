// The "Problems" list under the document windows: the load notes and check findings of the
// active document. Activating a row shows what it concerns in the document's window.
#pragma once

#include <QDockWidget>
#include <QPointer>
#include <vector>

#include "model/findings.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace ui {

class TStakForm;

class TProblemsPanel : public QDockWidget {
  Q_OBJECT

 public:
  explicit TProblemsPanel(QWidget* parent = nullptr);

  // Columns: severity, line, entry, message; one row per problem in the document's order.
  QTreeWidget* List;

  // Lists the document's problems (none without a document); fills the list again only when
  // the document or its problems changed since the last call.
  void ShowDocument(TStakForm* doc);
  TStakForm* Document() const { return doc_; }
  // "2 errors, 1 warning" for the listed document; empty without one.
  const QString& CountText() const { return countText_; }
  // Shows the problem of the row in the document's window, as a double-click does.
  void ActivateRow(int row);

 private:
  void Fill();

  QPointer<TStakForm> doc_;
  bool listed_ = false;  // the list shows doc_ (or its absence)
  unsigned revision_ = 0;
  std::vector<model::Finding> shown_;
  QString countText_;
};

}  // namespace ui
