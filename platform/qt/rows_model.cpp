#include <algorithm>
#include <utility>

#include "list_view_internals.h"
#include "platform/qt/control_view.h"
#include "platform/text/cp932.h"

namespace platform::qt {
namespace {

// Whether a name begins with a lowercase ASCII text, its letters folded.
bool BeginsWithAscii(const std::string &name, const std::string &lower) {
  if (name.size() < lower.size()) return false;
  for (size_t i = 0; i < lower.size(); i++) {
    char c = name[i];
    if (static_cast<unsigned char>(c) >= 0x80 || cp932::AsciiLower(c) != lower[i]) return false;
  }
  return true;
}

}  // namespace

RowsModel::RowsModel(std::function<int()> count, std::function<const std::string &(int row)> name, QObject *parent)
    : QAbstractListModel(parent), count_(std::move(count)), name_(std::move(name)) {}

void RowsModel::Reset() {
  beginResetModel();
  rows_ = count_();
  decoded_.clear();
  decoded_.resize((static_cast<size_t>(rows_) + kDecodedRun - 1) / kDecodedRun);
  endResetModel();
}

int RowsModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : rows_; }

QModelIndex RowsModel::index(int row, int column, const QModelIndex &parent) const {
  return row >= 0 && row < rows_ && column == 0 && !parent.isValid() ? createIndex(row, 0) : QModelIndex();
}

QVariant RowsModel::data(const QModelIndex &index, int role) const {
  int row = index.row();
  // The control's rows can change before the view takes them again: a
  // message box shown inside an event paints the list meanwhile.
  if (!index.isValid() || row >= rows_ || row >= count_()) return {};
  switch (role) {
    case Qt::DisplayRole: return Text(row);
    case Qt::UserRole: return Level ? Level(row) : 0;
    case Qt::DecorationRole: return Icon ? QVariant(Icon(row)) : QVariant();
    default: return {};
  }
}

QModelIndexList RowsModel::match(const QModelIndex &start, int role, const QVariant &value, int hits,
                                 Qt::MatchFlags flags) const {
  if (role != Qt::DisplayRole || hits != 1 || rows_ == 0 || rows_ > count_() ||
      (flags & ~Qt::MatchWrap) != Qt::MatchStartsWith)
    return QAbstractListModel::match(start, role, value, hits, flags);
  QString typed = value.toString();
  int first = std::clamp(start.row(), 0, rows_ - 1);
  // Typed ASCII is matched against the names' own bytes: an ASCII
  // character on the screen is that byte in the name, and no other
  // character of code page 932 folds to an ASCII one.
  std::string ascii;
  bool byBytes = !typed.isEmpty();
  for (QChar c : typed) {
    if (c.unicode() >= 0x80) {
      byBytes = false;
      break;
    }
    ascii += cp932::AsciiLower(static_cast<char>(c.unicode()));
  }
  const std::vector<std::string> *names = Names ? &Names() : nullptr;
  auto matches = [&](int row) {
    if (!byBytes) return Text(row).startsWith(typed, Qt::CaseInsensitive);
    return BeginsWithAscii(names ? (*names)[static_cast<size_t>(row)] : name_(row), ascii);
  };
  for (int row = first; row < rows_; row++)
    if (matches(row)) return {index(row)};
  if (flags & Qt::MatchWrap)
    for (int row = 0; row < first; row++)
      if (matches(row)) return {index(row)};
  return {};
}

const QString &RowsModel::Text(int row) const {
  auto &run = decoded_[static_cast<size_t>(row) / kDecodedRun];
  if (!run) run = std::make_unique<QString[]>(kDecodedRun);
  QString &text = run[static_cast<size_t>(row) % kDecodedRun];
  if (text.isNull()) text = Decode(name_(row));
  return text;
}

}  // namespace platform::qt
