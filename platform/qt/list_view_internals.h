// What a list view is made of, kept to this room: the rows read from the
// control's model, the delegate that draws them, and the list box.
#pragma once

#include <QAbstractListModel>
#include <QIcon>
#include <QListView>
#include <QString>
#include <QStyledItemDelegate>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt/row_font.h"

namespace platform::qt {

// The rows of a list box, read from the control's model as the view asks
// for them: no item object per row, and a name is decoded the first time it
// is shown or searched. Reset whenever the model's rows are rebuilt.
class RowsModel : public QAbstractListModel {
 public:
  RowsModel(std::function<int()> count, std::function<const std::string &(int row)> name, QObject *parent);

  // The level (kept in Qt::UserRole) and icon of a row, for the tree.
  std::function<int(int row)> Level;
  std::function<const QIcon &(int row)> Icon;
  // All the rows' names at once, for a control that keeps them so (the
  // file list): type-ahead then runs over them without a call per row.
  std::function<const std::vector<std::string> &()> Names;

  // Takes the model's rows as they are now.
  void Reset();

  int rowCount(const QModelIndex &parent) const override;
  // The list view asks for the index of every row as it lays them out:
  // made here without asking back for the row and column counts.
  QModelIndex index(int row, int column = 0, const QModelIndex &parent = QModelIndex()) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  // Type-ahead: the first row from `start` on, wrapping round, whose text
  // begins with the typed text, case ignored, as the item views search.
  QModelIndexList match(const QModelIndex &start, int role, const QVariant &value, int hits,
                        Qt::MatchFlags flags) const override;

 private:
  const QString &Text(int row) const;

  std::function<int()> count_;
  std::function<const std::string &(int row)> name_;
  int rows_ = 0;
  // The names decoded so far, in runs of rows made as a row of theirs is
  // first decoded; a null text is one not decoded yet.
  static constexpr size_t kDecodedRun = 256;
  mutable std::vector<std::unique_ptr<QString[]>> decoded_;
};

// Rows of a fixed height, indented by the level kept in Qt::UserRole, their
// text in the view's font fitted to the row.
class RowDelegate : public QStyledItemDelegate {
 public:
  RowDelegate(int height, int indent, QObject *parent);
  ~RowDelegate() override;

  // Starts fitting `font` to the rows ahead of the first paint, which takes
  // the fit from there.
  void FitAhead(const QFont &font) const;

  QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
  void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

 private:
  int Indent(const QModelIndex &index) const;
  // The row font for the view's font, worked out once for each font.
  const RowFont &Fitted(const QFont &font) const;

  int height_, indent_;
  mutable QString fittedKey_;
  mutable RowFont fitted_;
};

// A list box whose user actions come out as "a row was selected" (a press
// or a key that selects a row, or a click on the row already selected:
// exactly one per action) and "a row was opened" (Enter). What it draws
// selected is the control's selected row at every moment: a row is shown
// only once it is selected, and getting the focus with no row selected
// selects none (the focus frame stands on the first row).
class ListBox : public QListView {
 public:
  ListBox(RowsModel *rows, QWidget *parent);

  // Takes the model's rows again, raising nothing.
  void Refill();
  // Shows the model's selection, and the focus frame on it, without raising
  // anything. With no row selected the focus frame stays where it is.
  void ShowRow(int row);

  std::function<void(int row)> OnSelect, OnOpen;
  bool syncing = false;

 protected:
  void paintEvent(QPaintEvent *event) override;
  void scrollContentsBy(int dx, int dy) override;
  void focusInEvent(QFocusEvent *event) override;
  void focusOutEvent(QFocusEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index, const QEvent *event) const override;

 private:
  RowsModel *rows_;
  bool selectedByPress_ = false;
};

}  // namespace platform::qt
