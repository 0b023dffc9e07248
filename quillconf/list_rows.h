#pragma once
// Rows of the window's list controls. Each row keeps the exact bytes it was
// made from, since the core's text is bytes and not every name is UTF-8; the
// shown text is their UTF-8 reading.
#include <QString>
#include <string>
#include <string_view>
#include <vector>

class QListWidget;
class QListWidgetItem;

namespace quill {

QString ShownText(std::string_view bytes);
std::string FromWidgetText(const QString& text);

// The bytes a row was made from.
std::string RowBytes(const QListWidgetItem* item);
std::string RowBytes(const QListWidget* list, int row);
// shown: the row's text when it is not the bytes' own reading.
QListWidgetItem* MakeRow(const std::string& bytes, const QString& shown = QString());

// Inserts at the place that keeps the list in the order of a sorted working
// list (after equal rows), the order in which the run walks its folders;
// returns the index.
int InsertSorted(QListWidget* list, const std::string& bytes, const QString& shown = QString());
// Adds rows as InsertSorted one by one would, with one sort instead of a
// search per row; shown(row) is each row's shown text, as for MakeRow.
void InsertAllSorted(QListWidget* list, std::vector<std::string> rows, QString (*shown)(const std::string&));

}  // namespace quill
