// What the sort command asks of a field whose text it sorts: the stack layer's
// controls declare it, the field class implements it.
#pragma once

#include <cstdint>

class QBExecPoint;
class QBExpression;

class QBFieldSorter {
 public:
  // Reorders the items (chunk 58, cut at ep's item delimiter) or the lines (any other
  // chunk; each paragraph keeps its styles) of the field's text for the card of that
  // id, by the direction, the sort kind and the key expression (null: the text
  // itself), with the keys of QBSortKeys. False when it could not.
  virtual bool sortText(QBExecPoint& ep, uint32_t cardId, uint16_t chunk, uint16_t direction, uint16_t kind,
                        QBExpression* key) = 0;

 protected:
  QBFieldSorter() = default;
  QBFieldSorter(const QBFieldSorter&) = default;
  QBFieldSorter& operator=(const QBFieldSorter&) = default;
  ~QBFieldSorter() = default;
};
