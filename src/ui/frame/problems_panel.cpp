/*
 * Fills a dock's four-column tree with the active document's findings and sends an activated row
 * back to that document. ShowDocument compares the document pointer and its problems revision with
 * those of the last fill to decide whether the list is out of date. Fill copies the findings into
 * shown_, so each row index stays tied to the finding it was built from even if the document's
 * problems change before the next fill. ActivateRow looks rows up in that copy.
 */
#include "ui/frame/problems_panel.h"

#include <QApplication>
#include <QHeaderView>
#include <QStyle>
#include <QTreeWidget>

#include "model/validate.h"
#include "ui/document/stak_form.h"

namespace ui {

namespace {

QIcon SeverityIcon(model::Severity severity) {
  // Any severity that is neither Error nor Warning gets the information icon.
  const QStyle::StandardPixmap pixmap =
      severity == model::Severity::Error     ? QStyle::SP_MessageBoxCritical
      : severity == model::Severity::Warning ? QStyle::SP_MessageBoxWarning
                                             : QStyle::SP_MessageBoxInformation;
  return QApplication::style()->standardIcon(pixmap);
}

}  // namespace

TProblemsPanel::TProblemsPanel(QWidget* parent) : QDockWidget(QStringLiteral("Problems"), parent) {
  setObjectName(QStringLiteral("ProblemsPanel"));
  setAllowedAreas(Qt::BottomDockWidgetArea | Qt::TopDockWidgetArea);
  List = new QTreeWidget;
  List->setRootIsDecorated(false);
  List->setUniformRowHeights(true);
  List->setAlternatingRowColors(true);
  List->setHeaderLabels({QStringLiteral("Severity"), QStringLiteral("Line"),
                         QStringLiteral("Entry"), QStringLiteral("Message")});
  List->header()->setStretchLastSection(true);
  List->setColumnWidth(0, 90);
  List->setColumnWidth(1, 50);
  List->setColumnWidth(2, 200);
  connect(List, &QTreeWidget::itemActivated, this,
          [this](QTreeWidgetItem* item) { ActivateRow(List->indexOfTopLevelItem(item)); });
  setWidget(List);
  toggleViewAction()->setText(QStringLiteral("&Problems"));
  toggleViewAction()->setStatusTip(QStringLiteral("Show the problems of the active document"));
}

void TProblemsPanel::ShowDocument(TStakForm* doc) {
  // Skips the refill when the same document (or no document again) comes with an unchanged
  // revision. listed_ makes the first call fill even for a null document.
  if (listed_ && doc == doc_ && (!doc || doc->ProblemsRevision() == revision_)) return;
  doc_ = doc;
  revision_ = doc ? doc->ProblemsRevision() : 0;
  listed_ = true;
  Fill();
}

void TProblemsPanel::Fill() {
  // A null document, including one already destroyed (QPointer then reads null), leaves both the
  // list and the count text empty.
  shown_ = doc_ ? doc_->Problems() : std::vector<model::Finding>();
  List->clear();
  QList<QTreeWidgetItem*> items;
  items.reserve(static_cast<qsizetype>(shown_.size()));
  for (const model::Finding& f : shown_) {
    // A line of 0 or less shows as a blank cell.
    auto* item = new QTreeWidgetItem({QString::fromLatin1(model::SeverityText(f.severity)),
                                      f.line > 0 ? QString::number(f.line) : QString(),
                                      QString::fromStdString(f.entryLabel),
                                      QString::fromStdString(f.message)});
    item->setIcon(0, SeverityIcon(f.severity));
    // The tooltip repeats the message, so text cut off by the column width can still be read.
    item->setToolTip(3, item->text(3));
    items << item;
  }
  List->addTopLevelItems(items);
  countText_ = doc_ ? QString::fromStdString(model::FindingCountText(shown_)) : QString();
}

void TProblemsPanel::ActivateRow(int row) {
  // Rejects rows out of range and a document that has gone since the last fill.
  if (!doc_ || row < 0 || static_cast<size_t>(row) >= shown_.size()) return;
  doc_->ShowProblem(shown_[static_cast<size_t>(row)]);
}

}  // namespace ui
