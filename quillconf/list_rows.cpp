/*
 * Converts between the core's byte strings and list rows, and places rows in caseless order.
 * MakeRow stores the bytes under Qt::UserRole beside the shown text, and RowBytes reads them back,
 * so sorting compares the stored bytes and not the display text.
 */
#include "quillconf/list_rows.h"

#include <QByteArray>
#include <QListWidget>
#include <algorithm>

#include "platform/name_order.h"

namespace quill {

QString ShownText(std::string_view bytes) {
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string FromWidgetText(const QString& text) {
  QByteArray utf8 = text.toUtf8();
  return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

std::string RowBytes(const QListWidgetItem* item) {
  // QListWidget::item gives null for a row out of range, which therefore reads as empty bytes.
  if (!item) return std::string();
  QByteArray bytes = item->data(Qt::UserRole).toByteArray();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::string RowBytes(const QListWidget* list, int row) { return RowBytes(list->item(row)); }

QListWidgetItem* MakeRow(const std::string& bytes, const QString& shown) {
  // The item belongs to no list yet; the caller must insert or delete it.
  auto* item = new QListWidgetItem(shown.isEmpty() ? ShownText(bytes) : shown);
  item->setData(Qt::UserRole, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
  return item;
}

int InsertSorted(QListWidget* list, const std::string& bytes, const QString& shown) {
  // Binary search for the first row that sorts after the new one.
  int low = 0;
  int high = list->count();
  while (low < high) {
    int mid = (low + high) / 2;
    // Needs a list already in this order. An equal row moves low past it: "B" into a, b, c tries
    // b, then c, and lands at index 2.
    if (CaselessLess(bytes, RowBytes(list, mid))) {
      high = mid;
    } else {
      low = mid + 1;
    }
  }
  list->insertItem(low, MakeRow(bytes, shown));
  return low;
}

void InsertAllSorted(QListWidget* list, std::vector<std::string> rows, QString (*shown)(const std::string&)) {
  // Appending keeps the order only when the list starts empty.
  if (list->count() > 0) {
    for (const std::string& row : rows) InsertSorted(list, row, shown(row));
    return;
  }
  // Stable, as each insertion after its equal rows is.
  std::stable_sort(rows.begin(), rows.end(), [](const std::string& a, const std::string& b) { return CaselessLess(a, b); });
  for (const std::string& row : rows) list->addItem(MakeRow(row, shown(row)));
}

}  // namespace quill
